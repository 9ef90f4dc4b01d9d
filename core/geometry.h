// Geometry shared by the window and shell code: point and overlap tests, the
// double-click test, geometry strings, the page of a rectangle and the
// constraint that keeps a frame on the work area of its screen and page.
#pragma once
#include <X11/X.h>

#include <cstdint>

#include "core/rect.h"

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// X's ranges: window coordinates are signed 16-bit numbers and sizes are
// kept below 32768 (a larger window is refused when it asks to be managed,
// and a frame adds its borders to it). Every coordinate and size a client
// sends is cut to them where it comes in, before any arithmetic.
constexpr int32_t kMinXCoordinate = -32768;
constexpr int32_t kMaxXCoordinate = 32767;
constexpr int32_t kMaxXSize = 32767;
inline int32_t ClampXCoordinate(int64_t v) {
    return static_cast<int32_t>(v < kMinXCoordinate   ? kMinXCoordinate
                                : v > kMaxXCoordinate ? kMaxXCoordinate
                                                      : v);
}
// A size within [least, most].
inline int32_t ClampXSize(int64_t v, int32_t least = 1, int32_t most = kMaxXSize) {
    if (most < least) most = least;
    return static_cast<int32_t>(v < least ? least : v > most ? most : v);
}
// The rectangle of a window as X takes it: a position within the 16-bit
// range and a size of 1 to kMaxXSize.
inline Rect ClampXRect(int64_t x, int64_t y, int64_t width, int64_t height) {
    return Rect{ClampXCoordinate(x), ClampXCoordinate(y), static_cast<uint32_t>(ClampXSize(width)),
                static_cast<uint32_t>(ClampXSize(height))};
}

bool PointInRect(const Point& p, const Rect& r);
bool RectInRect(const Rect& inner, const Rect& outer);
bool RectsOverlap(const Rect& a, const Rect& b);
inline bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

// Which side of the rectangle lies next to the point: -1, 0 or +1, probing
// around the point by (dx, dy), horizontally first or vertically first.
int GetRectSideNearPoint(const Point& p, const Rect& r, int dx, int dy, bool horizontalFirst);

// Two presses at (t1, p1) and (t2, p2) form a double click; the slow test
// accepts the gap between one and five double-click times.
bool IsDoubleClick(Time t1, Time t2, const Point& p1, const Point& p2, bool slow);

// Parses an X geometry string ("200x100-0+10") into out.
bool ParseGeometry(const char* text, GeometrySpec* out);

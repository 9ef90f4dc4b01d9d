/*
 * Answers hit, containment, overlap and double-click questions about rectangles, and turns
 * geometry strings into a position, a size and gravity codes. Rectangles are half-open: the right
 * and bottom edges lie outside. Side probing and the double-click test both end in PointInRect, so
 * they follow the same edge rule.
 */
#include "core/geometry.h"

#include <X11/Xutil.h>

#include <cstring>

#include "config/variables.h"
#include "core/log.h"
#include "core/screens.h"

// With x 10 and width 5 the columns 10 to 14 are inside; a zero width or height holds no point.
bool PointInRect(const Point& p, const Rect& r) {
    int64_t right = static_cast<int64_t>(r.x) + r.width;
    int64_t bottom = static_cast<int64_t>(r.y) + r.height;
    return r.x <= p.x && p.x < right && r.y <= p.y && p.y < bottom;
}

// Edges are summed in 64 bits: no rectangle can overflow them.
bool RectInRect(const Rect& inner, const Rect& outer) {
    const int64_t ir = static_cast<int64_t>(inner.x) + inner.width;
    const int64_t orr = static_cast<int64_t>(outer.x) + outer.width;
    const int64_t ib = static_cast<int64_t>(inner.y) + inner.height;
    const int64_t ob = static_cast<int64_t>(outer.y) + outer.height;
    return inner.x >= outer.x && ir <= orr && inner.y >= outer.y && ib <= ob;
}

bool RectsOverlap(const Rect& a, const Rect& b) {
    const int64_t ar = static_cast<int64_t>(a.x) + a.width,
                  br = static_cast<int64_t>(b.x) + b.width;
    const int64_t ab = static_cast<int64_t>(a.y) + a.height,
                  bb = static_cast<int64_t>(b.y) + b.height;
    // Smaller right edge less larger left edge: spans 0-10 and 10-20 give 0, so rectangles that
    // only touch do not overlap.
    const int64_t w = (ar < br ? ar : br) - (a.x > b.x ? a.x : b.x);
    const int64_t h = (ab < bb ? ab : bb) - (a.y > b.y ? a.y : b.y);
    return w >= 1 && h >= 1;
}

int GetRectSideNearPoint(const Point& p, const Rect& r, int dx, int dy, bool horizontalFirst) {
    struct Probe {
        int32_t x, y;
        int side;
    };
    if (horizontalFirst) {
        // The first hit wins, so straight probes go before diagonal ones. A hit at p.x + dx
        // answers -1: the point lies towards the rectangle's left side.
        const Probe probes[] = {{p.x + dx, p.y, -1},
                                {p.x - dx, p.y, +1},
                                {p.x + dx, p.y + dy, -1},
                                {p.x - dx, p.y - dy, +1}};
        for (const Probe& q : probes)
            if (PointInRect(Point{q.x, q.y}, r)) return q.side;
        return 0;
    }
    const Probe probes[] = {{p.x, p.y + dy, -1},      {p.x, p.y - dy, +1},
                            {p.x + dx, p.y + dy, -1}, {p.x + dx, p.y - dy, +1},
                            {p.x - dx, p.y + dy, -1}, {p.x - dx, p.y - dy, +1}};
    for (const Probe& q : probes)
        if (PointInRect(Point{q.x, q.y}, r)) return q.side;
    return 0;
}

bool IsDoubleClick(Time t1, Time t2, const Point& p1, const Point& p2, bool slow) {
    // Server times are 32-bit and wrap; the difference is taken unsigned.
    uint32_t dt = static_cast<uint32_t>(t2) - static_cast<uint32_t>(t1);
    uint32_t limit = DoubleClickTime > 0 ? static_cast<uint32_t>(DoubleClickTime) : 0;
    if (slow) {
        // With a limit of 400 the slow test accepts 400 to 2000, both ends included.
        if (dt < limit || dt > 5u * limit) return false;
    } else if (dt > limit) {
        return false;
    }
    int32_t d = DoubleClickDistance;
    // A distance of 5 covers p1.x - 5 to p1.x + 4; zero or less leaves an empty square, which no
    // second press can hit.
    Rect square{p1.x - d, p1.y - d, static_cast<uint32_t>(2 * (d > 0 ? d : 0)),
                static_cast<uint32_t>(2 * (d > 0 ? d : 0))};
    return PointInRect(p2, square);
}

bool ParseGeometry(const char* text, GeometrySpec* out) {
    if (!text || !*text || !out) return false;
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    // Parts absent from the text stay 0; the mask tells them from a given 0, since the result is
    // true for any non-empty text.
    int mask = XParseGeometry(text, &x, &y, &w, &h);
    out->x = x;
    out->y = y;
    out->width = w;
    out->height = h;
    out->mask = static_cast<uint32_t>(mask);
    // The sign is tested first because "-0" yields x 0: "200x100-0+10" gives xGravity -2 and
    // yGravity 0, and an absent offset gives -1.
    out->xGravity = (mask & XNegative) ? -2 : (mask & XValue) ? 0 : -1;
    out->yGravity = (mask & YNegative) ? -2 : (mask & YValue) ? 0 : -1;
    return true;
}

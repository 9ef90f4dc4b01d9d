/*
 * Turns a position text into a top-left point and a gravity. The text is first looked up in a
 * table computed from the picture and desktop sizes; when no keyword matches, it is parsed as an X
 * geometry, whose size part is ignored.
 */
#include "shell/wallpaper_position.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "config/variables.h"

ImagePlacement ParseImagePosition(int w, int h, const char* text) {
    const int W = ZorDesktopWidth, H = ZorDesktopHeight;
    const int cx = (W - w) / 2, cy = (H - h) / 2;
    // Two pixels are left free at the edge: with W = 1920 and w = 100, right is 1818.
    const int right = W - w - 2, bottom = H - h - 2;
    struct Keyword {
        const char* name;
        int x, y, gravity;
    };
    const Keyword keywords[] = {
        {"Center", cx, cy, 5},     {"Bottom", cx, bottom, 8},    {"Top", cx, 2, 2},
        {"Left", 2, cy, 4},        {"Right", right, cy, 6},      {"TopLeft", 2, 2, 1},
        {"TopRight", right, 2, 3}, {"BottomLeft", 2, bottom, 7}, {"BottomRight", right, bottom, 9},
    };
    const char* t = text ? text : "";
    for (const Keyword& k : keywords)
        if (std::strcmp(t, k.name) == 0) return ImagePlacement{k.x, k.y, k.gravity};

    int x = 0, y = 0;
    unsigned int gw = 0, gh = 0;
    const int flags = XParseGeometry(t, &x, &y, &gw, &gh);
    if (!(flags & XValue) || !(flags & YValue)) return ImagePlacement{0, 0, 5};
    ImagePlacement p{x, y, 1};
    // Offsets past the int range cannot come from XParseGeometry (it reads
    // an int), but the sums may: done in 64 bits and clamped.
    auto clamp = [](long long v) {
        return static_cast<int>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    };
    // The flag is tested, not the sign, because "-0" parses as x = 0 yet means the right edge.
    // With W = 1920 and w = 100, "-10" gives 1810.
    if (flags & XNegative) p.x = clamp(static_cast<long long>(W) + x - w);
    if (flags & YNegative) p.y = clamp(static_cast<long long>(H) + y - h);
    p.x = clamp(p.x);
    p.y = clamp(p.y);
    const bool nx = flags & XNegative, ny = flags & YNegative;
    p.gravity = nx && ny ? 9 : ny ? 7 : nx ? 3 : 1;
    return p;
}

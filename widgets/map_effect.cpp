#include "widgets/map_effect.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "core/globals.h"
#include "core/x_error_trap.h"

namespace {

// A length scaled by f / n, at least one pixel.
unsigned Scaled(unsigned length, int f, int n) {
    const int64_t v = static_cast<int64_t>(length) * f / n;
    return static_cast<unsigned>(std::max<int64_t>(v, 1));
}

}  // namespace

void AnimateWindowMap(Window w, const XRectangle& r, bool showing, int effect, int n) {
    if (!gDisplay || !w || effect == 0 || n == 0) return;
    XErrorTrap trap;
    if (effect > 6) {
        XMoveResizeWindow(gDisplay, w, r.x, r.y, r.width, r.height);
        return;
    }
    if (n < 0 || effect < 1) return;
    // Zoom: from the pointer to the rectangle's corner, or back.
    int sx = r.x, sy = r.y, tx = r.x, ty = r.y;
    if (effect == 6) {
        Window root = 0, child = 0;
        int px = 0, py = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(gDisplay, gRoot, &root, &child, &px, &py, &wx, &wy, &mask);
        if (showing) {
            sx = px;
            sy = py;
        } else {
            tx = px;
            ty = py;
        }
    }
    for (int i = 1; i <= n; ++i) {
        const int f = showing ? i : n + 1 - i;
        const unsigned w2 = Scaled(r.width, f, n), h2 = Scaled(r.height, f, n);
        switch (effect) {
            case 1:
                XResizeWindow(gDisplay, w, r.width, h2);
                break;
            case 2:
                XResizeWindow(gDisplay, w, w2, r.height);
                break;
            case 3:
                XMoveResizeWindow(gDisplay, w, r.x, r.y + (r.height - static_cast<int>(h2)) / 2,
                                  r.width, h2);
                break;
            case 4:
                XMoveResizeWindow(gDisplay, w, r.x + (r.width - static_cast<int>(w2)) / 2, r.y, w2,
                                  r.height);
                break;
            case 5:
                XMoveResizeWindow(gDisplay, w, r.x + (r.width - static_cast<int>(w2)) / 2,
                                  r.y + (r.height - static_cast<int>(h2)) / 2, w2, h2);
                break;
            default: {
                const int x = i == n ? tx : sx + (tx - sx) / n * i;
                const int y = i == n ? ty : sy + (ty - sy) / n * i;
                XMoveResizeWindow(gDisplay, w, x, y, w2, h2);
                break;
            }
        }
        XFlush(gDisplay);
        usleep(10000);
    }
}

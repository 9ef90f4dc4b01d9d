// Where the window gravity puts the frame of an existing client window, and
// where it puts the client when the window manager gives it back.
#include "wm/window_gravity.h"

#include <X11/Xutil.h>

#include "core/page_grid.h"
#include "core/screens.h"
#include "wm/frame_geometry.h"
#include "wm/lumo.h"

namespace {

// One axis: code 0 keeps the near outer edge, -1 the centre, -2 the far
// outer edge; Static keeps the client's inside.
int32_t AxisShift(int32_t code, bool isStatic, int32_t nearBorder, int32_t farBorder,
                  int32_t clientBorder) {
    if (isStatic) return clientBorder - nearBorder;
    const int32_t difference = 2 * clientBorder - nearBorder - farBorder;
    if (code == -1) return difference / 2;
    if (code == -2) return difference;
    return 0;
}

}  // namespace

Point FrameGravityShift(const Lumo* lumo, int32_t clientBorder, int32_t frameBorder) {
    uint32_t top, bottom, left, right, title, edge;
    lumo->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const GravityOffset* g = lumo->GetGravityOffset(-1);
    // Static and Center share their codes; only the hint itself tells them
    // apart.
    const bool isStatic = g == &gGravityTable[StaticGravity];
    const int32_t L = static_cast<int32_t>(left) + frameBorder;
    const int32_t R = static_cast<int32_t>(right) + frameBorder;
    const int32_t T = static_cast<int32_t>(top + title + edge) + frameBorder;
    const int32_t B = static_cast<int32_t>(bottom) + frameBorder;
    return Point{AxisShift(g->x, isStatic, L, R, clientBorder),
                 AxisShift(g->y, isStatic, T, B, clientBorder)};
}

void PlaceAdoptedFrame(Lumo* lumo, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    uint32_t top, bottom, left, right, title, edge;
    lumo->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const int32_t frameBorder = lumo->HasFlag(WF_THIN_BORDER) ? 1 : 0;
    const Point shift = FrameGravityShift(lumo, lumo->origBorderWidth, frameBorder);
    const Point o = ShownPageOrigin();
    int32_t fx = x + o.x + shift.x;
    int32_t fy = y + o.y + shift.y;
    // A title bar pushed off the top or left of the page could not be
    // grabbed any more.
    if (fx < o.x) fx = o.x;
    if (fy < o.y) fy = o.y;
    lumo->frameRect = Rect{fx, fy, width + left + right, height + top + title + edge + bottom};
    ConstrainFrameRect(lumo, width, height);
    lumo->clientRect =
        Rect{lumo->frameRect.x - gWorkArea.x, lumo->frameRect.y - gWorkArea.y, width, height};
}

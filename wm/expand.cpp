// Expanding a window until it meets other windows, the taskbar, the pager
// or the edge of its screen.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/maximize.h"
#include "wm/maximize_geometry.h"
#include "wm/panels.h"

// Grows a window in the chosen directions until something stops it, then applies and focuses the
// new frame. The limits start at the edges of the screen area for the chosen directions and at the
// window's own edges for the others; CalcExpandLimits is then run against the other windows, the
// taskbar and the pager. The remaining space goes through MaximizedFrameIn to become the new
// frame. It returns false for the root window, or when the window is outside the shown page and on
// no other screen area.
bool Lumo::ExpandWindow(int directions, bool animate) {
    if (this == gRootLumo) return false;
    const Point origin = ShownPageOrigin();
    const Rect primary{origin.x, origin.y, static_cast<uint32_t>(DesktopWidth()),
                       static_cast<uint32_t>(DesktopHeight())};
    Rect area, limit;
    if (IsInRect(primary)) {
        area = primary;
        limit = gWorkArea;
    } else {
        const int which = GetScreenArea();
        if (which == 0) return false;
        area = which == 1 ? gAreaRightOfPrimary : gAreaBelowPrimary;
        // The area is shifted by the shown page's origin to share the coordinates of the window
        // frames.
        area.x += origin.x;
        area.y += origin.y;
        limit = area;
    }
    WindowOpGrab grab;
    if (!CurrentPageGrid()) AssertFailed("resize_sp", 483);
    int32_t win[4], a[4];
    RectCorners(frameRect, win);
    RectCorners(area, a);
    int32_t limits[4] = {
        (directions & kExpandLeft) ? a[0] : win[0], (directions & kExpandUp) ? a[1] : win[1],
        (directions & kExpandRight) ? a[2] : win[2], (directions & kExpandDown) ? a[3] : win[3]};
    int32_t o[4];
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        const Lumo* other = n->item;
        // Windows that are unmapped or minimised are not visible and so do not stand in the way.
        if (other == this || other == gRootLumo || !other->mapped || (other->state & WS_MINIMIZED))
            continue;
        RectCorners(other->frameRect, o);
        CalcExpandLimits(directions, o, win, limits);
    }
    if (UseTaskbar && CurrentTaskbar()) {
        RectCorners(CurrentTaskbar()->CurrentRect(), o);
        // Even indexes hold x and odd ones y, so the corners at 0 and 2 move by origin.x, those at
        // 1 and 3 by origin.y.
        for (int i = 0; i < 4; ++i) o[i] += (i % 2 == 0) ? origin.x : origin.y;
        CalcExpandLimits(directions, o, win, limits);
    }
    if (UsePager && CurrentPager() && (!CurrentPager()->embedded || CurrentTaskbar())) {
        // The embedded pager's rectangle is in the taskbar's coordinates.
        Rect pager = CurrentPager()->frameRect;
        if (CurrentPager()->embedded) {
            const Rect& bar = CurrentTaskbar()->CurrentRect();
            pager.x += bar.x;
            pager.y += bar.y;
        }
        RectCorners(pager, o);
        for (int i = 0; i < 4; ++i) o[i] += (i % 2 == 0) ? origin.x : origin.y;
        CalcExpandLimits(directions, o, win, limits);
    }
    // The corners are inclusive, hence the added one: limits of 100, 50, 899 and 649 give a space
    // of 800 by 600.
    const Rect space{limits[0], limits[1], static_cast<uint32_t>(limits[2] - limits[0] + 1),
                     static_cast<uint32_t>(limits[3] - limits[1] + 1)};
    const Rect newFrame = MaximizedFrameIn(this, space, &limit);
    if (UseTaskbar && animate)
        AnimateWindowFrame(this, LessOrigin(frameRect, origin), LessOrigin(newFrame, origin));
    SetFrameRect(newFrame, true, true);
    ConfigureFrame(true);
    ShowWindow(true);
    SetFocus(true);
    SendConfigureNotify();
    return true;
}

// Moving a window to another page of the grid, or onto every page.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/own_page.h"
#include "wm/placement.h"
#include "wm/stacking_effects.h"

bool Lumo::MoveToPage(int64_t newPage) {
    if (!gPaging || this == gRootLumo) return false;
    if (newPage < 0) {
        if (!HasFlag(WF_STICKY)) {
            BringOntoVisiblePage(this);
            SetFlags(WF_STICKY);
            SetFrameRect(frameRect, false, true);
            AddNetWmState(this, 0x2);
        }
    } else {
        // A page given: the window leaves every other page.
        if (HasFlag(WF_STICKY)) {
            ResetFlags(WF_STICKY);
            RemoveNetWmState(this, 0x2);
        }
        // A minimised window keeps its place; a window still being managed
        // (not mapped yet) goes to its page before it shows.
        if (GetPageAtPoint(frameRect) == newPage || (!mapped && (state & WS_MINIMIZED))) {
            SetWmDesktop(this, newPage);
            return true;
        }
        // The page's origin counts from the top-left page; frames count from
        // page (0, 0).
        const int page =
            newPage < gPaging->PageCount() ? static_cast<int>(newPage) : gPaging->PageCount() - 1;
        const Point o = gPaging->PageOrigin(page);
        const Point first = gPaging->FirstOrigin();
        Rect target = frameRect;
        target.x = gWorkArea.x + o.x + first.x;
        target.y = gWorkArea.y + o.y + first.y;
        if (ArrangeWindowSpeed > 0 && mapped)
            AnimateMoveResize(frame, true, 9, ArrangeWindowSpeed, target, Rect{});
        // A running move puts the frame at its target when its steps end.
        if (gDisplay && frame && !FrameEffectRuns(frame)) {
            XErrorTrap trap;
            XMoveWindow(gDisplay, frame, target.x - gPaging->origin.x,
                        target.y - gPaging->origin.y);
        }
        SetFrameRect(target, false, true);
        if (UsePager && gPager && miniature) {
            Point pp;
            gPager->RealToPagerPoint(&pp, Point{target.x, target.y});
            miniature->Move(pp);
        }
    }
    SetWmDesktop(this, newPage < 0 ? kAllPages : newPage);
    return true;
}

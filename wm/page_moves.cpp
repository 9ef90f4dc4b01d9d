// Moving a window to another page of the grid, or onto every page.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/own_page.h"
#include "wm/placement.h"
#include "wm/stacking_effects.h"
#include "wm/window_observer.h"

bool Lumo::MoveToPage(int64_t newPage) {
    if (!CurrentPageGrid() || this == gRootLumo) return false;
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
        const int page = newPage < CurrentPageGrid()->PageCount()
                             ? static_cast<int>(newPage)
                             : CurrentPageGrid()->PageCount() - 1;
        const Point o = CurrentPageGrid()->PageOrigin(page);
        const Point first = CurrentPageGrid()->FirstOrigin();
        Rect target = frameRect;
        target.x = gWorkArea.x + o.x + first.x;
        target.y = gWorkArea.y + o.y + first.y;
        if (ArrangeWindowSpeed > 0 && mapped)
            AnimateMoveResize(frame, true, 9, ArrangeWindowSpeed, target, Rect{});
        // A running move puts the frame at its target when its steps end.
        if (gDisplay && frame && !FrameEffectRuns(frame)) {
            XErrorTrap trap;
            XMoveWindow(gDisplay, frame, target.x - CurrentPageGrid()->origin.x,
                        target.y - CurrentPageGrid()->origin.y);
        }
        SetFrameRect(target, false, true);
        NotifyWindowMoved(this, target, false);
    }
    SetWmDesktop(this, newPage < 0 ? kAllPages : newPage);
    return true;
}

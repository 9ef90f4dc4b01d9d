// Cascading windows diagonally from the work area's top-left corner.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/arrange.h"
#include "wm/arrange_geometry.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"
#include "wm/window_observer.h"

bool IsOnPage(const Lumo* l, bool all, const Rect& page) {
    // The root's record is refused even when all is set.
    if (!l || l == gRootLumo) return false;
    return all || (!l->HasFlag(WF_STICKY) && RectsOverlap(l->frameRect, page));
}

bool IsArrangeable(const Lumo* l, bool all, const Rect& page) {
    return l && l->mapped && !l->HasStrut() && IsOnPage(l, all, page);
}

void RaiseOnTopBars() { NotifyDesktopChanged(DesktopChange::Raised); }

// Works in two passes: the first places the windows, the second raises them in the same order. The
// target is in screen coordinates while frameRect includes the page offset, so page is subtracted
// for the animation and added for the new frameRect: with page.x 1920, a target at 30 is stored as
// 1950.
void OverlapWindows(List<Lumo>* windows, bool all, const Rect& page) {
    if (!windows) return;
    // One step leaves the title bar of the window beneath visible.
    const int32_t step = gTitleBarHeight + gFrameTopHeight;
    CascadeCursor c;
    StartCascade(&c, gWorkArea);
    for (ListNode<Lumo>* n = windows->head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        // Skipped windows do not advance the cursor, so they leave no gap in the cascade.
        if (!IsArrangeable(l, all, page)) continue;
        const Rect target{c.pos.x, c.pos.y, l->frameRect.width, l->frameRect.height};
        if (ArrangeWindowSpeed > 0)
            l->AnimateFrame(Rect{l->frameRect.x - page.x, l->frameRect.y - page.y,
                                 l->frameRect.width, l->frameRect.height},
                            target);
        if (gDisplay && l->frame) {
            XErrorTrap trap;
            XMoveWindow(gDisplay, l->frame, target.x, target.y);
        }
        l->SetFrameRect(Rect{target.x + page.x, target.y + page.y, target.width, target.height},
                        false, true);
        NotifyWindowMoved(l, l->frameRect, false);
        NextCascadePosition(&c, step, gWorkArea);
    }
    // The last placed ends on top.
    for (ListNode<Lumo>* n = windows->head; n && n->item; n = n->next)
        if (IsArrangeable(n->item, all, page)) n->item->RaiseWindow(true);
    // Comes last, because raising the windows may have covered the bars.
    RaiseOnTopBars();
}

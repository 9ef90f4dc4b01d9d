// Switching the view to the page of a window.
#include "wm/own_page.h"

#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/lumo.h"
#include "wm/panels.h"
#include "wm/placement.h"
#include "wm/window_observer.h"

int32_t PageOriginOf(int32_t coordinate, int32_t pageSize) {
    if (pageSize < 1) return 0;
    int32_t q = coordinate / pageSize;
    // Integer division truncates toward zero, so a negative coordinate off a page boundary needs
    // one page less: with size 1000, -1500 gives q -1, then -2, origin -2000.
    if (coordinate % pageSize != 0 && coordinate < 0) --q;
    return q * pageSize;
}

// Moves the view and leaves the window's record as it is; a sticky window has no single page to go
// to.
void Lumo::GoToOwnPage() {
    if (this == gRootLumo || !CurrentPageGrid() || !UsePager || !CurrentPager() ||
        HasFlag(WF_STICKY))
        return;
    const Point p = ReferencePoint(frameRect);
    const Point origin{PageOriginOf(p.x, static_cast<int32_t>(gScreenRect.width)),
                       PageOriginOf(p.y, static_cast<int32_t>(gScreenRect.height))};
    CurrentPageGrid()->MoveTo(origin, false);
}

void BringOntoVisiblePage(Lumo* l) {
    if (!l || l == gRootLumo || !CurrentPageGrid()) return;
    const Point p = ReferencePoint(l->frameRect);
    const int32_t w = static_cast<int32_t>(gScreenRect.width),
                  h = static_cast<int32_t>(gScreenRect.height);
    const Point own{PageOriginOf(p.x, w), PageOriginOf(p.y, h)};
    // The view's origin is rounded down too, so two page origins are compared even when the view
    // stands between pages.
    const Point shown{PageOriginOf(CurrentPageGrid()->origin.x, w),
                      PageOriginOf(CurrentPageGrid()->origin.y, h)};
    if (own == shown) return;
    Rect r = l->frameRect;
    // The offset within the page stays: with own.x 2000 and shown.x 1000, x 2100 becomes 1100.
    r.x = r.x - own.x + shown.x;
    r.y = r.y - own.y + shown.y;
    if (gDisplay && l->frame) {
        XErrorTrap trap;
        // The record counts from the grid, X from the screen.
        XMoveWindow(gDisplay, l->frame, r.x - CurrentPageGrid()->origin.x,
                    r.y - CurrentPageGrid()->origin.y);
    }
    l->SetFrameRect(r, false, true);
    NotifyWindowMoved(l, r, false);
}

/*
 * Tests a screen point against client windows first, then the desktop icons if wanted, the taskbar
 * and the pager; the first hit ends the search. The result and the window in out are separate
 * answers: true with a zero window means that the point hit something that offers no window for
 * the drop.
 */
#include "shell/drop_target.h"

#include <X11/Xatom.h>

#include "config/variables.h"
#include "core/globals.h"
#include "shell/icon.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/window_query.h"

bool IsDesktopIconWindow(Window w) {
    for (ListNode<Icon>* n = gDesktop.icons.head; n && n->item; n = n->next)
        if (n->item->window == w) return true;
    return false;
}

bool FindDropTarget(const Point& p, Window* out, bool withIcons, Icon* excluded, Window e1,
                    Window e2, Window e3, Window e4) {
    if (out) *out = 0;
    if (!gDisplay) return false;
    int x = 0, y = 0;
    Window child = 0;
    // Translating from root to root leaves the point as it is; the call is made for child, the
    // root's direct child under the point.
    XTranslateCoordinates(gDisplay, gRoot, gRoot, p.x, p.y, &x, &y, &child);
    if (!child) return false;
    if (child == gRoot) {
        if (out) *out = gRoot;
        return false;
    }
    Window w = FindWindowWithProperty(child, XA_WM_STATE);
    if (w && w != e1 && w != e2 && w != e3 && w != e4 && !(excluded && excluded->window == w)) {
        if (out) *out = w;
        return true;
    }
    w = FindWindowAtPoint(p, gRoot, 6, e1, e2, e3, e4);
    if (w) {
        if (out) *out = w;
        return true;
    }
    if (withIcons) {
        for (ListNode<Icon>* n = gDesktop.icons.head; n && n->item; n = n->next) {
            Icon* icon = n->item;
            if (icon == excluded) continue;
            if (PointInRect(p, icon->imageRect) || PointInRect(p, icon->labelRect)) {
                // An icon that takes no drops still ends the search, with out left at zero.
                if (out && icon->AcceptsDrops()) *out = icon->window;
                return true;
            }
        }
    }
    if (UseTaskbar && gTaskbar && PointInRect(p, gTaskbar->CurrentRect())) return true;
    if (UsePager && gPager) return PointInRect(p, gPager->frameRect);
    return false;
}

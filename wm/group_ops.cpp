// Minimising, restoring and closing many windows at once.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "wm/arrange.h"
#include "wm/atoms.h"
#include "wm/lumo.h"
#include "wm/window_observer.h"

// Window list from XQueryTree, which gives the root's children from bottom to top.
// MinimizeAllWindows fills it and RestoreAllWindows walks it in that order, so the lowest windows
// come back first and the topmost last.
Window* gMinimizeAllStack = nullptr;
unsigned int gMinimizeAllStackCount = 0;

namespace {

// Clears pointer and count together, so it can run at any time, also twice in a row.
void FreeStack() {
    if (gMinimizeAllStack) XFree(gMinimizeAllStack);
    gMinimizeAllStack = nullptr;
    gMinimizeAllStackCount = 0;
}

}  // namespace

bool MinimizeAllWindows(List<Lumo>* windows, bool all, const Rect& page) {
    FreeStack();
    if (!gDisplay || !windows) return false;
    Window root = 0, parent = 0;
    // The stacking is recorded before the first window is minimised. When the query fails, nothing
    // is minimised, as there would be no order to restore from.
    if (!XQueryTree(gDisplay, gRoot, &root, &parent, &gMinimizeAllStack, &gMinimizeAllStackCount)) {
        gMinimizeAllStack = nullptr;
        gMinimizeAllStackCount = 0;
        return false;
    }
    if (gRootLumo) gRootLumo->SetFocus(true);
    bool any = false;
    for (ListNode<Lumo>* n = windows->head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (!l->mapped || l->HasFlag(WF_NO_TBUTTON) || !IsOnPage(l, all, page)) continue;
        if (l->MinimizeWindow(false, true, false)) any = true;
    }
    return any;
}

bool RestoreAllWindows(List<Lumo>* windows, bool all, const Rect& page) {
    bool any = false;
    if (windows) {
        for (unsigned int i = 0; i < gMinimizeAllStackCount && gMinimizeAllStack; ++i) {
            const Window w = gMinimizeAllStack[i];
            if (!w) continue;
            for (ListNode<Lumo>* n = windows->head; n && n->item; n = n->next) {
                Lumo* l = n->item;
                // The root's children are normally frames, but a client's own id matches too.
                // Windows already mapped are skipped.
                if (l->mapped || (l->client != w && l->frame != w) || !IsOnPage(l, all, page))
                    continue;
                if (l->RestoreWindow(false, false, true)) any = true;
            }
        }
    }
    // A list serves one restore: a second call finds a count of 0 and restores nothing, though it
    // still sends the notification.
    FreeStack();
    NotifyDesktopChanged(DesktopChange::GroupRestored);
    return any;
}

void CloseAllWindows(List<Lumo>* windows, bool all, const Rect& page) {
    if (gRootLumo) gRootLumo->SetFocus(true);
    if (!windows) return;
    for (ListNode<Lumo>* n = windows->head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (!IsOnPage(l, all, page)) continue;
        // Neither mapped nor WF_NO_TBUTTON is tested here, so minimised windows get the message
        // too.
        l->SendMessage(XA_WM_DELETE_WINDOW);
    }
}

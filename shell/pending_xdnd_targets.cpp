#include "shell/pending_xdnd_targets.h"

#include "shell/icon.h"
#include "shell/quick_launch.h"
#include "wm/desktop.h"

MenuItem* DesktopIconItemOfWindow(Window w) {
    if (!w) return nullptr;
    for (ListNode<Icon>* n = gDesktop.icons.head; n && n->item; n = n->next)
        if (n->item->window == w) return n->item->GetMenuItem();
    return nullptr;
}

void RedrawDesktopIconOfWindow(Window, bool) {}
bool QuickLaunchButtonWindow(Window w) { return w && FindToolbarButtonByWindow(w) != nullptr; }
// The area is taken as its buttons until the taskbar reports it.
bool IsInQuickLaunchArea(const Point& root) { return FindToolbarButtonAt(root) != nullptr; }
int PagerPageAt(const Point&) { return -1; }
int PagerPageCount() { return 1; }
bool IsTrashIconWindow(Window) { return false; }

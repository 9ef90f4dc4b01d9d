#include "shell/pending_xdnd_targets.h"

#include "shell/desktop_icon.h"
#include "shell/desktop_icon_set.h"
#include "shell/quick_launch.h"

MenuItem* DesktopIconItemOfWindow(Window w) {
    Icon* icon = w ? IconOfWindow(w) : nullptr;
    return icon ? icon->GetMenuItem() : nullptr;
}

void RedrawDesktopIconOfWindow(Window w, bool highlighted) {
    if (Icon* icon = w ? IconOfWindow(w) : nullptr) icon->Redraw(highlighted);
}

bool QuickLaunchButtonWindow(Window w) { return w && FindToolbarButtonByWindow(w) != nullptr; }
// The area is taken as its buttons until the taskbar reports it.
bool IsInQuickLaunchArea(const Point& root) { return FindToolbarButtonAt(root) != nullptr; }
// The embedded pager's pages take drops once the pager reports them.
int PagerPageAt(const Point&) { return -1; }
int PagerPageCount() { return 1; }

bool IsTrashIconWindow(Window w) {
    const Icon* t = gTrashIcon;
    return w && t &&
           (w == t->window || w == t->imageWindow || w == t->titleWindow || w == t->dragWindow);
}

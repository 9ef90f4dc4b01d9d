/*
 * Answers what lies under a drag, by window for icons and toolbar buttons and by root point for
 * buttons and pager pages, from the shell's current globals and lookups, keeping no state itself.
 */
#include "shell/xdnd_targets.h"

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "shell/desktop_icon.h"
#include "shell/desktop_icon_set.h"
#include "shell/pager.h"
#include "shell/paging.h"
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
// With 4 columns, 8 pages and 100 x 80 cells, the page-area point (250, 90) gives 1 * 4 + 2 = 6,
// and (450, 10) gives 0 + 4 + 8 = 12 instead of page 4.
int PagerPageAt(const Point& root) {
    if (!gPager || !gPaging || !gDisplay || !gPager->pageAreaWindow) return -1;
    Window child = 0;
    int x = 0, y = 0;
    XErrorTrap trap;
    if (!XTranslateCoordinates(gDisplay, gRoot, gPager->pageAreaWindow, root.x, root.y, &x, &y,
                               &child))
        return -1;
    // At least 1, so the divisions below cannot be by zero.
    const int w = gPager->pageWidth > 0 ? gPager->pageWidth : 1;
    const int h = gPager->pageHeight > 0 ? gPager->pageHeight : 1;
    // Tested before dividing, as -5 / 100 truncates to 0 and would pass for the first column.
    if (x < 0 || y < 0) return -1;
    // A cell past the grid's columns gives a page past the grid (refused by
    // the caller), never another page.
    return (y / h) * gPaging->columns + x / w +
           (x / w >= gPaging->columns ? gPaging->PageCount() : 0);
}

int PagerPageCount() { return gPaging ? gPaging->PageCount() : 1; }

bool IsTrashIconWindow(Window w) {
    const Icon* t = gTrashIcon;
    return w && t &&
           (w == t->window || w == t->imageWindow || w == t->titleWindow || w == t->dragWindow);
}

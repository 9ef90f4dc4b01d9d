// Tiling windows in columns, rows or a grid inside the work area.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/screens.h"
#include "wm/arrange.h"
#include "wm/arrange_geometry.h"
#include "wm/lumo.h"
#include "wm/maximize.h"

namespace {

// The layout loops below skip windows by this same test, so the count matches the number of
// windows they place.
int CountIsArrangeable(List<Lumo>* windows, bool all, const Rect& page) {
    int n = 0;
    for (ListNode<Lumo>* node = windows->head; node && node->item; node = node->next)
        if (IsArrangeable(node->item, all, page)) ++n;
    return n;
}

// Fits the window into the cell (its size hints decide; a window that
// cannot fill the cell is centred in it) and gives back its new frame.
Rect PlaceInCell(Lumo* l, const Rect& cell, const Rect& page) {
    const Rect frame = MaximizedFrameIn(l, cell, nullptr);
    // Has to run before SetFrameRect, while frameRect still holds the old place the animation
    // starts from.
    if (ArrangeWindowSpeed > 0) {
        const Point o{page.x, page.y};
        l->AnimateFrame(LessOrigin(l->frameRect, o), LessOrigin(frame, o));
    }
    l->SetFrameRect(frame, true, true);
    l->ConfigureFrame(true);
    l->SendConfigureNotify();
    return frame;
}

}  // namespace

// Each window is offered an equal column of the page, and the next cell starts after the width the
// frame really took. With a page 1000 wide and three windows the cells are 333 wide; if the first
// frame comes back 300 wide, the second cell starts 300 to the right of the first.
void TileWindowsHorz(List<Lumo>* windows, bool all, const Rect& page) {
    if (!windows) return;
    const int n = CountIsArrangeable(windows, all, page);
    // n divides the page below, so an empty set has to leave here.
    if (n == 0) return;
    int32_t x = page.x + gWorkArea.x;
    const int32_t top = page.y + gWorkArea.y;
    for (ListNode<Lumo>* node = windows->head; node && node->item; node = node->next) {
        if (!IsArrangeable(node->item, all, page)) continue;
        const Rect cell{x, top, page.width / static_cast<uint32_t>(n), page.height};
        x += static_cast<int32_t>(PlaceInCell(node->item, cell, page).width);
    }
    RaiseOnTopBars();
}

// The same with rows: the cells are equal in height, and y advances by the height each frame
// really took.
void TileWindowsVert(List<Lumo>* windows, bool all, const Rect& page) {
    if (!windows) return;
    const int n = CountIsArrangeable(windows, all, page);
    if (n == 0) return;
    const int32_t left = page.x + gWorkArea.x;
    int32_t y = page.y + gWorkArea.y;
    for (ListNode<Lumo>* node = windows->head; node && node->item; node = node->next) {
        if (!IsArrangeable(node->item, all, page)) continue;
        const Rect cell{left, y, page.width, page.height / static_cast<uint32_t>(n)};
        y += static_cast<int32_t>(PlaceInCell(node->item, cell, page).height);
    }
    RaiseOnTopBars();
}

void TileWindowsMatrix(List<Lumo>* windows, bool all, const Rect& page) {
    if (!windows) return;
    const int n = CountIsArrangeable(windows, all, page);
    if (n == 0) return;
    int rows = 0, cols = 0;
    MatrixGridSize(n, &rows, &cols);
    // Cells left over in the last row. If the grid is 2 x 3 for 5 windows, empty is 1 and the last
    // window spans 2 cells.
    const int empty = rows * cols - n;
    const uint32_t cellW = page.width / static_cast<uint32_t>(cols);
    const uint32_t cellH = page.height / static_cast<uint32_t>(rows);
    const int32_t left = page.x + gWorkArea.x;
    int32_t x = left, y = page.y + gWorkArea.y;
    int c = 0, i = 0;
    for (ListNode<Lumo>* node = windows->head; node && node->item; node = node->next) {
        if (!IsArrangeable(node->item, all, page)) continue;
        // The last window fills the rest of its row.
        const uint32_t span = (i == n - 1 && empty > 0) ? static_cast<uint32_t>(empty + 1) : 1;
        const Rect frame = PlaceInCell(node->item, Rect{x, y, cellW * span, cellH}, page);
        ++i;
        x += static_cast<int32_t>(frame.width);
        // A row ends after cols windows; the next one starts lower by the height of the row's last
        // frame, whatever the others' heights.
        if (++c == cols) {
            x = left;
            y += static_cast<int32_t>(frame.height);
            c = 0;
        }
    }
    RaiseOnTopBars();
}

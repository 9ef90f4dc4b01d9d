// Placing the indicators in rows and columns inside the tray window.
#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "shell/indicator.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"

namespace {

// Arranges the tray's indicators in a grid and moves their frame windows to the cells.
// LayoutIndicators gathers the indicators that take a place, in list order, and fills the input
// from the taskbar; ComputeIndicatorLayout then chooses columns and sizes, and IndicatorCell turns
// an index into a position. Those two work on their arguments alone, without the server. The
// resulting height is stored in the taskbar, while the width goes back to the caller.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }

// The keyboard-layout indicator has nothing to switch while at most one
// layout is set: it then takes no place in the tray and is not shown.
bool gKbIndicatorHidden = false;

// For the keyboard indicator this also maps or unmaps the frame, so it has to run at every layout.
// The frame is mapped again only if the previous layout hid it.
bool TakesPlace(Indicator* i) {
    if (i != FindKbIndicator()) return true;
    const bool hide = !gKeyboardLayout || gKeyboardLayout->GroupCount() < 2;
    // Docking maps the frame: a hidden one is unmapped at every layout.
    if (i->frame && gDisplay && (hide || gKbIndicatorHidden)) {
        XErrorTrap trap;
        if (hide)
            XUnmapWindow(gDisplay, i->frame);
        else
            XMapWindow(gDisplay, i->frame);
    }
    gKbIndicatorHidden = hide;
    return !hide;
}

}  // namespace

IndicatorLayout ComputeIndicatorLayout(const IndicatorLayoutInput& in) {
    IndicatorLayout out;
    const int M = kIndicatorMargin;
    const int cell = in.iconSize + in.gap;
    const int E = in.clockWidth ? in.clockWidth + in.gap : 0;
    // L is the length a single line would need: the cells, both margins and the clock with its
    // gap.
    const int L = in.n * cell + 2 * M + E;
    const int rowsAvailable =
        (in.barHeight - 2 * M) / (in.buttonHeight + 2 > 0 ? in.buttonHeight + 2 : 1);
    int T = 0;
    if (rowsAvailable < 2 || in.vertical) {
        out.columns = cell > 0 ? (in.barWidth - 2 * M) / cell : 1;
        if (out.columns < 1) out.columns = 1;
        T = in.barWidth;
    } else {
        // The clock uses up one row, so with two rows available the indicators share one.
        int rows = rowsAvailable - (in.clockWidth ? 1 : 0);
        if (rows < 1) rows = 1;
        out.columns = CeilDiv(in.n, rows);
        if (out.columns < 1) out.columns = 1;
        T = out.columns * cell + 2 * M;
    }
    out.length = T;
    // Five indicators of size 16 and gap 6 in two rows without a clock give 3 columns and T = 3 *
    // 22 + 6 = 72. One line would need 116, so the grid is used, with a height of (2 + 1) * 22 =
    // 66.
    out.oneLine = T >= L;
    if (out.oneLine) {
        out.trayHeight = in.buttonHeight;
        out.width = in.n * cell;
        return out;
    }
    out.trayHeight = (CeilDiv(in.n, out.columns) + 1) * cell;
    out.width = in.vertical ? (in.n % out.columns) * cell : out.columns * cell;
    if (in.clockWidth && E > out.width) out.width = E + 2 * M;
    return out;
}

void IndicatorCell(const IndicatorLayoutInput& in, const IndicatorLayout& layout, int i, int* x,
                   int* y) {
    const int M = kIndicatorMargin;
    const int cell = in.iconSize + in.gap;
    const int column = i % layout.columns, row = i / layout.columns;
    int cx = M + column * cell;
    int cy = layout.oneLine ? std::abs(in.buttonHeight - in.iconSize) / 2 : row * cell + M;
    // A single column that would reach or pass the tray's edge gives up its margin. In a bar 24
    // wide with cells of 22, 3 + 22 is 25, so the cell starts at 0.
    if (layout.columns == 1 && layout.length <= cx + cell) cx = 0;
    *x = cx;
    *y = cy;
}

bool LayoutIndicators(int* width) {
    Taskbar* t = gTaskbar;
    // On this early return *width is left untouched.
    if (!t || gIndicators.count == 0) return false;
    std::vector<Indicator*> placed;
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        if (TakesPlace(n->item)) placed.push_back(n->item);
    IndicatorLayoutInput in;
    in.n = static_cast<int>(placed.size());
    in.iconSize = gTrayIconSize;
    in.gap = gIndicatorGap;
    in.buttonHeight = gTaskButtonHeight;
    const Rect& r = t->CurrentRect();
    in.barWidth = static_cast<int>(r.width);
    in.barHeight = static_cast<int>(r.height);
    in.clockWidth = t->clockWidth;
    in.vertical = !t->IsHorizontal();
    const IndicatorLayout layout = ComputeIndicatorLayout(in);
    for (size_t i = 0; i < placed.size(); ++i) {
        int x = 0, y = 0;
        IndicatorCell(in, layout, static_cast<int>(i), &x, &y);
        placed[i]->Move(x, y);
    }
    t->trayHeight = layout.trayHeight;
    if (width) *width = layout.width;
    return layout.oneLine;
}

void Indicator::Move(int nx, int ny) {
    if (!frame) return;
    // The stored position mirrors the frame's, and Dock creates a new frame there, so an unchanged
    // position needs no request.
    if (nx == x && ny == y) return;
    x = nx;
    y = ny;
    if (!gDisplay) return;
    XErrorTrap trap;
    XMoveWindow(gDisplay, frame, x, y);
}

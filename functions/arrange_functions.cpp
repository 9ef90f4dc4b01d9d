// Arranging, minimising, restoring and closing many windows at once, on all
// pages or on the current screen.
#include "functions/arrange_functions.h"

#include "core/screens.h"
#include "functions/function_numbers.h"
#include "shell/paging.h"
#include "wm/arrange.h"
#include "wm/desktop.h"
#include "wm/lumo.h"

namespace {

// The current screen: the visible page's origin with the work area's size.
Rect CurrentScreen() {
    const Point o = gPaging ? gPaging->origin : Point{};
    return Rect{o.x, o.y, gWorkArea.width, gWorkArea.height};
}

// Whether any client window (not the root's record) is managed, and whether
// one is shown and not sticky (on the screen when screen is given).
bool AnyClientWindow() {
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        if (n->item != gRootLumo) return true;
    return false;
}

bool AnyShownWindow(const Rect* screen) {
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        const Lumo* l = n->item;
        if (l == gRootLumo || !l->mapped || l->HasFlag(WF_STICKY)) continue;
        if (!screen || RectsOverlap(l->frameRect, *screen)) return true;
    }
    return false;
}

}  // namespace

int ExecArrangeFunction(uint32_t n) {
    const Rect S = CurrentScreen();
    const Rect Z{};
    List<Lumo>* w = &gDesktop.windows;
    switch (n) {
        case ZORWM_OVERLAP:
        case ZORWM_OVERLAP_INSCR:
            OverlapWindows(w, n == ZORWM_OVERLAP, S);
            return 1;
        case ZORWM_TILE_HORZ:
        case ZORWM_TILE_HORZ_INSCR:
            TileWindowsHorz(w, n == ZORWM_TILE_HORZ, S);
            return 1;
        case ZORWM_TILE_VERT:
        case ZORWM_TILE_VERT_INSCR:
            TileWindowsVert(w, n == ZORWM_TILE_VERT, S);
            return 1;
        case ZORWM_TILE_MATRIX:
        case ZORWM_TILE_MATRIX_INSCR:
            TileWindowsMatrix(w, n == ZORWM_TILE_MATRIX, S);
            return 1;
        case ZORWM_MINIMIZE_ALL:
            MinimizeAllWindows(w, true, Z);
            return 1;
        case ZORWM_MINIMIZE_ALL_INSCR:
            MinimizeAllWindows(w, false, S);
            return 1;
        case ZORWM_RESTORE_ALL:
            RestoreAllWindows(w, true, Z);
            return 1;
        case ZORWM_RESTORE_ALL_INSCR:
            RestoreAllWindows(w, false, S);
            return 1;
        case ZORWM_CLOSE_ALL:
            CloseAllWindows(w, true, Z);
            return 1;
        case ZORWM_CLOSE_ALL_INSCR:
            CloseAllWindows(w, false, S);
            return 1;
        case ZORWM_TOGGLE_MINIMIZE_ALL:
            if (!AnyClientWindow()) return 1;
            if (AnyShownWindow(nullptr))
                MinimizeAllWindows(w, true, Z);
            else
                RestoreAllWindows(w, true, Z);
            return 1;
        case ZORWM_TOGGLE_MINIMIZE_ALL_INSCR:
            if (!AnyClientWindow()) return 1;
            if (AnyShownWindow(&S))
                MinimizeAllWindows(w, false, S);
            else
                RestoreAllWindows(w, false, S);
            return 1;
        default:
            return -1;
    }
}

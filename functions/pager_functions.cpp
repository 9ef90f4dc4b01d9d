// The pager's functions: showing and hiding it, its stacking, and the
// changes of its grid and size, each of which rebuilds the pager (and the
// page grid when the grid changed).
#include "functions/pager_functions.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>

#include "config/page_submenus.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/shortcut_keys.h"
#include "shell/desktop_folders.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/recreate_menus.h"
#include "shell/taskbar.h"
#include "widgets/confirm_dialog.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "zorcore/messages.h"

namespace {

void NoPager() { ShowErrorDialog(GetZorWMMessage(44, "Pager or required page is unavailable")); }

// The page sub-menus, the root menus, the icon menu and the belts follow a
// change of the pager.
void RebuildPageMenus() {
    AddPageSubmenus(-1);
    RecreateRootMenus();
    RecreateIconMenu();
}

void RelayTaskbar(bool buttons) {
    if (!gTaskbar) return;
    gTaskbar->LayoutTray(false);
    if (buttons) gTaskbar->ArrangeButtons(true, false, false);
}

IntPair GridSize() {
    // Without a page grid the configured size stands in for it.
    if (!gPaging) return PagingSize;
    return IntPair{gPaging->columns, gPaging->rows};
}

// Whether a window stands on the last row (or column) of the grid, which
// would be lost with it.
bool LastLineHoldsWindows(bool column) {
    // Checks the pages of the last line one by one. On a 3 x 2 grid starting at page 0,0 with a
    // 1920 x 1080 screen, the last column is 2, so the pages at 3840,0 and 3840,1080 are tested.
    if (!gPaging) return false;
    const int W = static_cast<int>(gScreenRect.width), H = static_cast<int>(gScreenRect.height);
    const int c0 = gPaging->topLeftPage.first, r0 = gPaging->topLeftPage.second;
    const int columns = gPaging->columns, rows = gPaging->rows;
    for (int i = 0; i < (column ? rows : columns); ++i) {
        const int c = column ? c0 + columns - 1 : c0 + i;
        const int r = column ? r0 + i : r0 + rows - 1;
        const Rect page{c * W, r * H, static_cast<uint32_t>(W), static_cast<uint32_t>(H)};
        if (CountPageWindows(page, nullptr) > 0) return true;
    }
    return false;
}

void RefuseRemoval(bool column) {
    char text[201];
    // snprintf cuts a long translation to the buffer, which holds 200 characters and the end mark.
    std::snprintf(text, sizeof text,
                  GetZorWMMessage(19, "Can't delete %s when there is window(s)!"),
                  column ? GetZorWMMessage(21, "column") : GetZorWMMessage(20, "row"));
    ShowErrorDialog(text);
    if (gPager) {
        gPager->DrawFrame();
        gPager->DrawGrid();
    }
}

GeometrySpec MaximizedGeometry() {
    const Rect r = CalcMaximizedPagerRect();
    GeometrySpec g{};
    g.x = r.x;
    g.y = r.y;
    g.width = r.width;
    g.height = r.height;
    g.xGravity = 0;
    g.yGravity = 0;
    // The mask tells readers of the geometry which fields count; here all four are set.
    g.mask = XValue | YValue | WidthValue | HeightValue;
    return g;
}

void GrabPagerKeys(bool grab) {
    if (!gPager || !gDisplay) return;
    // The trap covers the whole loop, since a key grab fails with an X error when another client
    // already holds the same key.
    XErrorTrap trap;
    for (Window w : {gPager->frameWindow, gPager->visibleAreaWindow, gPager->pageAreaWindow}) {
        if (!w || !gPagerShortcutKeys) continue;
        if (grab)
            gPagerShortcutKeys->GrabKeys(w);
        else
            gPagerShortcutKeys->UngrabKeys(w);
    }
}

// Steps 3 to 7 of the grid and size changes (130 starts here).
void RebuildPager(uint32_t n) {
    // Page and grid are noted before anything changes; the later steps compare with them to find
    // out whether the grid changed and where the view has to return.
    const int page = gPaging ? gPaging->PageNumberAt(nullptr) : 0;
    const IntPair before = GridSize();
    if (gPager) {
        GeometrySpec& g = PagerGeometry;
        const int64_t W = gPager->geometry.width, H = gPager->geometry.height;
        const int columns = before.first > 0 ? before.first : 1;
        const int rows = before.second > 0 ? before.second : 1;
        // Stores the new size and marks both fields as set, so that a geometry without a size
        // before now has one.
        auto size = [&](int64_t w, int64_t h) {
            g.width = static_cast<uint32_t>(w);
            g.height = static_cast<uint32_t>(h);
            g.mask |= WidthValue | HeightValue;
        };
        switch (n) {
            case ZORWM_MAXIMIZE_PAGER:
                // The saved copy is what restore puts back. Maximizing twice in a row would
                // overwrite it with the full-size geometry; GridAndSize prevents that by checking
                // IsMaximized first.
                gSavedPagerGeometry = PagerGeometry;
                PagerGeometry = MaximizedGeometry();
                break;
            case ZORWM_RESTORE_PAGER:
                PagerGeometry = gSavedPagerGeometry;
                break;
            case ZORWM_INC_SIZE_PAGER:
                // Grows by a tenth in whole pixels, up to 600: 200 becomes 220, and 580 would be
                // 638 but stays at 600. Shrinking stops at 24 in the same way.
                size(std::min<int64_t>(W + W / 10, 600), std::min<int64_t>(H + H / 10, 600));
                break;
            case ZORWM_DEC_SIZE_PAGER:
                size(std::max<int64_t>(W - W / 10, 24), std::max<int64_t>(H - H / 10, 24));
                break;
            case ZORWM_ADD_ROW_PAGER:
                // The limits, 1 to 4 rows and columns, are tested before the size or PagingSize is
                // touched, so a refused change leaves everything as it was.
                if (rows >= 4) return;
                // The pager grows by one row's height so that the pages keep their scale: 100
                // pixels with 2 rows become 150 with 3. Removing a row takes the same share away.
                size(W, H + H / rows);
                PagingSize.second = rows + 1;
                break;
            case ZORWM_ADD_COL_PAGER:
                if (columns >= 4) return;
                size(W + W / columns, H);
                PagingSize.first = columns + 1;
                break;
            case ZORWM_SUB_ROW_PAGER:
                if (rows <= 1) return;
                size(W, H - H / rows);
                PagingSize.second = rows - 1;
                break;
            case ZORWM_SUB_COL_PAGER:
                if (columns <= 1) return;
                size(W - W / columns, H);
                PagingSize.first = columns - 1;
                break;
            default:
                break;
        }
    }
    const bool gridChanged =
        !gPaging || PagingSize.first != before.first || PagingSize.second != before.second;
    // The new grid's desktop properties are written, and the view stays on
    // its page (the last one when that page is gone).
    if (gridChanged) RebuildPaging(TopLeftPage, PagingSize);
    if (gPager) {
        if (EmbeddedPager && gridChanged && gTaskbar) gTaskbar->LayoutTray(false);
        CreatePager(n != ZORWM_UPDATE_PAGER);
        if (n == ZORWM_UPDATE_PAGER && EmbeddedPager && gTaskbar) RelayTaskbar(true);
    } else if (n == ZORWM_UPDATE_PAGER) {
        // An embedded pager needs its window in the taskbar first, so that is made before the
        // pager itself.
        if (EmbeddedPager && gTaskbar && !gTaskbar->pagerWindow) gTaskbar->CreatePagerWindow();
        CreatePager(false);
        if (gPager && gPager->embedded && gTaskbar) RelayTaskbar(true);
    }
    // Page numbers count from 0. If page 5 of a 3 x 2 grid was shown and the grid is now 2 x 2,
    // the last page is 3 and the view goes there.
    if (gPaging && gPaging->PageNumberAt(nullptr) != page) {
        const int last = gPaging->columns * gPaging->rows - 1;
        const int speed = PagingSpeed;
        // Set to 0 just for this jump and put back afterwards, so the configured speed is kept.
        PagingSpeed = 0;
        gPaging->GotoPage(page <= last ? page : last);
        PagingSpeed = speed;
    }
    // Without a pager only the grid numbers go on, because the page menus must still follow the
    // new grid.
    if (!gPager && (n < ZORWM_ADD_ROW_PAGER || n > ZORWM_SUB_COL_PAGER)) return;
    switch (n) {
        case ZORWM_MAXIMIZE_PAGER:
            if (!gPager || !gDisplay) break;
            // Remembers the stacking choice from before, as maximizing forces the pager on top;
            // restore reads it back.
            gPagerOnTop = OnTopPager;
            if (!OnTopPager) {
                OnTopPager = true;
                gPager->Raise();
            }
            {
                // Setting the focus fails with an X error while the window is not yet viewable, so
                // the trap is needed around it.
                XErrorTrap trap;
                XSetInputFocus(gDisplay, gPager->frameWindow, RevertToParent, CurrentTime);
            }
            GrabPagerKeys(true);
            // From here all key events go to the pager's frame until the restore case releases the
            // keyboard.
            GrabKeyboard(gDisplay, gPager->frameWindow, False, GrabModeAsync, GrabModeAsync,
                         CurrentTime);
            break;
        case ZORWM_RESTORE_PAGER:
            // Undoes the maximize steps: the old stacking, the keyboard grab, the shortcut keys
            // and the focus.
            OnTopPager = gPagerOnTop;
            if (!OnTopPager && gPager) gPager->Lower();
            if (gDisplay) UngrabKeyboard(gDisplay, CurrentTime);
            GrabPagerKeys(false);
            RestoreFocus();
            break;
        case ZORWM_ADD_ROW_PAGER:
        case ZORWM_SUB_ROW_PAGER:
        case ZORWM_ADD_COL_PAGER:
        case ZORWM_SUB_COL_PAGER: {
            const int old = before.first * before.second;
            const int now = PagingSize.first * PagingSize.second;
            // Only added pages need folders, counted from 1: going from 3 x 2 to 3 x 3 sets up
            // numbers 7 to 9.
            if (PagerMultiDesktop && now > old) SetupDesktopFolders(old + 1, now, false);
            RebuildPageMenus();
            if (EmbeddedPager && gTaskbar) gTaskbar->ArrangeButtons(true, false, false);
            break;
        }
        default:
            break;
    }
}

int GridAndSize(uint32_t n) {
    // Handled before the checks for a pager, because an update is also the way to create one.
    if (n == ZORWM_UPDATE_PAGER) {
        RebuildPager(n);
        return 1;
    }
    if (n == ZORWM_SUB_ROW_PAGER || n == ZORWM_SUB_COL_PAGER) {
        if (!UsePager || !gPager) {
            NoPager();
            return 1;
        }
        if (gPager->IsMaximized()) return 1;
        const bool column = n == ZORWM_SUB_COL_PAGER;
        // Windows on the line to be removed would lose their page, so this is settled before
        // RebuildPager changes anything.
        if (LastLineHoldsWindows(column)) {
            RefuseRemoval(column);
            return 1;
        }
    }
    if (!UsePager || !gPager) {
        NoPager();
        return 1;
    }
    // The toggle is resolved first; the test below and RebuildPager then see only the concrete
    // restore or maximize number.
    if (n == ZORWM_TOGGLE_FULLSCREEN_PAGER)
        n = gPager->IsMaximized() ? ZORWM_RESTORE_PAGER : ZORWM_MAXIMIZE_PAGER;
    // Restore needs a maximized pager and the other numbers need one that is not; a mismatch is
    // ignored and still counts as handled.
    if (gPager->IsMaximized() != (n == ZORWM_RESTORE_PAGER)) return 1;
    RebuildPager(n);
    return 1;
}

void EnablePager() {
    if (DisableDesktopChange) return;
    if (UsePager && gPager) {
        if (EmbeddedPager) {
            gPager->Map();
            RelayTaskbar(true);
        } else {
            XWindowAttributes a{};
            bool viewable = false;
            if (gDisplay && gPager->frameWindow) {
                XErrorTrap trap;
                viewable = XGetWindowAttributes(gDisplay, gPager->frameWindow, &a) &&
                           a.map_state == IsViewable;
            }
            // A hidden or partly covered pager is mapped. One already in full view is put away
            // instead: unmapped when there is a taskbar, otherwise only lowered.
            if (!viewable)
                gPager->Map();
            else if (gPager->visibility != VisibilityUnobscured)
                gPager->Map();
            else if (gTaskbar)
                gPager->Unmap();
            else
                gPager->Lower();
        }
    } else if (!UsePager) {
        UsePager = true;
        // UsePager is set first, then the update path creates the pager if there is none yet.
        RebuildPager(ZORWM_UPDATE_PAGER);
    }
    RebuildPageMenus();
    if (gPaging) gPaging->UpdateBelts();
}

void DisablePager() {
    if (DisableDesktopChange) return;
    if (gPager) {
        // A maximized pager holds the keyboard grab and a temporary geometry; restoring first
        // releases the one and puts back the other.
        if (gPager->IsMaximized()) RebuildPager(ZORWM_RESTORE_PAGER);
        if (gPaging && gPaging->PageNumberAt(nullptr) != 0) {
            gPaging->GotoPage(0);
            gDesktop.FocusUnderPointer(false);
        }
        // Every window comes to page 0, also when page 0 was already shown:
        // once the pager is off the other pages cannot be reached.
        for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item;) {
            Lumo* l = node->item;
            // The next node is read before the window is handled, so the walk does not depend on
            // this node afterwards.
            node = node->next;
            if (l == gRootLumo) continue;
            // Hidden windows are shown as well, then brought to page 0. Sticky ones need no move,
            // as they are not tied to a page.
            if (!l->mapped) l->ShowWindow(true);
            if (!l->HasFlag(WF_STICKY)) l->MoveToPage(0);
        }
        // Tested again because the restore above may have rebuilt the pager.
        if (gPager) gPager->Unmap();
    }
    // Cleared before the taskbar and menus are rebuilt, so that they are laid out with the pager
    // already off.
    UsePager = false;
    if (EmbeddedPager && gTaskbar) RelayTaskbar(true);
    RebuildPageMenus();
    if (gPaging) gPaging->UpdateBelts();
}

}  // namespace

int ExecPagerFunction(uint32_t n) {
    switch (n) {
        case ZORWM_TOGGLE_PAGER:
            if (UsePager)
                DisablePager();
            else
                EnablePager();
            return 1;
        case ZORWM_ENABLE_PAGER:
            EnablePager();
            return 1;
        case ZORWM_DISABLE_PAGER:
            DisablePager();
            return 1;
        case ZORWM_TOGGLE_ONTOP_PAGER:
            if (!UsePager || DisableDesktopChange) return 1;
            // Calls itself once with the concrete number, so the toggle obeys the same rules as
            // the two direct functions.
            return ExecPagerFunction(OnTopPager ? ZORWM_DISABLE_ONTOP_PAGER
                                                : ZORWM_ENABLE_ONTOP_PAGER);
        case ZORWM_ENABLE_ONTOP_PAGER:
            if (!UsePager || DisableDesktopChange) return 1;
            OnTopPager = true;
            if (gPager) gPager->Raise();
            return 1;
        case ZORWM_DISABLE_ONTOP_PAGER:
            if (!UsePager || DisableDesktopChange) return 1;
            // A maximized pager has to stay on top; its stacking is settled when it is restored.
            if (gPager && gPager->IsMaximized()) return 1;
            OnTopPager = false;
            if (gPager) gPager->Lower();
            return 1;
        default:
            break;
    }
    // Relies on the grid and size numbers lying in one unbroken range; a number outside it gets
    // -1, meaning not a pager function.
    if (n >= ZORWM_ADD_ROW_PAGER && n <= ZORWM_TOGGLE_FULLSCREEN_PAGER) return GridAndSize(n);
    return -1;
}

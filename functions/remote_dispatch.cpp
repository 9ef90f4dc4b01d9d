/*
 * Carries out a function named in a command FIFO line, given its number and the text after the
 * name. The number is first sorted into a group: plain functions go to ExecFunction without the
 * text, window functions to one window, and the rest to helpers that parse the text themselves. A
 * helper that cannot use its text gives up, yet the command still counts as handled; false comes
 * back only for a number that belongs to no group. Names and values are split in place, so the
 * text must be writable.
 */
#include "functions/remote_dispatch.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/text.h"
#include "core/x_error_trap.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/update_value.h"
#include "functions/window_function.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "widgets/confirm_dialog.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"

namespace {

// The first managed window whose WM_CLASS instance or class name begins
// with the text.
Lumo* FindWindowByClass(const char* prefix) {
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next) {
        Lumo* lumo = node->item;
        if (!lumo->client) continue;
        XClassHint hint = {nullptr, nullptr};
        Status ok;
        {
            // A client can destroy its window at any moment, and the X error this raises would by
            // default end the program. The request waits for its reply, so the error arrives while
            // the trap is still in scope.
            XErrorTrap trap(gDisplay);
            ok = XGetClassHint(gDisplay, lumo->client, &hint);
        }
        if (!ok) continue;
        bool match = (hint.res_name && StartsWith(hint.res_name, prefix)) ||
                     (hint.res_class && StartsWith(hint.res_class, prefix));
        // Xlib allocated both strings; they are freed only after the comparison and before either
        // way out of this pass.
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (match) return lumo;
    }
    return nullptr;
}

void WindowFunction(uint32_t number, const char* arg) {
    // Without text the focused window is meant. Text that matches no window does nothing, rather
    // than falling back to the focused one.
    Lumo* lumo = arg ? FindWindowByClass(arg) : gFocusLumo;
    if (lumo) ExecWindowFunction(number, lumo);
}

bool ShiftHeld() { return IsEitherKeyDown(XK_Shift_L, XK_Shift_R); }

// Moves the files of the selected desktop icons into the desktop folder of
// a page. A file of the same name already there is never replaced.
void SendIconsToPage(int pageNumber) {
    const char* home = GetZorDir(ZOR_DIR_HOME);
    for (ListNode<Icon>* n = gSelectedIcons.head; n && n->item; n = n->next) {
        MenuItem* item = n->item->GetMenuItem();
        const char* old = item ? item->desktopFile : nullptr;
        // The slash required here is what makes the strrchr below certain to find one.
        if (!old || !std::strchr(old, '/')) continue;
        const char* base = std::strrchr(old, '/') + 1;
        char target[4096];
        std::snprintf(target, sizeof target, "%s/%s/%s%d/%s", home ? home : "", "Desktops",
                      "Desktop", pageNumber, base);
        // An icon already on that page would otherwise fail the rename on its own name and log an
        // error.
        if (std::strcmp(target, old) == 0) continue;
        // The kernel checks for an existing target and renames in one step. A failure is logged
        // and the remaining icons are still tried.
        if (renameat2(AT_FDCWD, old, AT_FDCWD, target, RENAME_NOREPLACE) != 0)
            LogMessage("Can't rename '%s' '%s'!", old, target);
    }
}

void PageFunction(uint32_t number, const char* arg) {
    if (!arg || DisableDesktopChange) return;
    int n = std::atoi(arg);
    if (!UsePager || !gPager || !gPaging) return;
    // Pages are counted from 1 in the text and from 0 inside: "3" gives page 2, while the icon
    // folder keeps the 3 (Desktop3). Text that is no number gives 0, so page -1, and is refused
    // below.
    int page = n - 1;
    int pages = gPaging->columns * gPaging->rows;
    if (page < 0 || page >= pages) {
        if (pages >= 2)
            ShowErrorDialog(GetZorWMMessage(44, "Pager or required page is unavailable"));
        return;
    }
    int current = gPaging->PageNumberAt(nullptr);
    switch (number) {
        case ZORWM_GOTO_PAGING:
            // Asking for the page already shown toggles the minimizing of its windows instead.
            if (page == current) {
                ExecFunction(ZORWM_TOGGLE_MINIMIZE_ALL_INSCR);
                return;
            }
            gPaging->GotoPage(page);
            gDesktop.FocusUnderPointer(false);
            return;
        case ZORWM_MOVE_TO_PAGE: {
            Lumo* lumo = gFocusLumo;
            if (!lumo || lumo == gRootLumo) return;
            if (!lumo->mapped) lumo->ShowWindow(false);
            lumo->MoveToPage(page);
            // The view follows the window when Shift is held or the window is sticky; otherwise
            // the current page stays and focus is chosen anew.
            if (ShiftHeld() || lumo->HasFlag(WF_STICKY))
                gPaging->GotoPage(page);
            else
                gDesktop.FocusUnderPointer(false);
            return;
        }
        case ZORWM_ICON_SEND_TO_PAGE:
            if (page == current) return;
            SendIconsToPage(n);
            if (ShiftHeld())
                gPaging->GotoPage(page);
            else
                gDesktop.FocusUnderPointer(false);
            return;
        default:
            return;
    }
}

void SetFocusByWindowId(const char* arg) {
    if (!arg) return;
    unsigned long id = 0;
    if (std::sscanf(arg, "%64lu", &id) != 1) return;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next)
        if (node->item->client == id) ExecWindowFunction(ZORWM_WINDOW_SET_FOCUS, node->item);
}

void UpdateValueLine(char* arg) {
    if (!arg || !*arg) return;
    // Only the first blank splits: "Name a b" sets Name to "a b", and "Name" alone sets it to
    // empty text.
    char* blank = std::strchr(arg, ' ');
    if (!blank) {
        UpdateValue(arg, "");
        return;
    }
    if (blank == arg) return;
    *blank = '\0';
    UpdateValue(arg, blank + 1);
}

void RenameIconFileLine(char* arg) {
    if (!arg || !*arg) return;
    // The old name ends at the first bar, so blanks may stand in both names; neither may be empty.
    char* bar = std::strchr(arg, '|');
    if (!bar || bar == arg || !bar[1]) return;
    *bar = '\0';
    gDesktop.RenameIconFile(arg, bar + 1);
}

// Numbers in the gaps, such as 64 or 130, go on to the later tests.
bool RunsAsExecFunction(uint32_t n) {
    return (n >= 1 && n <= 21) || (n >= 56 && n <= 63) || (n >= 65 && n <= 83) || n == 86 ||
           (n >= 95 && n <= 98) || (n >= 100 && n <= 129) || (n >= 131 && n <= 135) ||
           (n >= 162 && n <= 170) || (n >= 172 && n <= 178) || (n >= 187 && n <= 192);
}

}  // namespace

bool DispatchRemoteFunction(uint32_t number, char* arg) {
    if (number == ZORWM_NONE) return true;
    if (RunsAsExecFunction(number)) {
        ExecFunction(number);
        return true;
    }
    // These tests rely on the order of the function numbers: one added inside either range would
    // be run on a window.
    if ((number >= ZORWM_MINIMIZE && number <= ZORWM_EXPAND_DOWN) ||
        (number >= ZORWM_RAISE && number <= ZORWM_TOGGLE_STICKY)) {
        WindowFunction(number, arg);
        return true;
    }
    switch (number) {
        case ZORWM_MOVE_TO_PAGE:
        case ZORWM_GOTO_PAGING:
        case ZORWM_ICON_SEND_TO_PAGE:
            PageFunction(number, arg);
            return true;
        case ZORWM_WINDOW_SET_FOCUS:
            SetFocusByWindowId(arg);
            return true;
        case ZORWM_UPDATE_VAL:
            UpdateValueLine(arg);
            return true;
        case ZORWM_UPDATE_ICONFILENAME:
            RenameIconFileLine(arg);
            return true;
        default:
            return false;
    }
}

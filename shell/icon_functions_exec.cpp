/*
 * Routes an icon function number to the icon menu, to the desktop refresh or to the desktop's own
 * icon operations. The groups served by the menu are tested first, then the single numbers. A
 * number that matches neither gives -1.
 */
#include "shell/icon_functions_exec.h"

#include "core/function_numbers.h"
#include "shell/desktop_refresh.h"
#include "shell/menu.h"
#include "wm/desktop.h"
#include "wm/window_query.h"

int ExecIconFunction(uint32_t n) {
    if (n == ZORWM_ICON_SEND_TO_EMAIL ||
        (n >= ZORWM_ICON_ITEM_CREATE && n <= ZORWM_ICON_SEND_TO_FOLDER) ||
        (n >= ZORWM_ICON_CUT && n <= ZORWM_ICON_RENAME)) {
        // Index -1 stands for no chosen menu item; without an icon menu the number still counts as
        // handled.
        if (gIconMenu) gIconMenu->ExecFunction(static_cast<int>(n), -1);
        return 1;
    }
    switch (n) {
        case ZORWM_UPDATE_SHORTCUT:
        case ZORWM_FORCE_UPDATE_SHORTCUT:
            RefreshDesktopIcons(n == ZORWM_FORCE_UPDATE_SHORTCUT);
            return 1;
        case ZORWM_UPDATE_TRASH:
            SetRootCursor(kBusyCursor);  // busy while the trash folder is read
            gDesktop.UpdateTrashIcon();
            SetRootCursor(kArrowCursor);
            return 1;
        case ZORWM_LINEUP_ICON:
            gDesktop.LineupIcons();
            return 1;
        case ZORWM_ORDER_ICON:
            gDesktop.OrderIcons();
            return 1;
        default:
            return -1;
    }
}

#include "functions/function.h"

#include "config/folder_loaders.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/restart.h"
#include "functions/arrange_functions.h"
#include "functions/function_numbers.h"
#include "functions/keyboard_functions.h"
#include "functions/menu_function.h"
#include "functions/mouse_tray_functions.h"
#include "functions/reload_functions.h"
#include "functions/session_functions.h"
#include "functions/shell_functions.h"
#include "services/ksm_server.h"
#include "services/screen_saver.h"
#include "shell/dnd_menu.h"
#include "shell/icon_functions_exec.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/quick_launch.h"
#include "shell/start_menu.h"
#include "widgets/confirm_dialog.h"
#include "wm/function_hooks.h"
#include "wm/window_query.h"
#include "zorcore/messages.h"

int16_t gStartPanelViaDBus = 0;
GeometrySpec gSavedPagerGeometry{0, 0, 0, 0, -2, -2, 15};
bool gPagerOnTop = false;

namespace {

const char kUserSessionName[] = "saved by user";

// Without the built-in session manager: say so, and offer its settings.
void NoSessionManager() {
    int answer =
        AskConfirmDialog(GetZorWMMessage(148, "No session manager enabled"),
                         GetZorWMMessage(99, "Settings..."), GetZorWMMessage(137, "Close"), 0, 0);
    if (answer != 0) return;
    pid_t pid = ExecCommand("zor-admin-session", nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}

void SaveSession() {
    if (!gKSMServer) {
        NoSessionManager();
        return;
    }
    gKSMServer->SaveCurrentSession(kUserSessionName);
}

void RestoreSession() {
    if (!gKSMServer) {
        NoSessionManager();
        return;
    }
    SetRootCursor(kBusyCursor);
    gKSMServer->RestoreSession(kUserSessionName);
    ClearBusyState();
}

// Numbers that need a window, a menu or an argument: performed by the
// window executor, the menus, the icon menu or the FIFO interpreter.
bool NeedsTarget(uint32_t n) {
    return n == 30 || n == 31 || (n >= 39 && n <= 55) || n == 64 || n == 84 || n == 85 ||
           (n >= 87 && n <= 94) || n == 99 || n == 136 || n == 137 || n == 139 || n == 140 ||
           n == 153 || n == 171 || n == 179 || (n >= 184 && n <= 186);
}

// While the screen is locked: the functions that end the session, show a
// dialog, a menu, the switcher, the taskbar or the pager, or change the page
// behind the locker. A restart runs: the new process locks again.
bool RefusedWhileLocked(uint32_t n) {
    return (n >= ZORWM_EXIT && n <= ZORWM_POSTPONE) ||
           (n >= ZORWM_CHANGE_USER && n <= ZORWM_CHANGE_USER_IN_REMOTE) ||
           (n >= ZORWM_SWITCH_TASK && n <= ZORWM_CHANGE_WIN_BACK_INSCR) ||
           (n >= ZORWM_POPUP_START_MENU && n <= ZORWM_POPDOWN_MENU) ||
           (n >= ZORWM_LEFT_PAGING && n <= ZORWM_GOTO_PAGING) || n == ZORWM_MOVE_TO_PAGE ||
           (n >= ZORWM_TOGGLE_TASKBAR && n <= ZORWM_TOGGLE_FULLSCREEN_PAGER);
}

}  // namespace

namespace {
// The window code runs functions through its hook.
[[maybe_unused]] const bool kRunFunctionHookSet = (gRunFunctionHook = ExecFunction, true);
// The locker performs the power function queued for after the lock.
[[maybe_unused]] const bool kAfterLockHookSet =
    (gAfterLockFunctionHook = ExecAfterLockFunction, true);
}  // namespace

int ExecFunction(uint32_t number) {
    if (number <= kMaxFunctionNumber && RefusedWhileLocked(number) && IsScreenLocked()) {
        LogMessage("function %u refused: the screen is locked", number);
        return 1;
    }
    if (number != ZORWM_POPUP_START_MENU) {
        HideAllMenus(false, false);
        HideAllTooltips();
    }
    if (number > kMaxFunctionNumber) return 0;
    if (NeedsTarget(number)) return 0;

    switch (number) {
        case ZORWM_NONE:
            return 1;
        case ZORWM_RESTART:
            RestartWm(false, 0, true);
        case ZORWM_EXIT:
        case ZORWM_LOGOUT:
        case ZORWM_REBOOT:
        case ZORWM_SHUTDOWN:
            EndSession(number);
            return 1;
        case ZORWM_SAVE_SESSION:
            SaveSession();
            return 1;
        case ZORWM_RESTORE_SESSION:
            RestoreSession();
            return 1;
        case ZORWM_POSTPONE:
            Postpone();
            return 1;
        case ZORWM_LOCK:
            LockScreen();
            return 1;
        case ZORWM_STANDBY:
        case ZORWM_SUSPEND:
        case ZORWM_HIBERNATE:
            SleepAfterLock(static_cast<int32_t>(number));
            return 1;
        case ZORWM_DPMS_ON:
            DpmsOn();
            return 1;
        case ZORWM_DPMS_OFF:
            DpmsOff();
            return 1;
        case ZORWM_DPMS_TOGGLE:
            DpmsToggle();
            return 1;
        case ZORWM_CHANGE_USER:
        case ZORWM_CHANGE_USER_IN_WIN:
        case ZORWM_CHANGE_USER_IN_CONSOLE:
        case ZORWM_CHANGE_USER_IN_REMOTE:
            ChangeUser(number);
            return 1;
        case ZORWM_SCREENSAVER_SUSPEND:
        case ZORWM_SCREENSAVER_RESUME:
            if (gScreenSaver) gScreenSaver->SetSuspended(number == ZORWM_SCREENSAVER_SUSPEND);
            return 1;
        // The start-menu folders read again and the menu built anew.
        case ZORWM_UPDATE_STARTMENU:
            RenewStartMenu();
            return 1;
        case ZORWM_POPUP_DESKTOP_MENU:
            return PopupDesktopMenu();
        case ZORWM_POPDOWN_ALL_MENU:
            HideAllMenus(true, false);
            return 1;
        case ZORWM_UPDATE_TOOLBAR:
            return UpdateToolbar();
        // The drop actions go to an open drop-action menu.
        case ZORWM_DND_COPY:
        case ZORWM_DND_MOVE:
        case ZORWM_DND_LINK:
        case ZORWM_DND_CANCEL:
            if (gDndMenu) gDndMenu->ExecFunction(static_cast<int>(number), -1);
            return 1;
        default:
            if (int handled = ExecFocusFunction(number); handled >= 0) return handled;
            if (int handled = ExecArrangeFunction(number); handled >= 0) return handled;
            if (int handled = ExecReloadFunction(number); handled >= 0) return handled;
            if (int handled = ExecKeyboardFunction(number); handled >= 0) return handled;
            if (int handled = ExecIconFunction(number); handled >= 0) return handled;
            if (int handled = ExecShellFunction(number); handled >= 0) return handled;
            if (int handled = ExecMouseTrayFunction(number); handled >= 0) return handled;
            // Window, focus, arrangement, shell, icon, keyboard, reload, drop,
            // cursor and tray functions are performed by their own executors.
            return 0;
    }
}

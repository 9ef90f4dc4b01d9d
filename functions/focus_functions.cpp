// Window functions on the focused window, the window switcher and focus
// rotation.
#include "config/variables.h"
#include "functions/arrange_functions.h"
#include "functions/function_numbers.h"
#include "functions/shortcut_keys.h"
#include "functions/window_function.h"
#include "shell/switcher.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

// Ranges of window functions go to the focused window, and the switch handles the switcher and
// focus rotation.
int ExecFocusFunction(uint32_t n) {
    if ((n >= ZORWM_MINIMIZE && n <= ZORWM_EXPAND_DOWN) ||
        (n >= ZORWM_RAISE && n <= ZORWM_TOGGLE_STICKY)) {
        // Without a focused window nothing runs, yet the number counts as handled, so ExecFunction
        // does not offer it to the next executor.
        if (gFocusLumo) ExecWindowFunction(n, gFocusLumo);
        return 1;
    }
    switch (n) {
        case ZORWM_SWITCH_TASK:
        case ZORWM_SWITCH_TASK_BACK: {
            // The key that ran it, once: a later run from the FIFO has none.
            const uint32_t key = gSwitcherKeycode, state = gSwitcherKeyState;
            // Cleared before the switcher runs; the copies carry the key into the call.
            gSwitcherKeycode = gSwitcherKeyState = 0;
            RunSwitcherFunction(n == ZORWM_SWITCH_TASK, key, state, false);
            return 1;
        }
        case ZORWM_SWITCHER_TOGGLE:
            RunSwitcherFunction(true, 0, 0, true);
            return 1;
        case ZORWM_CHANGE_WIN:
        case ZORWM_CHANGE_WIN_BACK:
            // The comparison gives the direction: true for ZORWM_CHANGE_WIN, false for its BACK
            // twin.
            gFocusMgr.RotateFocus(n == ZORWM_CHANGE_WIN);
            return 1;
        case ZORWM_CHANGE_WIN_INSCR:
        case ZORWM_CHANGE_WIN_BACK_INSCR:
            gFocusMgr.RotateFocusInScreen(n == ZORWM_CHANGE_WIN_INSCR);
            return 1;
        case ZORWM_DESKTOP_FOCUS:
            if (gRootLumo) gRootLumo->SetFocus(true);
            return 1;
        default:
            // ExecFunction stops at the first result of 0 or more, so only a negative one lets it
            // go on to ExecArrangeFunction.
            return -1;
    }
}

// The shell's functions: paging by direction, the taskbar's edge,
// visibility, auto-hide, stacking and fixing; the pager's are in
// pager_functions.cpp, the start menu's in start_menu_functions.cpp.
#include "functions/shell_functions.h"

#include "config/variables.h"
#include "functions/function_numbers.h"
#include "functions/pager_functions.h"
#include "functions/start_menu_functions.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/taskbar.h"

namespace {

// Also false while the taskbar is switched off, so this test cannot be used for switching it on.
bool TaskbarChangeAllowed() { return UseTaskbar && !DisableDesktopChange; }

// The pager is moved again after auto-hide changes; without a pager in use nothing happens.
void MovePagerWithBar() {
    if (UsePager && gPager) gPager->Move();
}

// Answers 1 also for a refused request, and -1 only for a number without a case. The toggles call
// this function once more with the matching on or off number, whose case makes its own checks.
int TaskbarFunction(uint32_t n) {
    switch (n) {
        case ZORWM_BOTTOM:
        case ZORWM_TOP:
        case ZORWM_LEFT:
        case ZORWM_RIGHT:
            // The edge is the distance from ZORWM_BOTTOM, which itself gives 0, so the four
            // function numbers must keep the order of SetPosition's edges.
            if (TaskbarChangeAllowed() && gTaskbar)
                gTaskbar->SetPosition(static_cast<int>(n - ZORWM_BOTTOM), false, true);
            return 1;
        case ZORWM_TOGGLE_TASKBAR:
            return TaskbarFunction(UseTaskbar ? ZORWM_DISABLE_TASKBAR : ZORWM_ENABLE_TASKBAR);
        case ZORWM_ENABLE_TASKBAR:
            // TaskbarChangeAllowed would refuse whenever the bar is off, so only
            // DisableDesktopChange is asked here.
            if (DisableDesktopChange) return 1;
            if (UseTaskbar) {
                if (gTaskbar) gTaskbar->Map();
                return 1;
            }
            // Set before the bar is built, and taken back if RecreateTaskbar leaves none, so the
            // setting does not claim a bar that is not there.
            UseTaskbar = true;
            if (!gTaskbar) {
                RecreateTaskbar();
                if (!gTaskbar) UseTaskbar = false;
            } else {
                gTaskbar->Map();
            }
            return 1;
        case ZORWM_DISABLE_TASKBAR:
            if (TaskbarChangeAllowed()) {
                // The object is only unmapped and kept; ZORWM_ENABLE_TASKBAR maps the same one
                // again.
                if (gTaskbar) gTaskbar->Unmap();
                UseTaskbar = false;
            }
            return 1;
        // Showing and hiding act on the bar's present state alone and leave the TaskbarAutoHide
        // setting as it is. They do nothing when auto-hide is off.
        case ZORWM_SHOW_TASKBAR:
            if (TaskbarChangeAllowed() && TaskbarAutoHide && gTaskbar && gTaskbar->hidden)
                gTaskbar->Show();
            return 1;
        case ZORWM_HIDE_TASKBAR:
            if (TaskbarChangeAllowed() && TaskbarAutoHide && gTaskbar && !gTaskbar->hidden)
                gTaskbar->Hide();
            return 1;
        case ZORWM_TOGGLE_AUTOHIDE:
            if (!TaskbarChangeAllowed()) return 1;
            return TaskbarFunction(TaskbarAutoHide ? ZORWM_DISABLE_AUTOHIDE
                                                   : ZORWM_ENABLE_AUTOHIDE);
        case ZORWM_ENABLE_AUTOHIDE:
            if (!TaskbarChangeAllowed() || TaskbarAutoHide) return 1;
            TaskbarAutoHide = true;
            if (gTaskbar) gTaskbar->Hide();
            MovePagerWithBar();
            return 1;
        case ZORWM_DISABLE_AUTOHIDE:
            if (!TaskbarChangeAllowed() || !TaskbarAutoHide) return 1;
            TaskbarAutoHide = false;
            // The setting is cleared before the bar comes out, and the pager is moved last, when
            // the bar's new state is known.
            if (gTaskbar && gTaskbar->hidden) gTaskbar->Show();
            MovePagerWithBar();
            return 1;
        case ZORWM_TOGGLE_ONTOP_TASKBAR:
            if (!TaskbarChangeAllowed()) return 1;
            return TaskbarFunction(OnTopTaskbar ? ZORWM_DISABLE_ONTOP_TASKBAR
                                                : ZORWM_ENABLE_ONTOP_TASKBAR);
        case ZORWM_ENABLE_ONTOP_TASKBAR:
            // A request for the state already held returns before the bar is restacked.
            if (!TaskbarChangeAllowed() || OnTopTaskbar) return 1;
            OnTopTaskbar = true;
            if (gTaskbar) gTaskbar->Raise();
            return 1;
        case ZORWM_DISABLE_ONTOP_TASKBAR:
            if (!TaskbarChangeAllowed() || !OnTopTaskbar) return 1;
            OnTopTaskbar = false;
            if (gTaskbar) gTaskbar->Lower();
            return 1;
        case ZORWM_FIX_TASKBAR:
        case ZORWM_UNFIX_TASKBAR:
        case ZORWM_TOGGLE_FIX_TASKBAR: {
            // These three ignore DisableDesktopChange.
            if (!UseTaskbar) return 1;
            bool fixed = n == ZORWM_FIX_TASKBAR     ? true
                         : n == ZORWM_UNFIX_TASKBAR ? false
                                                    : !FixedTaskbar;
            // Asking for the state already held changes nothing; a toggle gets past this test.
            if (n != ZORWM_TOGGLE_FIX_TASKBAR && fixed == FixedTaskbar) return 1;
            FixedTaskbar = fixed;
            // Fixed: the normal arrow; else the handle that moves the bar.
            if (gTaskbar) gTaskbar->UpdateFrameCursor(true);
            return 1;
        }
        default:
            return -1;
    }
}

}  // namespace

int ExecShellFunction(uint32_t n) {
    switch (n) {
        case ZORWM_POPUP_START_MENU:
        case ZORWM_TOGGLE_START_MENU:
            return ExecStartMenuFunction(n);
        case ZORWM_LEFT_PAGING:
        case ZORWM_RIGHT_PAGING:
        case ZORWM_UP_PAGING:
        case ZORWM_DOWN_PAGING:
            // The direction is the distance from ZORWM_LEFT_PAGING, so left is 0 and down is the
            // last of the four. A refused paging still counts as handled.
            if (UsePager && gPager && !DisableDesktopChange && gPaging)
                gPaging->PageByDirection(static_cast<int>(n - ZORWM_LEFT_PAGING));
            return 1;
        default:
            break;
    }
    // The range depends on the taskbar's numbers being consecutive. A number inside it without a
    // case answers -1 and is not offered to the pager's functions.
    if (n >= ZORWM_BOTTOM && n <= ZORWM_TOGGLE_FIX_TASKBAR) return TaskbarFunction(n);
    return ExecPagerFunction(n);
}

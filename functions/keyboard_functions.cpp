/*
 * Carries out the layout and NumLock numbers on the shared gKeyboardLayout. The layout cases pass
 * through one helper, which ignores a missing or already current group and refreshes the taskbar
 * indicator only after a real change.
 */
#include "functions/keyboard_functions.h"

#include "config/variables.h"
#include "functions/function_numbers.h"
#include "services/keyboard_layout.h"
#include "shell/taskbar.h"

namespace {

// Makes the group current when it exists and is not current yet.
void ChooseGroup(KeyboardLayout* kl, uint32_t group) {
    // Compared in 64 bits: a baseLayout of -1 arrives here as 4294967295 and is refused like any
    // group past the end.
    if (static_cast<int64_t>(group) >= kl->GroupCount() || kl->currentGroup == group) return;
    const uint32_t before = kl->currentGroup;
    kl->SetGroup(group);
    // In XKB mode the server's state event updates the indicator.
    if (kl->currentGroup != before && !kl->UsesXkb() && UseTaskbar && gTaskbar)
        gTaskbar->UpdateKbIndicator();
}

}  // namespace

int ExecKeyboardFunction(uint32_t number) {
    if (number < ZORWM_BASE_KB || number > ZORWM_NUMLOCK_TOGGLE) return -1;
    KeyboardLayout* kl = gKeyboardLayout;
    if (!kl) return 1;
    switch (number) {
        case ZORWM_BASE_KB:
            ChooseGroup(kl, static_cast<uint32_t>(kl->baseLayout));
            break;
        case ZORWM_ALT_KB:
        case ZORWM_ALT2_KB:
        case ZORWM_ALT3_KB:
            ChooseGroup(kl, number - ZORWM_BASE_KB);
            break;
        case ZORWM_TOGGLE_KB: {
            const uint32_t next = kl->currentGroup + 1;
            // Wraps at the end: with 3 groups and group 2 current, next is 3, so group 0 is
            // chosen.
            ChooseGroup(kl, static_cast<int64_t>(next) < kl->GroupCount() ? next : 0);
            break;
        }
        case ZORWM_NUMLOCK_ON:
        case ZORWM_NUMLOCK_OFF:
            SetNumLock(kl->xkb, number == ZORWM_NUMLOCK_ON);
            break;
        case ZORWM_NUMLOCK_TOGGLE:
            ToggleNumLock(kl->xkb);
            break;
    }
    return 1;
}

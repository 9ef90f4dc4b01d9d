// The keyboard-layout and NumLock functions (ZORWM_BASE_KB ... ZORWM_NUMLOCK_TOGGLE).
#pragma once
#include <cstdint>

// 1 when the number is one of them (handled, also without the switcher),
// -1 for other numbers.
int ExecKeyboardFunction(uint32_t number);

// Functions of the executor that act on windows without being given one:
// the focused window's functions, the switcher, focus rotation and the
// arrangement of many windows.
#pragma once
#include <cstdint>

// 1 when handled, -1 when the number is none of these.
int ExecFocusFunction(uint32_t number);
int ExecArrangeFunction(uint32_t number);

// The mouse-operations switch and the tray's expand and shrink functions.
#pragma once
#include <cstdint>

// The function's answer, or -1 for a number that is none of these.
int ExecMouseTrayFunction(uint32_t number);

// The tray's column and row limits (0: no limit). Nothing sets them yet,
// so expanding and shrinking the tray does nothing.
extern int gTrayColumnLimit;
extern int gTrayRowLimit;

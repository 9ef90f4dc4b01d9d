// The start menu's functions: showing the built-in start menu or the start
// panel, and the choice between the two.
#pragma once
#include <cstdint>

// 1 when handled, -1 when the number is not one of them.
int ExecStartMenuFunction(uint32_t number);

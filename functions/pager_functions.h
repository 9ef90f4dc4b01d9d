// The pager's functions (visibility, stacking, grid and size).
#pragma once
#include <cstdint>

// 1 when handled (refusals included), -1 when the number is not the
// pager's.
int ExecPagerFunction(uint32_t number);

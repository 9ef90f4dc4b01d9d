// The executor of the shell's functions: the start menu or start panel,
// paging by direction, the taskbar's edge, visibility, auto-hide, stacking
// and fixing, and the pager's visibility, stacking, grid and size.
#pragma once
#include <cstdint>

// 1 when the function was handled (refusals included), -1 when the number
// is not one of these.
int ExecShellFunction(uint32_t number);

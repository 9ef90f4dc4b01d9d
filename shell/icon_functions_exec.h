// The desktop-icon group of the function executor: the icon functions go
// to the icon menu; the desktop refresh, the trash picture, line-up and
// order of the icons.
#pragma once
#include <cstdint>

// 1 when the number was handled, -1 when it is not one of this group.
int ExecIconFunction(uint32_t number);

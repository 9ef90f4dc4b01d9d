// Runs a function on one managed window.
#pragma once
#include <cstdint>

class Lumo;

// 1 when handled, 0 for a null window; numbers that are not window functions
// go to ExecFunction.
int ExecWindowFunction(uint32_t number, Lumo* lumo);

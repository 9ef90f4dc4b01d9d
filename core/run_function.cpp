/*
 * Holds the three hook pointers, null until they are installed.
 */
#include "core/run_function.h"

int (*gRunFunctionHook)(uint32_t number) = nullptr;
int (*gRunWindowFunctionHook)(uint32_t number, Lumo* lumo) = nullptr;
int (*gApplyValueHook)(const char* key, const char* value) = nullptr;

// The numbered functions and the run-time setter belong to the functions
// layer, which installs these hooks at start; the layers below run a
// function (a window's close, a rebuild of the start menu) or change a
// setting through them. Without the hooks nothing runs.
#pragma once
#include <cstdint>

class Lumo;

extern int (*gRunFunctionHook)(uint32_t number);
extern int (*gRunWindowFunctionHook)(uint32_t number, Lumo* lumo);
// The run-time setter: a setting's new value text by its key.
extern int (*gApplyValueHook)(const char* key, const char* value);

inline int RunFunction(uint32_t number) { return gRunFunctionHook ? gRunFunctionHook(number) : 0; }
inline int RunWindowFunction(uint32_t number, Lumo* lumo) {
    return gRunWindowFunctionHook ? gRunWindowFunctionHook(number, lumo) : 0;
}
inline int ApplyValue(const char* key, const char* value) {
    return gApplyValueHook ? gApplyValueHook(key, value) : 0;
}

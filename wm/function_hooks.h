// The window-manager functions and the shortcut keys belong to the layer
// above the window code, which installs these hooks; the window code runs a
// function (a window's close, the taskbar's on-top switch, a keyboard
// layout) and grabs the keys on a window through them. Without the hooks
// nothing runs.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class Lumo;

extern int (*gRunFunctionHook)(uint32_t number);
extern int (*gRunWindowFunctionHook)(uint32_t number, Lumo* lumo);
// grab false: the keys are released.
extern void (*gShortcutKeysHook)(Window w, bool grab);

inline int RunFunction(uint32_t number) { return gRunFunctionHook ? gRunFunctionHook(number) : 0; }
inline int RunWindowFunction(uint32_t number, Lumo* lumo) {
    return gRunWindowFunctionHook ? gRunWindowFunctionHook(number, lumo) : 0;
}
inline void GrabShortcutKeys(Window w, bool grab) {
    if (gShortcutKeysHook) gShortcutKeysHook(w, grab);
}

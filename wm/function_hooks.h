// The window-manager functions, the shortcut keys and the client messages
// of the drag-and-drop peer and the tray belong to the layers above the
// window code, which install these hooks; the window code runs a function
// (a window's close, the taskbar's on-top switch, a keyboard layout), grabs
// the keys on a window and passes those messages on through them. Without
// the hooks nothing runs.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class Lumo;

extern int (*gRunFunctionHook)(uint32_t number);
extern int (*gRunWindowFunctionHook)(uint32_t number, Lumo* lumo);
// grab false: the keys are released.
extern void (*gShortcutKeysHook)(Window w, bool grab);
// True when the drag-and-drop peer served the message.
extern bool (*gDropMessageHook)(XClientMessageEvent* ev);
extern void (*gTrayMessageHook)(const XClientMessageEvent* ev);

inline int RunFunction(uint32_t number) { return gRunFunctionHook ? gRunFunctionHook(number) : 0; }
inline int RunWindowFunction(uint32_t number, Lumo* lumo) {
    return gRunWindowFunctionHook ? gRunWindowFunctionHook(number, lumo) : 0;
}
inline void GrabShortcutKeys(Window w, bool grab) {
    if (gShortcutKeysHook) gShortcutKeysHook(w, grab);
}
inline bool HandleDropMessage(XClientMessageEvent* ev) {
    return gDropMessageHook && gDropMessageHook(ev);
}

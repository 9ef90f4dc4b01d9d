// The shortcut keys and the client messages of the drag-and-drop peer and
// the tray belong to the layers above the window code, which install these
// hooks; the window code grabs the keys on a window and passes those
// messages on through them (it runs functions through core/run_function.h).
// Without the hooks nothing runs.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "core/run_function.h"

class Lumo;

// grab false: the keys are released.
extern void (*gShortcutKeysHook)(Window w, bool grab);
// True when the drag-and-drop peer served the message.
extern bool (*gDropMessageHook)(XClientMessageEvent* ev);
extern void (*gTrayMessageHook)(const XClientMessageEvent* ev);
// A window found at start that an indicator waits for: the indicator docks
// it in the tray; true when one did.
extern bool (*gAdoptIndicatorHook)(Window w, const char* title, const XClassHint* hint, int pid);

inline void GrabShortcutKeys(Window w, bool grab) {
    if (gShortcutKeysHook) gShortcutKeysHook(w, grab);
}
inline bool HandleDropMessage(XClientMessageEvent* ev) {
    return gDropMessageHook && gDropMessageHook(ev);
}

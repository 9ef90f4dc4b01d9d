// Minimise, maximise and restore. Windows are not framed yet: only the state
// word changes.
#include "wm/lumo.h"

bool Lumo::RestoreWindow(bool, bool, bool) {
    state &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    return true;
}

bool Lumo::MinimizeWindow(bool, bool, bool) {
    if (HasStrut()) return false;
    state |= WS_MINIMIZED;
    return true;
}

bool Lumo::MaximizeWindow(bool, bool, bool) {
    if (HasStrut()) return false;
    state |= WS_MAXIMIZED;
    return true;
}

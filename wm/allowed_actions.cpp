/*
 * Tells other programs which window actions are available, by writing a list of atoms to a
 * property of the client window. SetAllowedActions picks the control menu, asks it about each
 * function through AllowedActionAtoms, and replaces the old list.
 */
#include "wm/allowed_actions.h"

#include <X11/Xatom.h>

#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/control_menu.h"
#include "wm/lumo.h"

int AllowedActionAtoms(const std::function<bool(int function)>& enabled, long* out) {
    int n = 0;
    if (enabled(ZORWM_MINIMIZE)) out[n++] = static_cast<long>(XA_NET_WM_ACTION_MINIMIZE);
    if (enabled(ZORWM_MAXIMIZE)) {
        out[n++] = static_cast<long>(XA_NET_WM_ACTION_MAXIMIZE_VERT);
        out[n++] = static_cast<long>(XA_NET_WM_ACTION_MAXIMIZE_HORZ);
    }
    if (enabled(ZORWM_MOVE)) out[n++] = static_cast<long>(XA_NET_WM_ACTION_MOVE);
    if (enabled(ZORWM_RESIZE)) out[n++] = static_cast<long>(XA_NET_WM_ACTION_RESIZE);
    // One atom stands for both functions, so it is listed once if either is allowed.
    if (enabled(ZORWM_CLOSE) || enabled(ZORWM_KILL))
        out[n++] = static_cast<long>(XA_NET_WM_ACTION_CLOSE);
    if (enabled(ZORWM_TOGGLE_STICKY)) out[n++] = static_cast<long>(XA_NET_WM_ACTION_STICK);
    return n;
}

void SetAllowedActions(Lumo* lumo) {
    if (!lumo || !gDisplay || !lumo->client || lumo->client == gRoot || lumo->IsClientLost())
        return;
    Menu* menu = lumo->ctrlMenu ? lumo->ctrlMenu : SharedControlMenu();
    // Set before the menu is asked, since a shared menu serves more than one window.
    SetControlMenuOwner(menu, lumo);
    // At most seven are filled, as maximise adds two atoms.
    long atoms[8];
    int n =
        AllowedActionAtoms([menu](int f) { return !menu || ControlMenuAllows(menu, f); }, atoms);
    // The client belongs to another program and may be destroyed before the request arrives.
    XErrorTrap trap;
    XChangeProperty(gDisplay, lumo->client, XA_NET_WM_ALLOWED_ACTIONS, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms), n);
}

void UpdateAllowedActions(Lumo* lumo) {
    if (!lumo || !lumo->HasFlag(WF_CTRLBTN) || !lumo->ctrlMenu) return;
    SetAllowedActions(lumo);
}

// _NET_WM_ALLOWED_ACTIONS: what the control menu allows for a window.
#pragma once
#include <X11/Xlib.h>

#include <functional>

class Lumo;

// The action atoms, in the announced order, for the functions that
// enabled() allows; out has room for 7. Their count.
int AllowedActionAtoms(const std::function<bool(int function)>& enabled, long* out);
// Writes the list for the window (the control menu decides; without one
// every action is allowed).
void SetAllowedActions(Lumo* lumo);
// The same, only for a window with a control button and a control menu.
void UpdateAllowedActions(Lumo* lumo);

// Managing client windows: the entry points that the adoption at start-up
// and the life-cycle handlers call.
#pragma once
#include <X11/Xlib.h>

class Lumo;

// Builds the record and frame of a client window (adopted: found at
// start-up). Null when the window is not managed.
Lumo* NewManagedLumo(Window w, bool adopted, int pid);

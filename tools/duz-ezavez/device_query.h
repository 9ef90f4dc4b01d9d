// The three input-device queries that duz-ezavez answers itself over XInput 2.
#pragma once
#include <X11/Xlib.h>

// Lists the devices of the kinds in `mask` ("%d\t%s\n" per device: id and
// name) on standard output. `all` false prints only the first device, with
// the whole name text as the platform gave it. Answers the exit code: 0
// when a device was printed, 4 when none was found.
int PrintInputDevices(Display* dpy, unsigned mask, bool all);

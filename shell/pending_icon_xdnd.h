// Least form of the drop-target look-up of drag and drop between programs,
// until it is built: no window is an XDND target, so icons dragged onto
// another program stay where they were.
#pragma once
#include <X11/Xlib.h>

// The XDND version the window (or its proxy) speaks, 0 when none.
long FindXdndTarget(Window w);

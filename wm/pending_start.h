// Least form of the start-up notification sender until the client-message
// code lands.
#pragma once
#include <X11/Xlib.h>

// Sends text (with its NUL) to the root window in 20-byte ClientMessage
// pieces from a new 1x1 window: the first of type first, the rest of type
// next. Returns the window used (already destroyed).
Window BroadcastStartupInfo(Atom first, Atom next, const char* text);

// What the XSETTINGS and clipboard managers share: their 1 x 1 window, the
// server time stamp for taking a selection, and the MANAGER announcement.
#pragma once
#include <X11/Xlib.h>

// A 1 x 1 window at (-1, -1) on the screen's root, border 0, white, with
// PropertyChangeMask selected.
Window CreateSelectionWindow(Display* dpy, int screen);
// A server time stamp: a one-byte change of "_TIMESTAMP_PROP" on the window
// (which selects PropertyChangeMask) and the time of its PropertyNotify.
Time GetServerTimestamp(Display* dpy, Window window);
// Takes the selection for the window; true when the owner read back is it.
bool TakeSelection(Display* dpy, Atom selection, Window window, Time time);
// Tells the clients of the screen's root that a manager took the selection.
void AnnounceManager(Display* dpy, int screen, Atom selection, Window window, Time time);

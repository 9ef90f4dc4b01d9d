// Client messages of EWMH clients and pagers, the system-tray protocol and
// start-up notification.
#pragma once
#include <X11/Xlib.h>

class Lumo;

// Cursor index of a move or resize a client started; -1 when none runs.
extern int gMoveResizeCursor;

// Every client message except WM_CHANGE_STATE to iconic: lumo is the record
// of the event's window, or null.
void HandleClientMessage(Lumo* lumo, XClientMessageEvent* ev);
// The requests that concern one managed window.
void HandleWindowClientMessage(Lumo* lumo, Atom type, const long* data);

// Side code (1 top, 2 bottom, 4 left, 8 right) and cursor index of a
// _NET_WM_MOVERESIZE direction; false for a direction outside 0 to 11.
bool MoveResizeDirection(long direction, int* side, int* cursor);
// A tray may dock the window: not 0, not the root, none of dar-od's own
// windows and no part of a managed frame.
bool MayDockTrayWindow(Window w);

// The stepwise map and unmap effects of dialogs, menus, the pager and the
// switcher.
#pragma once
#include <X11/Xlib.h>

// Grows the window to r (showing) or shrinks it from r (hiding) in n steps
// of 10 ms: effect 1 in height, 2 in width, 3 in height about the middle,
// 4 in width about the middle, 5 both about the centre, 6 from or to the
// pointer. Effects above 6 put the window at r at once; effect, window or
// n of 0 (or n below 0) do nothing.
void AnimateWindowMap(Window w, const XRectangle& r, bool showing, int effect, int n);

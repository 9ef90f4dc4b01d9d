// The event wait of the pager's and the miniatures' drag loops.
#pragma once
#include <X11/Xlib.h>

// Takes the next event of the mask, waiting on the X connection and the
// signal pipe; false when a termination signal came, which ends the loop
// (the main loop then ends the session).
bool NextPagerLoopEvent(XEvent* ev, long mask);

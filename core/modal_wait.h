// The one wait of every modal loop (drags, move and resize, the switcher,
// dialogs, pager drags): it watches the X connection, the signal pipe, a
// timer queue and a deadline, and tells the loop to end at a termination
// request so that the main loop can end the session in order.
#pragma once
#include <X11/Xlib.h>

class Timer;

// Flushes the output, then waits until new X events come, the first
// callback of `timers` is due (none: nullptr), `maxMs` milliseconds have
// passed (negative: no limit) or a signal came. Runs no callback. False at
// a termination request: the loop ends its work and returns. Other signals
// are left recorded for the main loop.
bool WaitForModalInput(Timer* timers = nullptr, long maxMs = -1);
// The same wait with the X events left queued for the loop that comes after
// (an effect played before a dialog's loop runs): only the timers, the
// deadline and the signals end it.
bool WaitForModalTime(Timer* timers = nullptr, long maxMs = -1);

// The next event of the mask (of one window when `window` is set), waiting
// through WaitForModalInput; false at a termination request.
bool NextModalEvent(long mask, XEvent* ev, Window window = 0);

// Whether a termination request came, which ends every modal loop.
bool ModalLoopMustEnd();

// Milliseconds of the monotonic clock, for a loop's deadlines.
long ModalClockMs();

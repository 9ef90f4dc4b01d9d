// Looks into Xlib's event queue without touching the connection. The Xlib
// calls that take a matching event read and flush the connection whenever
// the queue holds none; these only see what is queued already.
#pragma once
#include <X11/Xlib.h>

using QueuedEventPredicate = Bool (*)(Display*, XEvent*, XPointer);

// Takes the first queued event the predicate accepts into *out; false
// (nothing read, nothing sent) when no queued event matches.
bool TakeQueuedEvent(Display* d, QueuedEventPredicate pred, XPointer arg, XEvent* out);
// The same for an event of the type on the window.
bool TakeQueuedTypedWindowEvent(Display* d, Window w, int type, XEvent* out);

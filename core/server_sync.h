// Work that waits for the X server to catch up, without a round trip that
// holds the loop: a property change on a window of our own comes back as a
// PropertyNotify once the server has handled every request sent before it.
// Meanwhile the server serves the other clients (a pager reads the page
// just announced before the next batch of moves reaches it).
#pragma once
#include <X11/Xlib.h>

#include <functional>

// Runs `then` from the main loop once the server has handled what was sent
// so far; at once when there is no display.
void AfterServerCatchesUp(std::function<void()> then);

// Takes the marker's PropertyNotify and runs the oldest waiting work; false
// for any other event.
bool TakeServerSyncEvent(const XPropertyEvent* ev);

// Runs the work whose marker event has come, for the modal loops, which
// leave the other events to the main loop.
void RunCaughtUpWork();

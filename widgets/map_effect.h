// The stepwise map and unmap effects of dialogs, menus, the pager and the
// switcher, stepped from a timer queue so that the loop running it goes on
// serving clients and input meanwhile.
#pragma once
#include <X11/Xlib.h>

#include <functional>

class Timer;

// What follows an effect (the unmap after a hiding one).
using MapEffectEnd = std::function<void()>;

// Grows the window to r (showing) or shrinks it from r (hiding) in n steps
// of 10 ms: effect 1 in height, 2 in width, 3 in height about the middle,
// 4 in width about the middle, 5 both about the centre, 6 from or to the
// pointer. The first step shows at once, the others follow from `queue`
// (gTimer when null); `atEnd` runs one step after the last. Effects above
// 6 put the window at r at once; effect, window or n of 0 (or n below 0)
// do nothing; in both cases `atEnd` runs at once. A window's running
// effect is finished first.
void AnimateWindowMap(Window w, const XRectangle& r, bool showing, int effect, int n,
                      MapEffectEnd atEnd = {}, Timer* queue = nullptr);

// Ends the window's running effect: `finish` shows its last step and runs
// its end action, otherwise both are dropped. False when none runs.
bool EndWindowMapEffect(Window w, bool finish);

bool WindowMapEffectRuns(Window w);

// The effect played to its end before returning, for the modal dialogs
// whose loop follows; a termination request ends it at its last step.
void PlayWindowMapEffect(Window w, const XRectangle& r, bool showing, int effect, int n);

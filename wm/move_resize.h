// The modal loops of the interactive move and resize (Lumo::MoveWindow and
// Lumo::ResizeWindow) and what their callers share with them.
#pragma once
#include <X11/Xlib.h>

class Lumo;

// The arrow-key step of both loops, in pixels.
constexpr int kMoveResizeKeyStep = 13;

// The gCursors index for resize directions (a fleur for none).
int ResizeDirectionCursor(int directions);

// The event predicate of the opaque resize loop: key presses, buttons,
// motion, exposure and the SHAPE extension's event.
Bool IsMoveResizeEvent(Display* display, XEvent* event, XPointer arg);

// The newest pointer motion the main loop took from the queue before it
// started a drag from the press point: the loop starts with it, so that a
// quick move made before the loop ran is not lost. Set only around that
// call; null otherwise.
extern XEvent* gDragStartMotion;

// The window whose move or resize loop runs, null when none runs. While a
// loop runs no other one starts.
Lumo* MoveResizeLoopWindow();

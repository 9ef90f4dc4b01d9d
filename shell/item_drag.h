// The drag of one shell item that stands for a file (a folder-menu item, a
// task button, a quick-launch button): its image follows the pointer, its
// file is offered to other programs through XDND with the action copy, and
// the caller learns where it was released.
#pragma once
#include <X11/Xlib.h>

#include <string>

#include "core/geometry.h"

class MzImage;

// True when a drag took place, false when the gesture stayed a click (the
// item then got the press and release through the normal handlers). file
// may be null (nothing is offered). own: the caller's windows (and their
// children), which get no XDND messages. The outputs are set at a release:
// the window under the pointer (the root for the free work area), the
// release point in its coordinates and in the root's; after Escape the
// target stays 0.
bool DragItemLoop(Window source, MzImage* image, const char* file, const Point& start,
                  const Window* own, int ownCount, Window* targetOut, Point* targetPointOut,
                  Point* rootPointOut);

// Whether the pointer at (x, y) lies strictly inside the work area.
bool InsideWorkArea(int x, int y, int areaX, int areaY, int areaWidth, int areaHeight);

// The drop of a drag whose target accepted: the URI lines (each
// "file://...\r\n") become the offered data, XdndDrop goes out, and the
// selection requests are served until the target answers (about a second
// at most).
void SendXdndDropAndWait(Window target, Window sendTo, const std::string& uriText);
// Whether the last XdndStatus of the own drag came from that target.
bool HasXdndStatusFrom(Window target);
// Serves the queue until that target's XdndStatus is in, ms at most (or a
// termination request).
void WaitForXdndStatus(Window target, long ms);
// The next event of the mask for a drag loop; while none is there, the
// selection and client-message events are served (the XDND exchange and
// the clipboard go on), served() runs after each round, and the due timers
// of the main queue run. False at a termination request (no event).
bool NextDragEvent(long mask, XEvent* ev, void (*served)(void*), void* data);

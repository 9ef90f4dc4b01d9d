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

// Drops the URI lines (each "file://...\r\n") on another program's window
// at the root point: XdndEnter and XdndPosition with the action, then, when
// the target accepts within about a second, XdndDrop and its answer;
// otherwise XdndLeave. True when the target took the drop.
bool DropOnXdndTarget(Window target, Window sendTo, const Point& at, const std::string& uriText,
                      Atom action);

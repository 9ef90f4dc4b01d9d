// Least form of the item drag loop, until drag and drop between clients is
// built: it follows the pointer to the release and reports where the item
// was dropped, without offering it to other clients.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"

class MzImage;

// Runs until button 1 is released (true, with the deepest window under the
// pointer and the root point) or Escape is pressed (false). Due timers run
// meanwhile; exposures wait for the main loop.
bool DragItemLoop(Window source, MzImage* icon, const char* file, const Point& pressRoot,
                  Window* dropWindow, Point* dropPoint);

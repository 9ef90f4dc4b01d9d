// Where a drag over the screen would drop: a client window, a desktop icon,
// the taskbar or the pager.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"

class Icon;

bool IsDesktopIconWindow(Window w);

bool FindDropTarget(const Point& p, Window* out, bool withIcons, Icon* excluded, Window e1 = 0,
                    Window e2 = 0, Window e3 = 0, Window e4 = 0);

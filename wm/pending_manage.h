// Least forms of operations the manage path calls before the tray docks
// windows (the control-menu button's least form is in pending_manage.cpp);
// the tray takes them over.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

// Docks a window that the window-property rules send to the tray into a new
// indicator; false when there is no tray to dock into (it is framed then).
bool DockNewTrayWindow(Window w, pid_t pid);

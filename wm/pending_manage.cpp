// Least forms of what managing a window calls before the tray docks
// windows.
#include "wm/pending_manage.h"

#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "wm/lumo.h"

// Until the tray takes docked icons, such a window is framed like any other.
bool DockNewTrayWindow(Window, pid_t) { return false; }

// Least forms of what managing a window calls before the tray docks
// windows and the control-menu button has its look and press handling.
#include "wm/pending_manage.h"

#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "wm/lumo.h"

// Until the tray takes docked icons, such a window is framed like any other.
bool DockNewTrayWindow(Window, pid_t) { return false; }

// The control-menu button: a plain window in the title bar until its own
// look and press handling exist.
void Lumo::CreateCtrlButton(const Rect& r) {
    if (!gDisplay || !titleBar) return;
    ctrlButtonRect = r;
    XSetWindowAttributes a{};
    a.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask;
    a.background_pixel = FrameColor.pixel;
    ctrlButton = XCreateWindow(gDisplay, titleBar, r.x, r.y, r.width, r.height, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &a);
    if (gLumoContext)
        XSaveContext(gDisplay, ctrlButton, gLumoContext, reinterpret_cast<XPointer>(this));
}

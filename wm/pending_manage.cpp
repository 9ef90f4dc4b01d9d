#include "wm/pending_manage.h"

#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "wm/lumo.h"

// ApplyEwmhHints and InitNetWmState: wm/window_type.cpp and wm/ewmh_state.cpp.

// Until the tray takes docked icons, such a window is framed like any other.
__attribute__((weak)) bool DockNewTrayWindow(Window, pid_t) { return false; }

// The control-menu button: a plain window in the title bar until its own
// look and press handling exist.
__attribute__((weak)) void Lumo::CreateCtrlButton(const Rect& r) {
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

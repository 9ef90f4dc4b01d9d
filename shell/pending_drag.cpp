/*
 * Follows a drag in a nested event loop that keeps its caller waiting until the drop or Escape.
 * DragItemLoop sets up the error trap and the keyboard grab around RunLoop, which takes input
 * events, runs timers while none is queued, and at the release has WindowAt find the window under
 * the pointer.
 */
#include "shell/pending_drag.h"

#include <X11/keysym.h>
#include <sys/select.h>

#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"

namespace {

// The deepest mapped window under a root point.
Window WindowAt(int x, int y) {
    Window w = gRoot, child = 0;
    int wx = 0, wy = 0;
    // Each round goes one child deeper at the same root point; the last window reached is the
    // answer, the root itself when no child lies there. The bound ends the walk in any case.
    for (int depth = 0; depth < 64; ++depth) {
        if (!XTranslateCoordinates(gDisplay, gRoot, w, x, y, &wx, &wy, &child) || !child) break;
        w = child;
    }
    return w;
}

bool RunLoop(Window* dropWindow, Point* dropPoint);

}  // namespace

bool DragItemLoop(Window, MzImage*, const char*, const Point&, Window* dropWindow,
                  Point* dropPoint) {
    if (!gDisplay) return false;
    // Windows can vanish between the round trips of WindowAt, so the trap spans the whole loop.
    XErrorTrap trap;
    // Escape ends the drag wherever the keyboard focus is.
    const bool keyboard = XGrabKeyboard(gDisplay, gRoot, False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    const bool dropped = RunLoop(dropWindow, dropPoint);
    // A refused grab does not stop the drag, but then there is nothing to release.
    if (keyboard) XUngrabKeyboard(gDisplay, CurrentTime);
    return dropped;
}

namespace {
bool RunLoop(Window* dropWindow, Point* dropPoint) {
    for (;;) {
        XEvent e;
        if (!XCheckMaskEvent(gDisplay,
                             ButtonReleaseMask | ButtonPressMask | KeyPressMask |
                                 PointerMotionMask | ButtonMotionMask,
                             &e)) {
            struct timeval next{};
            if (gTimer) gTimer->CheckTimeout(&next);
            const int fd = ConnectionNumber(gDisplay);
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            // Server data ends the wait early; otherwise 50 ms pass at most, so timers get their
            // turn while the pointer rests.
            struct timeval wait{0, 50000};
            select(fd + 1, &set, nullptr, nullptr, &wait);
            continue;
        }
        switch (e.type) {
            case ButtonRelease:
                // Releases of other buttons leave the drag running.
                if (e.xbutton.button != Button1) break;
                if (dropPoint) *dropPoint = Point{e.xbutton.x_root, e.xbutton.y_root};
                if (dropWindow) *dropWindow = WindowAt(e.xbutton.x_root, e.xbutton.y_root);
                return true;
            case KeyPress:
                if (XLookupKeysym(&e.xkey, 0) == XK_Escape) return false;
                break;
            default:
                break;
        }
    }
}
}  // namespace

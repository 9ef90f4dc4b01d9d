// Start-up of the window manager (minimal form: open the display, claim the
// root window and run the main loop).
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/log.h"
#include "core/timer.h"

static int gStopPipe[2] = {-1, -1};
static void OnTerm(int) {
    char c = 1;
    ssize_t r = write(gStopPipe[1], &c, 1);
    (void)r;
}

int DarOdMain(int argc, char** argv) {
    const char* name = std::getenv("DISPLAY");
    Display* dpy = XOpenDisplay(name);
    if (!dpy) {
        LogMessage("Can't open display %s", name ? name : "");
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(dpy, False);
    if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    signal(SIGTERM, OnTerm);
    gTimer = new Timer;
    LogMessage("entering main loop");
    int xfd = ConnectionNumber(dpy);
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
        }
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(xfd, &rd);
        FD_SET(gStopPipe[0], &rd);
        int r = select((xfd > gStopPipe[0] ? xfd : gStopPipe[0]) + 1, &rd, nullptr, nullptr, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && FD_ISSET(gStopPipe[0], &rd)) break;
    }
    delete gTimer;
    gTimer = nullptr;
    XCloseDisplay(dpy);
    return 0;
}

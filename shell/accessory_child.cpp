// The accessory's child process: its own display connection, its picture
// in a window of its own, and a loop that only keeps the picture's frames
// running. It shares nothing with the window manager after the fork.
#include <X11/ICE/ICElib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/callback.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/spawn.h"
#include "core/timer.h"
#include "shell/accessory.h"
#include "shell/wallpaper_position.h"
#include "widgets/image_factory.h"
#include "widgets/imlib_context.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"

namespace {

// Any X failure ends the child at once, without the window manager's exit
// handlers (they are not the child's to run).
int ExitOnXError(Display*, XErrorEvent* e) {
    LogMessage("Accessory: X error %d, exiting...", e ? e->error_code : 0);
    _exit(1);
}

int ExitOnIoError(Display*) { _exit(1); }

[[noreturn]] void ExitOnIceIoError(IceConn) { _exit(1); }

// Makes a connection of the child's own the process's display.
bool OpenOwnDisplay() {
    Display* d = XOpenDisplay(gDisplayName);
    if (!d) return false;
    gDisplay = d;
    gScreen = DefaultScreen(d);
    gRoot = RootWindow(d, gScreen);
    gDepth = DefaultDepth(d, gScreen);
    gVisual = DefaultVisual(d, gScreen);
    gColormap = DefaultColormap(d, gScreen);
    // The shared graphics contexts were the parent connection's.
    CreateGCs();
    InitImlibContext();
    return true;
}

}  // namespace

void Accessory::RunChild() {
    // Every handler the window manager set goes back to its default (its
    // crash path would start a second window manager), nothing is blocked,
    // and no descriptor of the window manager's stays open: the inherited
    // X connection is never used.
    PrepareChildProcess();
    setpgid(0, 0);
    XSetErrorHandler(ExitOnXError);
    XSetIOErrorHandler(ExitOnIoError);
    IceSetIOErrorHandler(ExitOnIceIoError);
    // The window manager's pending timers are not the child's: a queue of
    // its own (the old one is left as it is, nothing of it runs).
    gTimer = new Timer;
    gSwitcherTimer = nullptr;
    gDialogTimer = nullptr;
    if (!OpenOwnDisplay()) _exit(1);

    image = LoadIconImage(file, gTimer, -1, context && *context ? context : nullptr, false);
    if (!image || image->width < 1 || image->height < 1) {
        LogMessage("Accessory: cant create image from file %s, exiting...", file ? file : "");
        _exit(1);
    }
    const ImagePlacement at = ParseImagePosition(image->width, image->height, position);

    XSetWindowAttributes a{};
    a.override_redirect = mode != kApplication;
    a.border_pixel = 0;
    window = XCreateWindow(gDisplay, gRoot, at.x, at.y, static_cast<unsigned>(image->width),
                           static_cast<unsigned>(image->height), 0, gDepth, InputOutput, gVisual,
                           CWOverrideRedirect | CWBorderPixel, &a);
    if (mode == kApplication) {
        XSizeHints hints{};
        hints.flags = USPosition | PWinGravity;
        hints.x = at.x;
        hints.y = at.y;
        hints.win_gravity = at.gravity;
        XSetWMNormalHints(gDisplay, window, &hints);
        const std::string name = std::string("Accessory: ") + (file ? file : "");
        XStoreName(gDisplay, window, name.c_str());
    } else if (gHasShape) {
        shapePixmap = XCreatePixmap(gDisplay, window, static_cast<unsigned>(image->width),
                                    static_cast<unsigned>(image->height), 1);
        shapeGC = CreateCopyGC(shapePixmap);
    }
    Redraw();
    image->SetFrameChangedHook(new Callback<Accessory>(this, &Accessory::Redraw));
    Show();
    RunLoop();
}

void Accessory::Redraw() {
    if (!image || !window) return;
    image->SetBackground(window);
    if (mode != kApplication) ApplyShape();
    XClearWindow(gDisplay, window);
}

void Accessory::ApplyShape() {
    if (!gHasShape || !shapePixmap || !shapeGC || !image) return;
    const unsigned w = static_cast<unsigned>(image->width);
    const unsigned h = static_cast<unsigned>(image->height);
    XSetFunction(gDisplay, shapeGC, GXcopy);
    XSetForeground(gDisplay, shapeGC, 0);
    XFillRectangle(gDisplay, shapePixmap, shapeGC, 0, 0, w, h);
    if (image->mask) {
        XSetForeground(gDisplay, shapeGC, 1);
        XSetBackground(gDisplay, shapeGC, 0);
        XCopyPlane(gDisplay, image->mask, shapePixmap, shapeGC, 0, 0, w, h, 0, 0, 1);
    } else {
        XSetForeground(gDisplay, shapeGC, 1);
        XFillRectangle(gDisplay, shapePixmap, shapeGC, 0, 0, w, h);
    }
    XShapeCombineMask(gDisplay, window, ShapeBounding, 0, 0, shapePixmap, ShapeSet);
}

void Accessory::Show() {
    XMapWindow(gDisplay, window);
    if (mode == kBackground)
        XLowerWindow(gDisplay, window);
    else if (mode == kOnTop)
        XRaiseWindow(gDisplay, window);
}

void Accessory::RunLoop() {
    XSynchronize(gDisplay, True);
    const int fd = ConnectionNumber(gDisplay);
    for (;;) {
        while (XPending(gDisplay)) {
            XEvent ev;
            XNextEvent(gDisplay, &ev);
            gTimer->CheckTimeout(nullptr);
        }
        struct timeval next {};
        const bool pending = gTimer->CheckTimeout(&next);
        XFlush(gDisplay);
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        const int n = select(fd + 1, &read, nullptr, nullptr, pending ? &next : nullptr);
        if (n == 0) gTimer->CheckTimeout(nullptr);
    }
}

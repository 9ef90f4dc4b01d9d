// Stopping and continuing the process of a window's client.
#include "wm/stop_continue.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/font_slots.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "wm/lumo.h"
#include "zorcore.h"

namespace {
// The word and the snapshot were drawn over the client's subwindows too:
// each of them is cleared with exposures, so that it repaints.
void ClearWithInferiors(Window w, int depth) {
    XClearArea(gDisplay, w, 0, 0, 0, 0, True);
    if (depth <= 0) return;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(gDisplay, w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) ClearWithInferiors(kids[i], depth - 1);
    if (kids) XFree(kids);
}
}  // namespace

bool MayStopProcess(int32_t pid, bool local) {
    // The id comes from a property the client sets: only a local process of
    // this user that is not the window manager itself or its group leader.
    if (pid < 2 || !local) return false;
    if (pid == getpid() || pid == getpgrp()) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d", pid);
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    return st.st_uid == getuid();
}

int32_t Lumo::SetStopped(bool stop) {
    if (pid < 2) return -1;
    const char* name = stop ? "SIGSTOP" : "SIGCONT";
    if (!MayStopProcess(pid, IsLocalClient())) {
        LogMessage("%s not sent: process %d is not a local process of this user", name, pid);
        return -1;
    }
    // The whole group when the client leads one, else the process alone.
    const pid_t target = getpgid(pid) == pid ? -pid : pid;
    if (kill(target, stop ? SIGSTOP : SIGCONT) != 0) {
        const int err = errno;
        LogMessage("%s to process %d failed: %s", name, pid, std::strerror(err));
        return -1;
    }
    stopped = stop;
    if (gLightPlatform || !gDisplay) return 0;
    SelectPartExposures(false);
    SelectPartExposures(true);
    if (!stop) {
        XErrorTrap trap;
        HideStoppedCover();
        if (stoppedSnapshot) XFreePixmap(gDisplay, stoppedSnapshot);
        stoppedSnapshot = 0;
        if (client && !clientLost) ClearWithInferiors(client, 4);
        SendConfigureNotify();
    } else if (mapped && client && !clientLost) {
        // A grey copy of the frozen window, with the word drawn over it.
        XErrorTrap trap;
        const unsigned w = clientRect.width, h = clientRect.height;
        XImage* image =
            w && h ? XGetImage(gDisplay, client, 0, 0, w, h, AllPlanes, ZPixmap) : nullptr;
        if (image) {
            GrayXImage(image, static_cast<int>(w), static_cast<int>(h), image->depth);
            if (stoppedSnapshot) XFreePixmap(gDisplay, stoppedSnapshot);
            stoppedSnapshot = XCreatePixmap(gDisplay, gRoot, w, h, static_cast<unsigned>(gDepth));
            if (image->depth == gDepth)
                XPutImage(gDisplay, stoppedSnapshot, gGC, image, 0, 0, 0, 0, w, h);
            else
                stoppedSnapshot = (XFreePixmap(gDisplay, stoppedSnapshot), 0);
            XDestroyImage(image);
        }
        OnExpose(client);
        ShowStoppedCover();
    }
    return 0;
}

// The frozen client cannot repaint, and what is drawn on its window is lost
// at the next exposure: a window of dar-od's own above it shows the grey
// snapshot (a blue area without one) with the word in its middle.
void Lumo::ShowStoppedCover() {
    if (!gDisplay || !client || clientLost) return;
    XErrorTrap trap;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(gDisplay, client, &root, &parent, &kids, &n)) return;
    if (kids) XFree(kids);
    int cx = 0, cy = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!parent || !XGetGeometry(gDisplay, client, &root, &cx, &cy, &w, &h, &border, &depth) ||
        !w || !h)
        return;
    if (!stoppedSnapshot) {
        stoppedSnapshot = XCreatePixmap(gDisplay, gRoot, w, h, static_cast<unsigned>(gDepth));
        XSetForeground(gDisplay, gGC, gPresetColors[kColorBlue].pixel);
        XFillRectangle(gDisplay, stoppedSnapshot, gGC, 0, 0, w, h);
    }
    const char* word = GetZorWMMessage(95, "Stopped");
    if (!word) word = "Stopped";
    const int length = static_cast<int>(std::strlen(word));
    XRectangle ext{};
    GetTextExtents(FONT_TITLE, word, length, &ext);
    const int tx = (static_cast<int>(w) - static_cast<int>(ext.width)) / 2;
    const int ty = (static_cast<int>(h) - static_cast<int>(ext.height)) / 2 - ext.y;
    DrawString(stoppedSnapshot, FONT_TITLE, &gWhiteColor, gGC, tx > 0 ? tx : 0, ty, word, length);
    ForgetTextDrawable(stoppedSnapshot);
    HideStoppedCover();
    XSetWindowAttributes a{};
    a.background_pixmap = stoppedSnapshot;
    a.override_redirect = True;
    stoppedCover = XCreateWindow(gDisplay, parent, cx, cy, w, h, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixmap | CWOverrideRedirect, &a);
    if (stoppedCover) XMapRaised(gDisplay, stoppedCover);
}

void Lumo::HideStoppedCover() {
    if (!stoppedCover || !gDisplay) return;
    XErrorTrap trap;
    XDestroyWindow(gDisplay, stoppedCover);
    stoppedCover = 0;
}

void Lumo::ToggleStopped() {
    if (!gLightPlatform && gTimer)
        gTimer->ResetTimeout(new Callback<Lumo>(this, &Lumo::ToggleStopped));
    SetStopped(!stopped);
}

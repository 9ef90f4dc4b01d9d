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
#include "wm/lumo.h"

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
    if (!stop) {
        XErrorTrap trap;
        if (stoppedSnapshot) XFreePixmap(gDisplay, stoppedSnapshot);
        stoppedSnapshot = 0;
        if (client && !clientLost) XClearArea(gDisplay, client, 0, 0, 0, 0, True);
        SendConfigureNotify();
    }
    return 0;
}

void Lumo::ToggleStopped() {
    if (!gLightPlatform && gTimer)
        gTimer->ResetTimeout(new Callback<Lumo>(this, &Lumo::ToggleStopped));
    SetStopped(!stopped);
}

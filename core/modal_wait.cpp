#include "core/modal_wait.h"

#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "core/globals.h"
#include "core/server_sync.h"
#include "core/signal_pipe.h"
#include "core/timer.h"

bool ModalLoopMustEnd() { return TerminationRequested(); }

long ModalClockMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

namespace {

// The wait of both forms: the X connection is watched when `watchX`.
bool ModalWait(Timer* timers, long maxMs, bool watchX) {
    if (TerminationRequested()) return false;
    if (!gDisplay) return true;
    // Work waiting for the server (a page switch's last passes) goes on.
    if (watchX) RunCaughtUpWork();
    // Flushing may read events into Xlib's queue; those never wake select.
    // Events already queued before are the ones the loop leaves for the
    // main loop: they must not wake it again and again.
    const int queued = XQLength(gDisplay);
    XFlush(gDisplay);
    if (watchX && XQLength(gDisplay) > queued) return true;

    long ms = maxMs;
    struct timeval next {};
    if (timers && timers->NextDue(&next)) {
        const long due = std::max<long>(0, next.tv_sec * 1000L + (next.tv_usec + 999) / 1000);
        if (ms < 0 || due < ms) ms = due;
    }
    struct timeval wait {};
    struct timeval* timeout = nullptr;
    if (ms >= 0) {
        wait.tv_sec = ms / 1000;
        wait.tv_usec = (ms % 1000) * 1000;
        timeout = &wait;
    }
    const int xfd = watchX ? ConnectionNumber(gDisplay) : -1;
    const int sigFd = SignalPipeReadFd();
    fd_set rd;
    FD_ZERO(&rd);
    if (xfd >= 0) FD_SET(xfd, &rd);
    if (sigFd >= 0 && sigFd < FD_SETSIZE) FD_SET(sigFd, &rd);
    const int r = select(std::max(xfd, sigFd) + 1, &rd, nullptr, nullptr, timeout);
    // A signal that is not a termination (a restart) stays recorded for the
    // main loop; its byte is taken so that the next wait does not wake on it.
    if (r > 0 && sigFd >= 0 && sigFd < FD_SETSIZE && FD_ISSET(sigFd, &rd)) EmptySignalPipe();
    return !TerminationRequested();
}

}  // namespace

bool WaitForModalInput(Timer* timers, long maxMs) { return ModalWait(timers, maxMs, true); }

bool WaitForModalTime(Timer* timers, long maxMs) { return ModalWait(timers, maxMs, false); }

bool NextModalEvent(long mask, XEvent* ev, Window window) {
    for (;;) {
        if (TerminationRequested()) return false;
        if (window ? XCheckWindowEvent(gDisplay, window, mask, ev)
                   : XCheckMaskEvent(gDisplay, mask, ev))
            return true;
        if (!WaitForModalInput()) return false;
    }
}

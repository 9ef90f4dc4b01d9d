#include "shell/pager_loop.h"

#include <sys/select.h>

#include <algorithm>

#include "core/globals.h"
#include "core/signals.h"

bool NextPagerLoopEvent(XEvent* ev, long mask) {
    const int xfd = ConnectionNumber(gDisplay);
    bool watchSignals = SignalPipeFd() >= 0;
    for (;;) {
        if (TerminationPending()) return false;
        if (XCheckMaskEvent(gDisplay, mask, ev)) return true;
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(xfd, &rd);
        if (watchSignals) FD_SET(SignalPipeFd(), &rd);
        const int maxFd = watchSignals ? std::max(xfd, SignalPipeFd()) : xfd;
        // Other signals wait for the main loop.
        if (select(maxFd + 1, &rd, nullptr, nullptr, nullptr) > 0 && watchSignals &&
            FD_ISSET(SignalPipeFd(), &rd) && !TerminationPending())
            watchSignals = false;
    }
}

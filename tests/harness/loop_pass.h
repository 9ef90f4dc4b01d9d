// For unit tests of work that the main loop continues: serves the watched
// descriptors, the finished children and the main timer queue as the loop
// does, until a condition holds.
#pragma once
#include <sys/select.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/child_reaper.h"
#include "core/fd_watch.h"
#include "core/timer.h"

namespace harness {

// The main timer queue, as start-up makes it before the rc files are read.
inline void EnsureMainTimer() {
    if (!gTimer) gTimer = new Timer;
}

inline bool ServeLoopUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    EnsureMainTimer();
    InitChildReaper();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        fd_set rd;
        FD_ZERO(&rd);
        int maxFd = AddWatchedFds(&rd, -1);
        struct timeval wait = {0, 50000};
        struct timeval next {};
        if (gTimer->NextDue(&next) &&
            (next.tv_sec < wait.tv_sec || (next.tv_sec == 0 && next.tv_usec < wait.tv_usec)))
            wait = next;
        if (select(maxFd + 1, &rd, nullptr, nullptr, &wait) <= 0) FD_ZERO(&rd);
        ServeWatchedFds(&rd);
        ReapFinishedChildren();
        gTimer->CheckTimeout(nullptr);
    }
    return true;
}

}  // namespace harness

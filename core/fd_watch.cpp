/*
 * Keeps one list of watched descriptors for a select loop: AddWatchedFds fills the set before the
 * wait, and ServeWatchedFds calls the owners' functions with the set that select left. A
 * descriptor appears at most once, because WatchReadable overwrites an existing entry. The
 * descriptors stay their owners' property; nothing here reads or closes them.
 */
#include "core/fd_watch.h"

#include <algorithm>
#include <vector>

namespace {

struct FdWatch {
    int fd;
    FdReadyFunc func;
    void* data;
};

std::vector<FdWatch> gWatches;

}  // namespace

bool WatchReadable(int fd, FdReadyFunc func, void* data) {
    // FD_SET with a number of FD_SETSIZE or more would write outside the fd_set.
    if (fd < 0 || fd >= FD_SETSIZE || !func) return false;
    for (FdWatch& w : gWatches) {
        if (w.fd != fd) continue;
        w.func = func;
        w.data = data;
        return true;
    }
    gWatches.push_back({fd, func, data});
    return true;
}

bool UnwatchReadable(int fd) {
    auto it = std::find_if(gWatches.begin(), gWatches.end(),
                           [fd](const FdWatch& w) { return w.fd == fd; });
    if (it == gWatches.end()) return false;
    gWatches.erase(it);
    return true;
}

int WatchedFdCount() { return static_cast<int>(gWatches.size()); }

int AddWatchedFds(fd_set* set, int maxFd) {
    for (const FdWatch& w : gWatches) {
        FD_SET(w.fd, set);
        maxFd = std::max(maxFd, w.fd);
    }
    return maxFd;
}

void ServeWatchedFds(const fd_set* set) {
    // A callback may change the list: the ready ones are taken first, and
    // each is served only while its watch is still the same.
    std::vector<FdWatch> ready;
    for (const FdWatch& w : gWatches)
        if (FD_ISSET(w.fd, set)) ready.push_back(w);
    for (const FdWatch& r : ready) {
        // Comparing all three fields skips a watch that an earlier callback dropped or gave to
        // another function or data.
        auto it = std::find_if(gWatches.begin(), gWatches.end(), [&r](const FdWatch& w) {
            return w.fd == r.fd && w.func == r.func && w.data == r.data;
        });
        if (it != gWatches.end()) r.func(r.fd, r.data);
    }
}

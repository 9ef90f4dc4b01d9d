#include "core/child_reaper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/list.h"

namespace {

int gChildPipe[2] = {-1, -1};
// Set by NotifyChildExited, cleared by ReapNotifiedChildren. Children that
// ended before the handler was installed are collected at the first call.
volatile sig_atomic_t gChildExitNoted = 1;

struct ChildWatch {
    pid_t pid;
    ChildExitFunc func;
    void* data;
};

List<ChildWatch> gChildWatches;

// Registrations whose child still runs at exit go with the list.
struct WatchesAtExit {
    ~WatchesAtExit() {
        while (gChildWatches.head) {
            ChildWatch* w = gChildWatches.head->item;
            gChildWatches.Remove(w);
            delete w;
        }
    }
} gWatchesAtExit;

// The slots of RememberChildPid.
std::vector<pid_t*> gRememberedSlots;

void ClearRemembered(pid_t pid) {
    for (pid_t* slot : gRememberedSlots)
        if (*slot == pid) *slot = 0;
}

// A child of this process that the reaper has not collected (it may have
// ended): its pid cannot have been reused, so a signal reaches it.
bool IsUnreapedChild(pid_t pid) {
    if (pid <= 1 || pid == getpid()) return false;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// A compositing manager that ended is no longer running nor wanted; its
// pid is not signalled later.
bool ForgetEndedCompositor(pid_t pid) {
    if (gCompositorPid <= 0 || pid != gCompositorPid) return false;
    gCompositorPid = 0;
    gCompositorRunning = false;
    UseComposite = false;
    return true;
}

struct ChildClaimer {
    ChildClaimFunc func;
    bool alsoWatched;
};
// Constant-initialised: owners register from their static initialisers.
constexpr int kMaxChildClaimers = 8;
ChildClaimer gChildClaimers[kMaxChildClaimers];
int gChildClaimerCount = 0;

// Offers the pid to the compositor's slot and then to the claimers in
// their order; the first that owns it ends the search.
bool OfferToClaimers(pid_t pid, bool watched) {
    if (ForgetEndedCompositor(pid)) return true;
    for (int i = 0; i < gChildClaimerCount; ++i) {
        const ChildClaimer& c = gChildClaimers[i];
        if ((!watched || c.alsoWatched) && c.func(pid)) return true;
    }
    return false;
}

ChildWatch* FindWatch(pid_t pid) {
    ListIterator<ChildWatch> it(gChildWatches);
    while (ChildWatch* w = it.Next())
        if (w->pid == pid) return w;
    return nullptr;
}

}  // namespace

bool InitChildReaper() {
    if (gChildPipe[0] >= 0) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    gChildPipe[1] = fds[1];
    gChildPipe[0] = fds[0];
    return true;
}

void NotifyChildExited() {
    int saved = errno;
    gChildExitNoted = 1;
    int fd = gChildPipe[1];
    if (fd >= 0) {
        char c = 1;
        // A full pipe already wakes the loop; the byte may be dropped.
        ssize_t r = write(fd, &c, 1);
        (void)r;
    }
    errno = saved;
}

int ChildReaperFd() { return gChildPipe[0]; }

void DrainChildReaperPipe() {
    if (gChildPipe[0] < 0) return;
    char buf[64];
    while (read(gChildPipe[0], buf, sizeof buf) > 0) {
    }
}

bool WatchChild(pid_t pid, ChildExitFunc func, void* data) {
    if (pid < 1 || !func) return false;
    if (ChildWatch* w = FindWatch(pid)) {
        w->func = func;
        w->data = data;
        return true;
    }
    gChildWatches.InsertTail(new ChildWatch{pid, func, data});
    return true;
}

bool UnwatchChild(pid_t pid) {
    ChildWatch* w = FindWatch(pid);
    if (!w) return false;
    gChildWatches.Remove(w);
    delete w;
    return true;
}

// Also tells whether children of ours still run.
static int ReapAll(bool* childrenLeft) {
    int n = 0;
    *childrenLeft = false;
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0) *childrenLeft = true;
        if (pid <= 0) break;  // none left finished, no children, or an error
        ++n;
        if (ChildWatch* w = FindWatch(pid)) {
            ChildWatch watch = *w;
            gChildWatches.Remove(w);
            delete w;
            watch.func(pid, status, watch.data);
            OfferToClaimers(pid, true);
        } else {
            HandleUnclaimedChild(pid, status);
        }
        ClearRemembered(pid);
    }
    return n;
}

int ReapFinishedChildren() {
    bool childrenLeft = false;
    return ReapAll(&childrenLeft);
}

int ReapNotifiedChildren() {
    if (!gChildExitNoted) return 0;
    // Cleared before the wait: a child ending meanwhile sets it again.
    gChildExitNoted = 0;
    bool childrenLeft = false;
    const int n = ReapAll(&childrenLeft);
    // A note that found nothing to collect while children run is kept for
    // the next call.
    if (n == 0 && childrenLeft) gChildExitNoted = 1;
    return n;
}

bool AddChildClaimer(ChildClaimFunc func, bool alsoWatched) {
    if (!func || gChildClaimerCount >= kMaxChildClaimers) return false;
    for (int i = 0; i < gChildClaimerCount; ++i)
        if (gChildClaimers[i].func == func) return true;
    gChildClaimers[gChildClaimerCount++] = ChildClaimer{func, alsoWatched};
    return true;
}

void HandleUnclaimedChild(pid_t pid, int status) {
    (void)status;
    OfferToClaimers(pid, false);
}

void RememberChildPid(pid_t* slot, pid_t pid) {
    if (!slot) return;
    *slot = pid > 1 && IsUnreapedChild(pid) ? pid : 0;
    if (std::find(gRememberedSlots.begin(), gRememberedSlots.end(), slot) == gRememberedSlots.end())
        gRememberedSlots.push_back(slot);
}

void ForgetChildPid(pid_t* slot) {
    gRememberedSlots.erase(std::remove(gRememberedSlots.begin(), gRememberedSlots.end(), slot),
                           gRememberedSlots.end());
    if (slot) *slot = 0;
}

bool SignalRememberedChild(pid_t* slot, int sig, bool group) {
    if (!slot) return false;
    const pid_t pid = *slot;
    *slot = 0;
    bool known =
        std::find(gRememberedSlots.begin(), gRememberedSlots.end(), slot) != gRememberedSlots.end();
    if (!known || !IsUnreapedChild(pid)) return false;
    if (group && getpgid(pid) != pid) return false;
    return kill(group ? -pid : pid, sig) == 0;
}

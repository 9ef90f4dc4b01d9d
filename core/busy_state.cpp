#include "core/busy_state.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "config/variables.h"
#include "core/cursors.h"
#include "core/timer.h"
#include "zorcore/paths.h"

pid_t gLastLaunchPid = 0;
char gLastLaunchProgram[4096] = "";

static constexpr uint64_t kPollBusyMs = 3000;

void ClearBusyState() {
    gLastLaunchPid = 0;
    gLastLaunchProgram[0] = '\0';
    SetRootCursor(kArrowCursor);
}

// Re-arms one action on the main queue: an armed instance is dropped first.
static void Rearm(void (*action)(), uint64_t delayMs) {
    if (!gTimer) return;
    // The pattern belongs to the queue; every equal entry goes.
    gTimer->ResetTimeout(new GlobalCallback(action));
    gTimer->SetTimeout(delayMs, new GlobalCallback(action));
}

void StartBusyState() {
    if (HourGlassTime < 0) HourGlassTime = 1000;
    if (HourGlassTime < 1) return;
    SetRootCursor(kBusyCursor);
    Rearm(ClearBusyState, static_cast<uint64_t>(HourGlassTime));
    Rearm(PollBusyChild, kPollBusyMs);
}

// The child's state is only looked at, never collected: the main loop's
// reaper owns the wait status. A child it already collected has ended.
static bool ChildEndedOrStopped(pid_t pid) {
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT);
    if (r != 0) return true;
    return info.si_pid == pid;
}

void PollBusyChild() {
    if (gLastLaunchPid >= 1 && ChildEndedOrStopped(gLastLaunchPid)) ClearBusyState();
}

void CheckBusyPid(pid_t pid) {
    const pid_t last = gLastLaunchPid;
    // Without a launch being waited for there is nothing to end.
    if (last < 1 || pid < 1) return;
    const pid_t self = getpid();
    if (pid == self) return;
    if (pid == last) {
        ClearBusyState();
        return;
    }
    pid_t current = pid;
    for (int guard = 0; guard < 4096; ++guard) {
        pid_t parent = getPPid(current);
        if (parent == self) {
            if (current == last) ClearBusyState();
            return;
        }
        if (parent < 2) {
            if (parent == 1) ClearBusyState();
            return;
        }
        current = parent;
    }
}

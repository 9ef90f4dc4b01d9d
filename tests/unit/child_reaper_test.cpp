// Remembered child pids: kept only while the child is ours and unreaped,
// signalled only then.
#include "core/child_reaper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "config/variables.h"
#include "core/globals.h"
#include "functions/update_value.h"
#include "harness/process.h"

namespace {

pid_t StartChild(bool leader) {
    pid_t pid = fork();
    if (pid == 0) {
        if (leader) setsid();
        pause();
        _exit(0);
    }
    return pid;
}

// Reaps until the slot is emptied by the reaper.
bool ReapedInto(pid_t* slot) {
    return harness::WaitUntil(
        [&] {
            ReapFinishedChildren();
            return *slot == 0;
        },
        std::chrono::seconds(10));
}

TEST(RememberedChild, OnlyUnreapedChildrenAboveOneAreKept) {
    ASSERT_TRUE(InitChildReaper());
    pid_t slot = 77;
    for (pid_t bad : {-1, 0, 1, getpid(), getppid()}) {
        RememberChildPid(&slot, bad);
        EXPECT_EQ(slot, 0) << bad;
        EXPECT_FALSE(SignalRememberedChild(&slot, SIGTERM, false));
    }
    // A slot never registered is not trusted, whatever it holds.
    pid_t stray = getppid();
    EXPECT_FALSE(SignalRememberedChild(&stray, 0, false));
    ForgetChildPid(&slot);
}

TEST(RememberedChild, TheReaperEmptiesTheSlotOfAChildThatEnded) {
    ASSERT_TRUE(InitChildReaper());
    pid_t slot = 0;
    pid_t pid = StartChild(false);
    ASSERT_GT(pid, 1);
    RememberChildPid(&slot, pid);
    EXPECT_EQ(slot, pid);
    kill(pid, SIGKILL);
    EXPECT_TRUE(ReapedInto(&slot));
    // The pid is gone: nothing is sent in its name any more.
    slot = pid;
    EXPECT_FALSE(SignalRememberedChild(&slot, SIGTERM, false));
    ForgetChildPid(&slot);
}

TEST(RememberedChild, AGroupIsSignalledOnlyWhenTheChildLeadsOne) {
    ASSERT_TRUE(InitChildReaper());
    pid_t slot = 0;
    pid_t plain = StartChild(false);
    ASSERT_GT(plain, 1);
    RememberChildPid(&slot, plain);
    // Our own group must not be hit through a child that does not lead one.
    EXPECT_FALSE(SignalRememberedChild(&slot, SIGTERM, true));
    kill(plain, SIGKILL);

    pid_t leader = StartChild(true);
    ASSERT_GT(leader, 1);
    ASSERT_TRUE(harness::WaitUntil([&] { return getpgid(leader) == leader; }));
    RememberChildPid(&slot, leader);
    EXPECT_TRUE(SignalRememberedChild(&slot, SIGTERM, true));
    EXPECT_EQ(slot, 0);
    int status = 0;
    ASSERT_EQ(waitpid(leader, &status, 0), leader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    ForgetChildPid(&slot);
    harness::WaitUntil([] {
        ReapFinishedChildren();
        siginfo_t info{};
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0;
    });
}

}  // namespace

namespace {

// The compositing manager's end is noticed: it no longer counts as running
// and is not wanted any more.
TEST(RememberedChild, AnEndedCompositorIsForgotten) {
    ASSERT_TRUE(InitChildReaper());
    const pid_t pid = StartChild(true);
    ASSERT_GT(pid, 0);
    gCompositorPid = pid;
    gCompositorRunning = true;
    UseComposite = true;
    kill(pid, SIGTERM);
    EXPECT_TRUE(ReapedInto(&gCompositorPid));
    EXPECT_FALSE(gCompositorRunning);
    EXPECT_FALSE(UseComposite);
}

// Claimers: the children that no watch took go to them in order until one
// owns the pid; after a watch ran only those that asked for watched
// children are offered it.
pid_t gOwnPid = 0, gSeenByAll = 0, gSeenByWatchedToo = 0;
bool ClaimOwn(pid_t pid) {
    gSeenByAll = pid;
    return pid == gOwnPid;
}
bool ClaimWatchedToo(pid_t pid) {
    gSeenByWatchedToo = pid;
    return false;
}

TEST(ChildClaimers, UnwatchedChildrenGoToTheClaimersWatchedOnesOnlyToThoseAskingForThem) {
    ASSERT_TRUE(InitChildReaper());
    EXPECT_FALSE(AddChildClaimer(nullptr, true));
    ASSERT_TRUE(AddChildClaimer(ClaimOwn, false));
    ASSERT_TRUE(AddChildClaimer(ClaimOwn, false));  // kept once
    ASSERT_TRUE(AddChildClaimer(ClaimWatchedToo, true));

    // Not watched: the first claimer owns it, the one after is not asked.
    pid_t slot = 0;
    gOwnPid = StartChild(false);
    ASSERT_GT(gOwnPid, 1);
    RememberChildPid(&slot, gOwnPid);
    kill(gOwnPid, SIGKILL);
    ASSERT_TRUE(ReapedInto(&slot));
    EXPECT_EQ(gSeenByAll, gOwnPid);
    EXPECT_EQ(gSeenByWatchedToo, 0);

    // Not watched, owned by nobody: every claimer is asked.
    pid_t other = StartChild(false);
    ASSERT_GT(other, 1);
    RememberChildPid(&slot, other);
    kill(other, SIGKILL);
    ASSERT_TRUE(ReapedInto(&slot));
    EXPECT_EQ(gSeenByAll, other);
    EXPECT_EQ(gSeenByWatchedToo, other);

    // Watched: the watch runs, then only the claimer that asked for it.
    gSeenByAll = gSeenByWatchedToo = 0;
    pid_t watched = StartChild(false);
    ASSERT_GT(watched, 1);
    static pid_t gWatchSaw = 0;
    ASSERT_TRUE(WatchChild(
        watched, [](pid_t pid, int, void*) { gWatchSaw = pid; }, nullptr));
    RememberChildPid(&slot, watched);
    kill(watched, SIGKILL);
    ASSERT_TRUE(ReapedInto(&slot));
    EXPECT_EQ(gWatchSaw, watched);
    EXPECT_EQ(gSeenByAll, 0);
    EXPECT_EQ(gSeenByWatchedToo, watched);
    ForgetChildPid(&slot);
}

// The loop's reaper waits for nothing until a SIGCHLD was noted: an ended
// child stays uncollected until then, and is collected and handed to its
// watch at the first call after the notice.
TEST(NotifiedReaper, WaitsOnlyAfterAChildExitWasNoted) {
    ASSERT_TRUE(InitChildReaper());
    ReapNotifiedChildren();  // takes what start-up left
    static pid_t gSaw = 0;
    const pid_t pid = StartChild(false);
    ASSERT_GT(pid, 1);
    ASSERT_TRUE(WatchChild(
        pid, [](pid_t p, int, void*) { gSaw = p; }, nullptr));
    kill(pid, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(ReapNotifiedChildren(), 0);
    EXPECT_EQ(gSaw, 0);
    NotifyChildExited();
    EXPECT_EQ(ReapNotifiedChildren(), 1);
    EXPECT_EQ(gSaw, pid);
    EXPECT_EQ(ReapNotifiedChildren(), 0);
}

}  // namespace

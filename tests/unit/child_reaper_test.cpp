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

}  // namespace

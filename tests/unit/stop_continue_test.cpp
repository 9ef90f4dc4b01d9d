// Stopping and continuing a window's client process: which processes may be
// signalled, and the delayed stop that two quick requests run only once.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/stop_continue.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/globals.h"
#include "core/timer.h"
#include "functions/window_ops.h"
#include "wm/lumo.h"

namespace {

// The time is not set back between tests; Elapse only moves it forward.
struct timeval gFakeNow = {1000, 0};
void FakeClock(struct timeval* tv) { *tv = gFakeNow; }

char ProcState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself contain spaces or a parenthesis, so
    // the last one is searched for. The state letter follows after one space. A process that is
    // gone gives 0.
    size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? 0 : text[paren + 2];
}

bool WaitState(pid_t pid, bool stopped) {
    // Signals take effect asynchronously, so the state is polled for about two seconds. A vanished
    // process counts as not stopped.
    for (int i = 0; i < 200; ++i) {
        if ((ProcState(pid) == 'T') == stopped) return true;
        usleep(10000);
    }
    return false;
}

class StopContinueTest : public ::testing::Test {
protected:
    void SetUp() override {
        child = fork();
        if (child == 0) {
            // Parent and child both set the group, so it is in place whichever of them runs first.
            // The child must not share the group of the test itself.
            setpgid(0, 0);
            for (;;) pause();
        }
        ASSERT_GT(child, 0);
        setpgid(child, child);
        lumo.pid = child;
        lumo.flags = 0;
        savedClock = gTimerClock;
        // The clock is replaced before the timer is created, so the timer never sees real time.
        gTimerClock = FakeClock;
        gTimer = new Timer;
        gLightPlatform = false;
    }
    void TearDown() override {
        // Timers bound to the record are cancelled while both the timer and the record still
        // exist.
        gTimer->CancelBoundTo(&lumo);
        delete gTimer;
        gTimer = nullptr;
        gTimerClock = savedClock;
        kill(child, SIGKILL);
        kill(child, SIGCONT);
        // SIGKILL also ends a stopped process; waiting for it leaves no zombie behind.
        waitpid(child, nullptr, 0);
    }
    void Elapse(int ms) {
        gFakeNow.tv_sec += ms / 1000;
        gFakeNow.tv_usec += (ms % 1000) * 1000;
        // Both parts are below a second, so one carry is enough: 500 ms and then 600 ms give
        // 1100000 microseconds, which become 1 s and 100000.
        if (gFakeNow.tv_usec >= 1000000) {
            gFakeNow.tv_usec -= 1000000;
            gFakeNow.tv_sec += 1;
        }
        gTimer->CheckTimeout(nullptr);
    }
    pid_t child = -1;
    Lumo lumo;
    TimerClockFunc savedClock = nullptr;
};

TEST_F(StopContinueTest, OnlyLocalProcessesOfTheUserOtherThanTheWindowManager) {
    EXPECT_TRUE(MayStopProcess(child, true));
    EXPECT_FALSE(MayStopProcess(child, false)) << "a remote client's pid names another machine";
    EXPECT_FALSE(MayStopProcess(getpid(), true));
    EXPECT_FALSE(MayStopProcess(getpgrp(), true));
    EXPECT_FALSE(MayStopProcess(1, true));
    // To kill(), 0 means the caller's own process group and -5 the group 5, so neither names a
    // single process.
    EXPECT_FALSE(MayStopProcess(0, true));
    EXPECT_FALSE(MayStopProcess(-5, true));
    // A record that names the window manager's own process is refused.
    lumo.pid = getpid();
    EXPECT_EQ(lumo.SetStopped(true), -1);
    EXPECT_FALSE(lumo.stopped);
}

TEST_F(StopContinueTest, StopsAfterTheDelayOnceAndContinuesAtOnce) {
    StopOrContinue(&lumo);
    StopOrContinue(&lumo);
    Elapse(500);
    EXPECT_FALSE(lumo.stopped) << "stopping waits a second";
    EXPECT_NE(ProcState(child), 'T');
    // 1100 ms have now passed since the requests, more than the delay of one second.
    Elapse(600);
    EXPECT_TRUE(lumo.stopped);
    EXPECT_TRUE(WaitState(child, true));
    EXPECT_EQ(gTimer->Count(), 0) << "the second request was withdrawn";
    // A second request still waiting would act in this time and could continue the process again.
    Elapse(2000);
    EXPECT_TRUE(lumo.stopped);

    // The record is marked stopped now, so the same call continues the process, with no need for
    // Elapse.
    StopOrContinue(&lumo);
    EXPECT_FALSE(lumo.stopped) << "continuing is immediate";
    EXPECT_TRUE(WaitState(child, false));
}

}  // namespace

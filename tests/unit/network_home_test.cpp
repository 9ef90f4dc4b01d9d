// The network-home probe leaves the SIGALRM handler and alarm of the rest
// of the program as they were, re-arms itself and never ends the session
// by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/timer.h"
#include "harness/process.h"
#include "services/network_home.h"
#include "zorcore/dirs.h"

namespace {

void Mine(int) {}

TEST(NetworkHome, ProbeKeepsAlarmStateAndRearms) {
    harness::TempDir tmp;
    setenv("HOME", tmp.path().c_str(), 1);
    ResetZorDirs();
    Timer timer;
    gTimer = &timer;
    gCifsCheckInterval = 60;
    gCifsCheckTimeout = 2;
    struct sigaction mine {
    }, seen{};
    mine.sa_handler = Mine;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGALRM, &mine, nullptr);
    alarm(100);

    // The probed file is missing: an error other than a host that is down
    // is ignored until the next check.
    CheckCifsHome();
    sigaction(SIGALRM, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, &Mine);
    unsigned left = alarm(0);
    EXPECT_GE(left, 95u);
    EXPECT_LE(left, 100u);
    EXPECT_EQ(timer.Count(), 1);
    // Running again replaces the armed check instead of adding one.
    CheckCifsHome();
    EXPECT_EQ(timer.Count(), 1);
    gTimer = nullptr;
    signal(SIGALRM, SIG_DFL);
}

TEST(NetworkHome, QuestionWithoutDialogKeepsTheSession) {
    EXPECT_FALSE(gCifsQuestion("Failed CIFS mounted home check. Close session now?"));
}

}  // namespace

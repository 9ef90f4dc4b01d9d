// An indicator's life without a server: the program it started (pid
// cleared when reaped, only a live child killed), the attribute record it
// enters and removes, and indicators that never make it into the tray.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "config/app_attributes.h"
#include "core/child_reaper.h"
#include "functions/function_table.h"
#include "harness/process.h"
#include "shell/indicator.h"
#include "wm/lumo_flags.h"

namespace {

// A text the attribute code takes over (it frees it with delete[]).
char* NewText(const char* s) {
    char* t = new char[std::strlen(s) + 1];
    std::strcpy(t, s);
    return t;
}

class IndicatorLife : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitChildReaper());
        BuildFunctionHash();
    }
    void TearDown() override {
        DeleteAllIndicators();
        ClearAppAttributes(false);
    }
};

TEST_F(IndicatorLife, AProgramThatEndedBeforeDockingLeavesNoPidBehind) {
    auto* i = new Indicator("sleep 30", "sleeper", "", "", "");
    ASSERT_TRUE(gExternalTrayItems.Contains(i));
    const pid_t pid = i->pid;
    ASSERT_GT(pid, 1);
    kill(pid, SIGKILL);
    ASSERT_TRUE(harness::WaitUntil(
        [&] {
            ReapFinishedChildren();
            return i->pid == 0;
        },
        std::chrono::seconds(10)));
    // Still waiting for its window; nothing of the old number is signalled.
    EXPECT_TRUE(gExternalTrayItems.Contains(i));
    EXPECT_FALSE(RemoveIndicatorByPid(pid));
    delete i;
    EXPECT_FALSE(gExternalTrayItems.Contains(i));
}

TEST_F(IndicatorLife, DestroyingKillsTheProgramItStarted) {
    auto* i = new Indicator("sleep 30", "sleeper", "", "", "");
    const pid_t pid = i->pid;
    ASSERT_GT(pid, 1);
    delete i;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(IndicatorLife, OnlyTheAttributeRecordItEnteredGoes) {
    auto trayFlag = [](const char* name) {
        AppAttributes* a = gAppAttrHash ? gAppAttrHash->Find(name) : nullptr;
        return a ? static_cast<int>((a->mask & WF_TRAY_INDICATOR) != 0) : -1;
    };
    // An rc record first: the indicator's hides it while it lives.
    SetAppAttributes(NewText("foo"), NewAppAttribute(NewText("NO_TITLE"), nullptr, nullptr));
    ASSERT_EQ(trayFlag("foo"), 0);
    auto* i = new Indicator("ZORWM_TOGGLE_KB", "foo", "", "", "");
    EXPECT_EQ(trayFlag("foo"), 1);
    delete i;
    EXPECT_EQ(trayFlag("foo"), 0);
    // Without a record of its own the name is no tray window any more.
    auto* j = new Indicator("ZORWM_TOGGLE_KB", "bar", "", "", "");
    EXPECT_EQ(trayFlag("bar"), 1);
    delete j;
    EXPECT_EQ(trayFlag("bar"), -1);
}

TEST_F(IndicatorLife, IndicatorsThatNeverReachTheTray) {
    const int listed = gIndicators.count, waiting = gExternalTrayItems.count;
    auto* bad = new Indicator("ZORWM_NOPE", "nope", "tip", "", "");
    EXPECT_FALSE(gIndicators.Contains(bad));
    EXPECT_EQ(bad->tooltip, nullptr);
    delete bad;
    // Without a taskbar a dock fails and leaves no indicator.
    EXPECT_FALSE(DockNewTrayWindow(0x1234, 0));
    EXPECT_EQ(gIndicators.count, listed);
    EXPECT_EQ(gExternalTrayItems.count, waiting);
    // A configured function lists it with the default image.
    auto* ok = new Indicator("ZORWM_TOGGLE_KB", "kb", "", "", "");
    EXPECT_TRUE(gIndicators.Contains(ok));
    EXPECT_EQ(FindKbIndicator(), ok);
    auto* run = new Indicator("CLICK_EXEC_PROG true", "run", "", "", "");
    EXPECT_STREQ(run->imageName, "system-run");
    EXPECT_STREQ(run->imageContext, "Actions");
    EXPECT_EQ(run->functionNumber, 136);
}

}  // namespace

// The clock update keeps the pending callbacks of the main queue and queues
// the periodic ones once; it is refused while the screen is locked.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/folder_checks.h"
#include "config/folder_loaders.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/timer.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "services/screen_saver.h"
#include "shell/quick_launch.h"

namespace {

int gRuns = 0;
void Pending() { ++gRuns; }

int CountOf(GlobalCallback::Func f) {
    int n = 0;
    for (ListNode<TimeoutInfo>* node = gTimer->queue.head; node; node = node->next) {
        auto* g = dynamic_cast<GlobalCallback*>(node->item->callback);
        if (g && g->func == f) ++n;
    }
    return n;
}

const TimeoutInfo* Find(GlobalCallback::Func f) {
    for (ListNode<TimeoutInfo>* node = gTimer->queue.head; node; node = node->next) {
        auto* g = dynamic_cast<GlobalCallback*>(node->item->callback);
        if (g && g->func == f) return node->item;
    }
    return nullptr;
}

class ClockUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gTimer) gTimer = new Timer;
        gTimer->ResetAllTimeouts();
        savedDelay_ = CheckDirDelay;
        CheckDirDelay = 30;
        gTimer->SetTimeout(30000, new GlobalCallback(CheckFoldersTimer));
        gTimer->SetTimeout(5000, new GlobalCallback(Pending));
        savedTz_ = getenv("TZ") ? getenv("TZ") : "";
        hadTz_ = getenv("TZ") != nullptr;
        unsetenv("TZ");
    }
    void TearDown() override {
        gTimer->ResetAllTimeouts();
        CheckDirDelay = savedDelay_;
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
    }
    int savedDelay_ = 0;
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(ClockUpdate, PendingCallbacksSurviveAndPeriodicOnesAreQueuedOnce) {
    const TimeoutInfo* before = Find(Pending);
    ASSERT_NE(before, nullptr);
    const int64_t sec = before->sec, usec = before->usec;
    EXPECT_EQ(ExecFunction(ZORWM_UPDATE_CLOCK), 1);
    const TimeoutInfo* after = Find(Pending);
    ASSERT_NE(after, nullptr) << "a menu or session time-out was lost";
    EXPECT_EQ(after->sec, sec);
    EXPECT_EQ(after->usec, usec);
    EXPECT_EQ(CountOf(CheckFoldersTimer), 1);
    EXPECT_EQ(getenv("TZ"), nullptr);  // the zone was only borrowed
    EXPECT_EQ(ExecFunction(ZORWM_UPDATE_CLOCK), 1);
    EXPECT_EQ(CountOf(CheckFoldersTimer), 1);
    EXPECT_EQ(gTimer->Count(), 2);
    // The wallpaper rotation is one of them.
    const int period = WallPaperPeriod;
    WallPaperPeriod = 5;
    EXPECT_EQ(ExecFunction(ZORWM_UPDATE_CLOCK), 1);
    EXPECT_EQ(ExecFunction(ZORWM_UPDATE_CLOCK), 1);
    EXPECT_EQ(gTimer->Count(), 3);
    WallPaperPeriod = period;
}

TEST_F(ClockUpdate, RefusedWhileLocked) {
    gScreenSaver = new class ScreenSaver("internal", 60);
    gScreenSaver->locker = new Panel;
    class ScreenSaver* const saver = gScreenSaver;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExecFunction(ZORWM_UPDATE_CLOCK), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dar-od: Ignored attempt to change system time during screen locked!\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(gScreenSaver, saver);
    EXPECT_EQ(gTimer->Count(), 2);
    delete gScreenSaver->locker;
    gScreenSaver->locker = nullptr;
    // Unlocked, the saver object is made anew from the settings (none here).
    char* savedCmd = ScreenSaver;
    ScreenSaver = nullptr;
    EXPECT_EQ(ExecFunction(ZORWM_UPDATE_CLOCK), 1);
    EXPECT_EQ(gScreenSaver, nullptr);
    ScreenSaver = savedCmd;
}

TEST(ReloadFunctions, AnswerOneWithoutAServer) {
    for (uint32_t n :
         {ZORWM_UPDATE_RECENTSMENU, ZORWM_UPDATE_WINPROP, ZORWM_CURSOR_WAIT, ZORWM_CURSOR_SYS})
        EXPECT_EQ(ExecFunction(n), 1) << n;
}

// The last group's answers: 1 for every function performed here, 0 for
// those that need a target (an icon, a value, a window record). The clock
// update while locked is shown above.
TEST(ReloadFunctions, AnswerTable) {
    const struct {
        uint32_t number;
        int answer;
    } kCases[] = {
        {ZORWM_EXEC_ICON, 0},
        {ZORWM_ICON_OPEN_WITH, 0},
        {ZORWM_DELETE_ICON, 0},
        {ZORWM_ICON_PROPERTIES, 0},
        {ZORWM_ICON_SEND_TO_PAGE, 0},
        {ZORWM_UPDATE_VAL, 0},
        {ZORWM_UPDATE_ICONFILENAME, 0},
        {ZORWM_WINPROP_ADD, 0},
        {ZORWM_WINPROP_DEL, 0},
        {ZORWM_WINPROP_EDIT, 0},
        {ZORWM_ICON_SEND_TO_EMAIL, 1},
        {ZORWM_ICON_ITEM_CREATE, 1},
        {ZORWM_ICON_SEND_TO_FOLDER, 1},
        {ZORWM_ICON_CUT, 1},
        {ZORWM_ICON_RENAME, 1},
        {ZORWM_UPDATE_TRASH, 1},
        {ZORWM_DND_COPY, 1},
        {ZORWM_DND_MOVE, 1},
        {ZORWM_DND_LINK, 1},
        {ZORWM_DND_CANCEL, 1},
        {ZORWM_BASE_KB, 1},
        {ZORWM_ALT_KB, 1},
        {ZORWM_ALT2_KB, 1},
        {ZORWM_ALT3_KB, 1},
        {ZORWM_TOGGLE_KB, 1},
        {ZORWM_NUMLOCK_ON, 1},
        {ZORWM_NUMLOCK_OFF, 1},
        {ZORWM_NUMLOCK_TOGGLE, 1},
        {ZORWM_TOGGLE_ALL_MOUSE_OPS, 1},
        {ZORWM_UPDATE_RECENTSMENU, 1},
        {ZORWM_UPDATE_TOOLBAR, 1},
        {ZORWM_UPDATE_CLOCK, 1},
        {ZORWM_UPDATE_WINPROP, 1},
        {ZORWM_CURSOR_WAIT, 1},
        {ZORWM_CURSOR_SYS, 1},
        {ZORWM_TRAY_EXPAND, 1},
        {ZORWM_TRAY_SHRINK, 1},
        {ZORWM_TRAY_TOGGLE, 1},
    };
    const bool mouseOps = AllMouseOps;
    for (const auto& c : kCases) EXPECT_EQ(ExecFunction(c.number), c.answer) << c.number;
    AllMouseOps = mouseOps;
}

// Every number of the group, in one pass: 0 for those performed elsewhere,
// 1 for all the others, the shell's rebuilds included (they find no desktop
// or taskbar here). A start-menu reload asked for while one runs does nothing.
TEST(ReloadFunctions, EveryNumberOfTheGroupAnswers) {
    const uint32_t kElsewhere[] = {ZORWM_EXEC_ICON,           ZORWM_ICON_OPEN_WITH,
                                   ZORWM_DELETE_ICON,         ZORWM_ICON_PROPERTIES,
                                   ZORWM_ICON_SEND_TO_PAGE,   ZORWM_UPDATE_VAL,
                                   ZORWM_UPDATE_ICONFILENAME, ZORWM_WINPROP_ADD,
                                   ZORWM_WINPROP_DEL,         ZORWM_WINPROP_EDIT};
    const bool desktop = UseDesktop, mouseOps = AllMouseOps;
    UseDesktop = false;
    MenuItem running;
    InitMenuItem(&running);
    MenuItem* const items = gStartMenuItems;
    gStartMenuItems = &running;  // freed by a reload that ran anyway
    gStartMenuReloading = true;
    for (uint32_t n = ZORWM_EXEC_ICON; n <= ZORWM_TRAY_TOGGLE; ++n) {
        const bool elsewhere =
            std::find(std::begin(kElsewhere), std::end(kElsewhere), n) != std::end(kElsewhere);
        EXPECT_EQ(ExecFunction(n), elsewhere ? 0 : 1) << n;
    }
    EXPECT_EQ(gStartMenuItems, &running);
    gStartMenuReloading = false;
    gStartMenuItems = items;
    UseDesktop = desktop;
    AllMouseOps = mouseOps;
}

// The switch inverts the setting and holds down exactly the quick-launch
// buttons that run it, by number or through a command line naming it.
TEST(ReloadFunctions, MouseOpsSwitchHoldsItsQuickLaunchButtons) {
    auto item = [](uint32_t function, const char* exec) {
        MenuItem m;
        InitMenuItem(&m);
        m.function = function;
        m.exec = const_cast<char*>(exec);
        return m;
    };
    MenuItem byNumber = item(ZORWM_TOGGLE_ALL_MOUSE_OPS, nullptr);
    MenuItem byCommand = item(93, "duz-ezavez ZORWM_TOGGLE_ALL_MOUSE_OPS 0");
    MenuItem withoutBlank = item(93, "echo ZORWM_TOGGLE_ALL_MOUSE_OPS");
    MenuItem other = item(93, "xterm");
    ToolbarButton a(0, Rect{}, &byNumber, nullptr, false);
    ToolbarButton b(0, Rect{}, &byCommand, nullptr, false);
    ToolbarButton c(0, Rect{}, &withoutBlank, nullptr, false);
    ToolbarButton d(0, Rect{}, &other, nullptr, false);
    AllMouseOps = false;
    for (bool expected : {true, false}) {
        EXPECT_EQ(ExecFunction(ZORWM_TOGGLE_ALL_MOUSE_OPS), 1);
        EXPECT_EQ(AllMouseOps, expected);
        EXPECT_EQ(a.heldDown, expected);
        EXPECT_EQ(b.heldDown, expected);
        EXPECT_FALSE(c.heldDown);
        EXPECT_FALSE(d.heldDown);
    }
    for (MenuItem* m : {&byNumber, &byCommand, &withoutBlank, &other}) m->exec = nullptr;
}

}  // namespace

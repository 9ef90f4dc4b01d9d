// The taskbar clock without a server: its rectangle in the tray, the
// damping of the text position, the texts of too long formats, and the
// tick that reports a stepped system clock and keeps itself queued once.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/callback.h"
#include "core/timer.h"
#include "harness/wm_screen.h"
#include "shell/clock.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"

namespace {

// Gives each test a screen, an empty timer queue and a fresh Taskbar. UseClock and
// gTaskButtonHeight are globals shared with other tests, so their values are saved and put back.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetUpScreen(1024, 768);
        if (!gTimer) gTimer = new Timer;
        gTimer->ResetAllTimeouts();
        savedUseClock_ = UseClock;
        savedHeight_ = gTaskButtonHeight;
        // Set before the Taskbar is built, because its constructor already queues the clock's
        // tick.
        UseClock = true;
        gTaskButtonHeight = 45;
        gClockTestOffset = 0;
        gClockLastTick = 0;
        bar_ = new Taskbar(1);
        gTaskbar = bar_;
    }
    void TearDown() override {
        // The bar goes while the screen still exists, and the queue is emptied afterwards so that
        // no entry pointing to the deleted bar can fire in a later test.
        delete bar_;
        gTaskbar = nullptr;
        gTimer->ResetAllTimeouts();
        gClockTestOffset = 0;
        gClockLastTick = 0;
        UseClock = savedUseClock_;
        gTaskButtonHeight = savedHeight_;
        harness::TearDownScreen();
    }
    // Counts the queued entries that would call OnClockTimer on this very bar. The dynamic_cast
    // gives null for callbacks of other types, so unrelated timers are passed over.
    int Ticks() const {
        int n = 0;
        for (ListNode<TimeoutInfo>* node = gTimer->queue.head; node; node = node->next) {
            auto* c = dynamic_cast<Callback<Taskbar>*>(node->item->callback);
            if (c && c->object == bar_ && c->method == &Taskbar::OnClockTimer) ++n;
        }
        return n;
    }
    Taskbar* bar_ = nullptr;
    bool savedUseClock_ = true;
    int savedHeight_ = 0;
};

TEST_F(ClockTest, RectangleInTheTray) {
    // In one line the clock stands 3 pixels after the indicators (72 + 3 = 75), otherwise at 3.
    // With buttons 45 high it is at least 47 high, and a text of 60 makes it 60. It sits at the
    // bottom of the tray, 90 - 47 = 43, but never above 1: 45 - 47 would be -2. Without UseClock
    // all four values are 0.
    struct Case {
        bool useClock;
        int position;
        bool oneLine;
        int indicators, clockW, clockH, trayH;
        Rect want;
    } cases[] = {
        {true, 0, true, 0, 40, 12, 45, {3, 1, 40, 47}},
        {true, 1, true, 72, 40, 12, 45, {75, 1, 40, 47}},
        {true, 0, false, 72, 40, 12, 90, {3, 43, 40, 47}},
        {true, 2, true, 72, 40, 12, 120, {75, 73, 40, 47}},
        {true, 0, true, 0, 40, 60, 60, {3, 1, 40, 60}},
        {false, 0, true, 10, 40, 12, 45, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        UseClock = c.useClock;
        bar_->position = c.position;
        bar_->trayInOneLine = c.oneLine;
        bar_->indicatorsWidth = c.indicators;
        bar_->clockWidth = c.clockW;
        bar_->clockHeight = c.clockH;
        bar_->trayHeight = c.trayH;
        Rect r;
        bar_->GetClockRect(&r);
        EXPECT_EQ(r.x, c.want.x) << c.position << " " << c.oneLine;
        EXPECT_EQ(r.y, c.want.y) << c.position << " " << c.oneLine;
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
}

TEST(ClockDamping, OnePixelStaysMoreMoves) {
    // Far from any wanted value, so that the first step counts as a move.
    int last = -1000;
    // The comparison is with the last drawn value, not the last wanted one: 21 and then 19 are two
    // apart, yet each is one from 20 and stays there. 22 is two away and moves; 23 then stays at
    // 22.
    struct Step {
        int wanted, drawn;
    } steps[] = {{20, 20}, {21, 20}, {19, 20}, {22, 22}, {23, 22}, {20, 20}, {20, 20}};
    for (const Step& s : steps) EXPECT_EQ(DampClockCoordinate(s.wanted, &last), s.drawn);
}

TEST(ClockText, TooLongOrEmptyFormatsGiveNoGarbage) {
    char out[128];
    // The fill has no terminator, so a buffer left untouched by the 200 character format would not
    // compare equal to "".
    std::memset(out, 'x', sizeof out);
    const std::string longFormat(200, 'A');
    FormatClockText(longFormat.c_str(), 0, out, sizeof out);
    EXPECT_STREQ(out, "");
    std::memset(out, 'x', sizeof out);
    // 127 characters fit with the terminator.
    const std::string fits(127, 'B');
    FormatClockText(fits.c_str(), 0, out, sizeof out);
    EXPECT_EQ(std::string(out), fits);
    // The buffer still holds the 127 letters here, so the empty format has to clear it actively.
    FormatClockText("", 0, out, sizeof out);
    EXPECT_STREQ(out, "");
    FormatClockText(nullptr, 0, out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST(ClockText, TheSizeIsTakenFromEveryDayAndMonthName) {
    const time_t now = 1798368384;  // a Sunday in December
    // A format without names needs one text only, and its time is 23:59 whatever `now` is.
    EXPECT_EQ(ClockSizeTexts("%R", now), std::vector<std::string>{"23:59"});
    const std::vector<std::string> days = ClockSizeTexts("%a", now);
    EXPECT_EQ(days.size(), 7u);
    EXPECT_NE(std::find(days.begin(), days.end(), "Wed"), days.end());
    // Seven days times twelve months give 84 texts. The day number stays 31 even for September:
    // the texts serve for measuring and need not be real dates. The English names expected here
    // are those of the "C" locale, in which a program starts.
    const std::vector<std::string> both = ClockSizeTexts("%A %d %B", now);
    EXPECT_EQ(both.size(), 84u);
    EXPECT_NE(std::find(both.begin(), both.end(), "Wednesday 31 September"), both.end());
    EXPECT_TRUE(ClockSizeTexts("", now).empty());
    EXPECT_TRUE(ClockSizeTexts(nullptr, now).empty());
}

TEST_F(ClockTest, ConstructionArmsOneTick) {
    // No test code has called OnClockTimer yet, so the one entry comes from the constructor in
    // SetUp.
    EXPECT_EQ(Ticks(), 1);
    ASSERT_NE(bar_->clockFormat, nullptr);
    EXPECT_STREQ(bar_->clockFormat, "%R");
}

TEST_F(ClockTest, SteppedClockIsReportedAndTheTickStaysQueuedOnce) {
    // Up to 15 seconds either way pass silently; 16 is the first step reported.
    struct Case {
        int step;
        bool reported;
    } cases[] = {{0, false}, {10, false}, {-10, false}, {15, false}, {-15, false},
                 {16, true}, {20, true},  {-20, true},  {3600, true}};
    for (const Case& c : cases) {
        std::string err;
        // Both ticks within one second of the system clock, so that the
        // step is exactly the offset.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const time_t before = time(nullptr);
            // The tick is called by hand here, so the entries already queued are removed before
            // each call. The count of 1 at the end is then what the second call queued itself.
            gTimer->ResetAllTimeouts();
            gClockTestOffset = 0;
            gClockLastTick = 0;
            bar_->OnClockTimer();  // the first tick takes the time
            gTimer->ResetAllTimeouts();
            gClockTestOffset = c.step;
            testing::internal::CaptureStderr();
            bar_->OnClockTimer();
            err = testing::internal::GetCapturedStderr();
            // If a second passed in between, the tick would see the offset plus one, and a step of
            // 15 would be reported like 16. Such a run is repeated, up to three attempts in all.
            if (time(nullptr) == before) break;
        }
        EXPECT_EQ(err.find("Taskbar time counter was not advanced: ") != std::string::npos,
                  c.reported)
            << c.step << ": " << err;
        if (c.reported) {
            // The message gives the earlier time minus the new one, so a step of 20 forward reads
            // "= -20!!!!".
            EXPECT_NE(err.find("= " + std::to_string(-c.step) + "!!!!"), std::string::npos) << err;
        }
        EXPECT_EQ(Ticks(), 1) << c.step;
    }
}

TEST_F(ClockTest, WithoutUseClockTheTickStopsForGood) {
    // Removes the tick queued by the constructor; anything counted below would come from the call
    // itself.
    gTimer->ResetAllTimeouts();
    UseClock = false;
    bar_->OnClockTimer();
    EXPECT_EQ(Ticks(), 0);
}

}  // namespace

// What managing a window costs dar-od in X requests, counted on its
// connection through the benchmarks' protocol proxy: a frame is created
// with what it shows, and nothing is sent that changes nothing (a configure
// to the place a window was created at, a clearing of a window that shows
// its background only, a property written twice with the same value).
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/proxy_fixture.h"
// clang-format on

#include <X11/Xproto.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/managed.h"

namespace {

class ManageRequestsTest : public ProxiedTaskbarTest {
protected:
    // Maps a window and waits until it has the focus and dar-od is idle.
    Window MapFocused(int at, const char* name) {
        Window w = MapWindow(100 + at, 100 + at, 300, 200, name);
        EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == w; })) << wm->Log();
        EXPECT_TRUE(harness::WaitIdle(*x)) << wm->Log();
        return w;
    }
};

// The second window of the desktop: its frame, its task button, its focus
// and the first window's look of a window without the focus.
TEST_F(ManageRequestsTest, ASecondWindowCostsNoRequestThatChangesNothing) {
    tree->UseShippedTheme();
    StartOnProxy({});
    MapFocused(0, "first");
    proxy_->Reset();
    MapFocused(80, "second");
    struct Case {
        int opcode;
        const char* name;
        long most;
    };
    const Case cases[] = {
        {X_ConfigureWindow, "ConfigureWindow", 9},
        {X_ClearArea, "ClearArea", 18},
        {X_ChangeWindowAttributes, "ChangeWindowAttributes", 21},
        {X_ChangeProperty, "ChangeProperty", 12},
        {X_MapWindow, "MapWindow", 4},
    };
    for (const Case& c : cases) EXPECT_LE(proxy_->requestsOf(c.opcode), c.most) << c.name;
    EXPECT_TRUE(wm->Alive());
}

// The desktop's first window: its properties come in one batch, as every
// later window's do, not in a round trip each.
TEST_F(ManageRequestsTest, TheFirstWindowIsReadInOneBatch) {
    StartOnProxy({});
    // The keymap that setxkbmap sets after the first draw brings dar-od a
    // keyboard mapping to read: it is not the window's.
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ChildrenNamed(wm->pid(), "setxkbmap").empty();
    })) << wm->Log();
    EXPECT_TRUE(harness::WaitIdle(*x)) << wm->Log();
    proxy_->Reset();
    Window w = MapWindow(100, 100, 300, 200, "first");
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == w; })) << wm->Log();
    EXPECT_LE(proxy_->requestsOf(X_GetProperty), 28);
    EXPECT_LE(proxy_->replies(), 5);  // round trips
    EXPECT_TRUE(wm->Alive());
}

// The server handles a new window's map before its shortcut keys are
// grabbed: no key grab goes ahead of the first map dar-od sends for it.
TEST_F(ManageRequestsTest, ANewWindowIsMappedBeforeItsKeysAreGrabbed) {
    StartOnProxy({});
    EXPECT_TRUE(harness::WaitIdle(*x)) << wm->Log();
    proxy_->Trace(true);
    Window w = MapWindow(100, 100, 300, 200, "first");
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == w; })) << wm->Log();
    proxy_->Trace(false);
    const std::vector<int> trace = proxy_->TakeTrace();
    const auto map = std::find(trace.begin(), trace.end(), X_MapWindow);
    const auto key = std::find(trace.begin(), trace.end(), X_GrabKey);
    ASSERT_NE(map, trace.end());
    ASSERT_NE(key, trace.end()) << "no shortcut key was grabbed";
    EXPECT_LT(map - trace.begin(), key - trace.begin());
    EXPECT_TRUE(wm->Alive());
}

// Below the width limit of task buttons, every new window narrows the
// buttons of the others: each is moved and resized once, and one that looks
// the same narrower (its short title stays whole) is neither exposed nor
// drawn again, and what the narrowing uncovers of the bar brings dar-od no
// exposure either.
TEST_F(ManageRequestsTest, NarrowedTaskButtonsAreNotDrawnAgain) {
    tree->UseShippedTheme();
    StartOnProxy({});
    for (int i = 0; i < 8; ++i) MapFocused(20 * i, "t");
    proxy_->Reset();
    MapFocused(200, "t");
    // The new window's own drawing and the old focus's look, without one
    // drawing per narrowed button.
    EXPECT_LE(proxy_->requestsOf(X_CopyArea), 5);
    EXPECT_LE(proxy_->eventsOf(Expose), 11);
    EXPECT_TRUE(wm->Alive());
}

}  // namespace

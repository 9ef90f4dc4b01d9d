// Shortcut keys from the rc file pressed with xdotool: a command binding
// and a function binding, with NumLock or CapsLock on as well, on the
// desktop and in a client window, where a window function takes the
// focused client wherever the pointer is; the lone Super key acts on its release
// and only when no other key came in between.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <unistd.h>

#include <string>

#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

class KeysTest : public harness::EwmhTest {
protected:
    void StartWithKeys() {
        ran = tree->root() + "/ran";
        super = tree->root() + "/super";
        Start({}, {"[ShortCutKeys]", "Ctrl|Alt|k = \"echo k >> " + ran + "\"",
                   "Ctrl|Alt|n = ZORWM_CHANGE_WIN", "None|Super_L = \"echo s >> " + super + "\""});
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        harness::RunResult r = harness::Run(argv, tree->env(xvfb->display()));
        ASSERT_EQ(r.code, 0) << r.err;
    }
    size_t Lines(const std::string& file) {
        std::string text = harness::ReadFile(file);
        size_t n = 0;
        for (char c : text) n += c == '\n';
        return n;
    }
    std::string ran, super;
};

TEST_F(KeysTest, BindingsRunAlsoWithNumLockOrCapsLock) {
    StartWithKeys();
    // On the desktop (no window yet).
    Keys({"ctrl+alt+k"});
    ASSERT_TRUE(harness::WaitUntil([&] { return Lines(ran) == 1; })) << wm->Log();
    Window w1 = Open("one", {}, {}, 0, 10, 40, 200, 150);
    Window w2 = Open("two", {}, {}, 0, 400, 40, 200, 150);
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w2; }));
    // In a focused client, with the lock keys on.
    Keys({"ctrl+alt+k"});
    ASSERT_TRUE(harness::WaitUntil([&] { return Lines(ran) == 2; })) << wm->Log();
    Keys({"Num_Lock", "ctrl+alt+k", "Num_Lock"});
    ASSERT_TRUE(harness::WaitUntil([&] { return Lines(ran) == 3; })) << wm->Log();
    Keys({"Caps_Lock", "ctrl+alt+k", "Caps_Lock"});
    ASSERT_TRUE(harness::WaitUntil([&] { return Lines(ran) == 4; })) << wm->Log();
    // Other modifiers do not match.
    Keys({"ctrl+alt+shift+k"});
    Idle();
    EXPECT_EQ(Lines(ran), 4u);
    // A function binding: the focus goes round.
    Keys({"ctrl+alt+n"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w1; })) << wm->Log();
}

TEST_F(KeysTest, WindowBindingTakesTheFocusedClientNotTheOneUnderThePointer) {
    // The client focused a window of its own inside its top-level, and the
    // pointer rests on another client: the binding minimises the first.
    Start({}, {"[ShortCutKeys]", "Ctrl|Alt|m = ZORWM_MINIMIZE"});
    Window one = Open("one", {}, {}, 0, 10, 40, 200, 150);
    Window two = Open("two", {}, {}, 0, 400, 40, 200, 150);
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == two; }));
    Window inner = XCreateSimpleWindow(x->dpy(), two, 10, 10, 50, 50, 0, 0, 0xffffff);
    XMapWindow(x->dpy(), inner);
    XSync(x->dpy(), False);
    XSetInputFocus(x->dpy(), inner, RevertToParent, CurrentTime);
    XSync(x->dpy(), False);
    harness::RunResult r =
        harness::Run({"xdotool", "mousemove", "60", "100"}, tree->env(xvfb->display()));
    ASSERT_EQ(r.code, 0) << r.err;
    Idle();
    Keys({"ctrl+alt+m"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::WmState(*x, two) == IconicState; })) << wm->Log();
    EXPECT_EQ(harness::WmState(*x, one), NormalState);
}

TEST_F(KeysTest, LoneSuperKeyActsOnItsRelease) {
    StartWithKeys();
    Open("one", {}, {}, 0, 10, 40, 200, 150);
    Keys({"super+x"});
    Keys({"Super_L"});
    ASSERT_TRUE(harness::WaitUntil([&] { return Lines(super) >= 1; })) << wm->Log();
    Idle();
    EXPECT_EQ(Lines(super), 1u);
}

}  // namespace

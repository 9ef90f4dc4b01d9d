// Keyboard layouts on Xvfb's XKB: NumLock, the group functions through the
// FIFO, the server's own switching, per-window groups and the start group.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
// clang-format on

#include <chrono>
#include <string>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

using namespace std::chrono_literals;

class KeyboardLayoutTest : public harness::WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        for (const std::string& file :
             {tree->system() + "/en.rar-orud", tree->system() + "/theme/default.themerc",
              tree->system() + "/theme/current.themerc"}) {
            std::string text = harness::ReadFile(file);
            size_t p = text.find("\n" + key + " =");
            if (p != std::string::npos) text.erase(p + 1, text.find('\n', p + 1) - p);
            if (file.find("en.rar-orud") == std::string::npos) {
                ASSERT_TRUE(harness::WriteFile(file, text));
                continue;
            }
            size_t vars = text.find("[Variables]\n");
            ASSERT_NE(vars, std::string::npos);
            text.insert(vars + 12, key + " = " + value + "\n");
            ASSERT_TRUE(harness::WriteFile(file, text));
        }
    }
    harness::RunResult Tool(const std::vector<std::string>& argv) {
        return harness::Run(argv, tree->env(xvfb->display()));
    }
    // The FIFO is made a moment after dar-od claims the root.
    void Fifo(const std::string& function) {
        const std::string fifo = harness::FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(harness::WaitUntil([&] { return harness::WriteFifo(fifo, function + "\n"); }));
    }
    // The FIFO and the X connection are read apart: a function written
    // before is done once an unknown name written after it is logged.
    void FifoSync() {
        const std::string ping = "ZORWM_PING_" + std::to_string(++pings);
        Fifo(ping);
        ASSERT_TRUE(wm->WaitForLog("invalid function name: '" + ping));
    }
    int pings = 0;
    static int Group(harness::XClient& c) {
        XkbStateRec st;
        if (XkbGetState(c.dpy(), XkbUseCoreKbd, &st) != Success) return -1;
        return st.locked_group;
    }
    bool NumLockOn() {
        harness::RunResult r = Tool({"xset", "q"});
        size_t p = r.out.find("Num Lock:");
        return p != std::string::npos && r.out.compare(p + 9, 7, "    on ") == 0;
    }
    // A function that changes nothing shows its effect only through the
    // ones after it: the group of the next toggle is checked instead.
    // Waits for the server's group, then until dar-od has handled the state
    // change too (the FIFO's next function must not race it).
    bool WaitGroup(harness::XClient& c, int group) {
        return harness::WaitUntil([&] { return Group(c) == group; }, 10s) && harness::WaitIdle(c);
    }
};

TEST_F(KeyboardLayoutTest, NumLockIsSetAtStartAndToggles) {
    StartWm();
    EXPECT_TRUE(harness::WaitUntil([&] { return NumLockOn(); }, 10s)) << Tool({"xset", "q"}).out;
    Fifo("ZORWM_NUMLOCK_TOGGLE");
    EXPECT_TRUE(harness::WaitUntil([&] { return !NumLockOn(); }, 10s));
    Fifo("ZORWM_NUMLOCK_TOGGLE");
    EXPECT_TRUE(harness::WaitUntil([&] { return NumLockOn(); }, 10s));
    Fifo("ZORWM_NUMLOCK_OFF");
    EXPECT_TRUE(harness::WaitUntil([&] { return !NumLockOn(); }, 10s));
}

TEST_F(KeyboardLayoutTest, GroupFunctionsFollowTheLayoutNames) {
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    // One layout: no other group exists.
    Fifo("ZORWM_ALT_KB");
    Fifo("ZORWM_TOGGLE_KB");
    FifoSync();
    EXPECT_EQ(Group(c), 0);
    ASSERT_EQ(Tool({"setxkbmap", "-layout", "us,ru"}).code, 0);
    // Two layouts: toggling alternates 0 and 1; group 2 does not exist.
    // dar-od has read the new names once it answers a later request.
    ASSERT_TRUE(harness::WaitIdle(c));
    Fifo("ZORWM_TOGGLE_KB");
    ASSERT_TRUE(WaitGroup(c, 1));
    Fifo("ZORWM_TOGGLE_KB");
    EXPECT_TRUE(WaitGroup(c, 0));
    // Had group 2 been recorded, the toggle would go back to 0.
    Fifo("ZORWM_ALT2_KB");
    Fifo("ZORWM_TOGGLE_KB");
    EXPECT_TRUE(WaitGroup(c, 1));
    Fifo("ZORWM_BASE_KB");
    EXPECT_TRUE(WaitGroup(c, 0));

    // Three layouts cycle 0, 1, 2, 0.
    ASSERT_EQ(Tool({"setxkbmap", "-layout", "us,ru,de"}).code, 0);
    // dar-od has read the new names once it answers a later request.
    ASSERT_TRUE(harness::WaitIdle(c));
    Fifo("ZORWM_ALT2_KB");
    ASSERT_TRUE(WaitGroup(c, 2));
    Fifo("ZORWM_BASE_KB");
    EXPECT_TRUE(WaitGroup(c, 0));
    for (int expected : {1, 2, 0}) {
        Fifo("ZORWM_TOGGLE_KB");
        EXPECT_TRUE(WaitGroup(c, expected)) << expected;
    }
}

// The server's own switching is a change of its locked group that dar-od did
// not ask for. (Xvfb's XTEST keyboard keeps the keymap it started with, so
// xdotool cannot press a group-switch key there: another client locks the
// group instead.)
TEST_F(KeyboardLayoutTest, ServerSwitchingIsFollowedAndWrittenBack) {
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_EQ(Tool({"setxkbmap", "-layout", "us,ru", "-option", "grp:alt_shift_toggle"}).code, 0);
    // dar-od has read the new names once it answers a later request.
    ASSERT_TRUE(harness::WaitIdle(c));
    Fifo("ZORWM_TOGGLE_KB");
    ASSERT_TRUE(WaitGroup(c, 1));
    XkbLockGroup(c.dpy(), XkbUseCoreKbd, 0);
    c.Sync();
    ASSERT_TRUE(WaitGroup(c, 0));
    ASSERT_TRUE(harness::WaitIdle(c));  // dar-od has seen the state change
    // dar-od followed: its toggle goes to group 1 again, not back to 0.
    Fifo("ZORWM_TOGGLE_KB");
    ASSERT_TRUE(WaitGroup(c, 1));
    XkbLockGroup(c.dpy(), XkbUseCoreKbd, 0);
    c.Sync();
    ASSERT_TRUE(WaitGroup(c, 0));
    ASSERT_TRUE(harness::WaitIdle(c));  // dar-od has seen the state change
    XkbLockGroup(c.dpy(), XkbUseCoreKbd, 1);
    c.Sync();
    ASSERT_TRUE(WaitGroup(c, 1));
    harness::WaitIdle(c);
    EXPECT_EQ(wm->Stop(), 0);
    expectRunningAtEnd = false;
    const std::string theme = harness::ReadFile(tree->home() + "/.zor/theme/current.themerc");
    EXPECT_NE(theme.find("baseKBLayout = false"), std::string::npos) << theme;
}

TEST_F(KeyboardLayoutTest, LastGroupIsChosenAtStart) {
    SetSetting("KbAtStart", "\"last\"");
    SetSetting("baseKBLayout", "false");
    {
        harness::XClient pre(xvfb->display());
        ASSERT_EQ(Tool({"setxkbmap", "-layout", "us,ru"}).code, 0);
    }
    StartWm();
    harness::XClient c(xvfb->display());
    EXPECT_TRUE(WaitGroup(c, 1));
}

TEST_F(KeyboardLayoutTest, HostileRulesNamesAreSurvived) {
    StartWm();
    harness::XClient c(xvfb->display());
    const Atom rules = c.atom("_XKB_RULES_NAMES");
    std::string noNul = std::string("evdev\0pc105\0us,ru", 17);  // no final NUL
    XChangeProperty(c.dpy(), c.root(), rules, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(noNul.data()),
                    static_cast<int>(noNul.size()));
    c.Sync();
    // The names were read: group 1 exists now.
    // dar-od has read the new names once it answers a later request.
    ASSERT_TRUE(harness::WaitIdle(c));
    Fifo("ZORWM_TOGGLE_KB");
    ASSERT_TRUE(WaitGroup(c, 1));
    std::string huge(5000, 'x');
    huge[3] = '\0';
    XChangeProperty(c.dpy(), c.root(), rules, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(huge.data()),
                    static_cast<int>(huge.size()));
    long numbers[3] = {1, 2, 3};
    XChangeProperty(c.dpy(), c.root(), rules, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(numbers), 3);
    c.Sync();
    EXPECT_TRUE(wm->WaitForLog("unavalable/wrong property _XKB_RULES_NAMES"));
    // Without names no group but the current one is chosen.
    ASSERT_TRUE(harness::WaitIdle(c));
    Fifo("ZORWM_BASE_KB");
    FifoSync();
    harness::WaitIdle(c);
    EXPECT_EQ(Group(c), 1);
}

TEST_F(KeyboardLayoutTest, EveryWindowKeepsItsOwnGroup) {
    SetSetting("OwnKbPerWindow", "true");
    {
        harness::XClient pre(xvfb->display());
        ASSERT_EQ(Tool({"setxkbmap", "-layout", "us,ru"}).code, 0);
    }
    StartWm();
    harness::XClient c(xvfb->display());
    Window a = c.CreateWindow(10, 10, 200, 100, "window-a");
    Window b = c.CreateWindow(300, 10, 200, 100, "window-b");
    c.Map(a);
    c.Map(b);
    ASSERT_TRUE(harness::WaitManaged(c, a));
    ASSERT_TRUE(harness::WaitManaged(c, b));
    auto activate = [&](Window w) {
        char id[32];
        snprintf(id, sizeof id, "0x%lx", w);
        ASSERT_EQ(Tool({"wmctrl", "-i", "-a", id}).code, 0);
        ASSERT_TRUE(harness::WaitUntil([&] {
            auto active = c.GetWindows(c.root(), "_NET_ACTIVE_WINDOW");
            return active && !active->empty() && (*active)[0] == w;
        }));
    };
    activate(a);
    Fifo("ZORWM_ALT_KB");
    ASSERT_TRUE(WaitGroup(c, 1));
    activate(b);
    EXPECT_TRUE(WaitGroup(c, 0)) << "b keeps the group it had";
    activate(a);
    EXPECT_TRUE(WaitGroup(c, 1)) << "a gets its group back";
    activate(b);
    EXPECT_TRUE(WaitGroup(c, 0));
}

}  // namespace

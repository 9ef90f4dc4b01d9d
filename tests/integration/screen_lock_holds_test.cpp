// The screen lock against what would open it without the password: a
// restart or a crash of dar-od, dar-od's own dialogs, menus and switcher
// asked for while locked, clicks, keys sent with XSendEvent, a grab another
// program holds when the lock comes, and the orderly end while locked.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <X11/keysym.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "harness/fifo.h"
#include "harness/lock_fixture.h"
#include "harness/process.h"
#include "harness/restart.h"
#include "harness/xclient.h"

using harness::kPassword;
using harness::LockTest;
using harness::SetVars;
using harness::WaitUntil;
using harness::XClient;

namespace {

constexpr unsigned long kGreen = 0x00ff00;

// A client behind the lock: a green managed window, and a small window of
// its own that holds the keyboard focus (override-redirect, so the focus
// stays where the client puts it) and records keys and clicks.
struct Behind {
    explicit Behind(XClient& c) : c(c) {
        shown = c.CreateWindow(100, 100, 300, 200, "green");
        XSetWindowBackground(c.dpy(), shown, kGreen);
        XSelectInput(c.dpy(), shown, ButtonPressMask);
        XSetWindowAttributes a;
        a.override_redirect = True;
        a.event_mask = KeyPressMask | ButtonPressMask;
        keys = XCreateWindow(c.dpy(), c.root(), 500, 500, 40, 40, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    }
    void Map() {
        c.Map(shown);
        XMapWindow(c.dpy(), keys);
        c.Sync();
    }
    // Types a letter with the focus on the client's window: true when the
    // client got it within the time.
    bool KeyReaches(std::chrono::milliseconds t, const std::string& display) {
        XEvent e;
        while (XCheckTypedWindowEvent(c.dpy(), keys, KeyPress, &e)) {
        }
        XSetInputFocus(c.dpy(), keys, RevertToParent, CurrentTime);
        c.Sync();
        harness::Run({"xdotool", "type", "q"}, {{"DISPLAY", display}});
        return WaitUntil(
            [&] {
                XSync(c.dpy(), False);
                return XCheckTypedWindowEvent(c.dpy(), keys, KeyPress, &e) == True;
            },
            t);
    }
    // The clicks the client got since the last call.
    int Clicks() {
        XSync(c.dpy(), False);
        XEvent e;
        int n = 0;
        while (XCheckTypedWindowEvent(c.dpy(), shown, ButtonPress, &e) ||
               XCheckTypedWindowEvent(c.dpy(), keys, ButtonPress, &e))
            ++n;
        return n;
    }
    XClient& c;
    Window shown = 0, keys = 0;
};

class HoldTest : public LockTest {
protected:
    // Locked: the locker covers the whole screen with nothing above it, no
    // pixel of the client shows, and another client cannot take the
    // keyboard.
    void ExpectLockHolds(XClient& c) {
        // A grab the test client gets by chance (between two images) is
        // given back at once: it must not keep dar-od from its own.
        auto keyboardHeld = [&] {
            int r =
                XGrabKeyboard(c.dpy(), c.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
            if (r == GrabSuccess) XUngrabKeyboard(c.dpy(), CurrentTime);
            XSync(c.dpy(), False);
            return r == AlreadyGrabbed;
        };
        ASSERT_TRUE(
            WaitUntil([&] { return Locker(c) != 0 && keyboardHeld(); }, std::chrono::seconds(15)))
            << wm->Log();
        XWindowAttributes la;
        ASSERT_TRUE(XGetWindowAttributes(c.dpy(), Locker(c), &la));
        EXPECT_EQ(la.x, 0);
        EXPECT_EQ(la.y, 0);
        EXPECT_EQ(la.width, 1280);
        EXPECT_EQ(la.height, 1024);
        EXPECT_TRUE(WaitUntil([&] { return WindowsAboveLocker(c) == 0; })) << wm->Log();
        EXPECT_FALSE(RootShows(c, kGreen, 0, 0, 1280, 1024)) << "the client shows through";
    }
    void Unlock(XClient& c) {
        // Escape empties the field (of the keys a test typed to the lock).
        Key("Escape");
        Type(kPassword);
        Key("Return");
        ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
        (void)c;
    }
};

// A locked dar-od that re-executes itself, by each way there is, comes back
// locked: the locker covers the screen, holds the keyboard, the client gets
// no key; the password opens it and the session goes on.
struct RestartWay {
    const char* name;
    int signal;  // 0: the restart function through the FIFO
};

class RestartHoldTest : public HoldTest, public ::testing::WithParamInterface<RestartWay> {};

TEST_P(RestartHoldTest, ComesBackLocked) {
    XClient c(Display());
    ASSERT_TRUE(c.ok());
    Behind behind(c);
    StartLocked();
    behind.Map();
    ExpectLockHolds(c);

    const RestartWay way = GetParam();
    if (way.signal)
        ASSERT_EQ(kill(wm->pid(), way.signal), 0);
    else
        ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_RESTART\n"));
    ASSERT_TRUE(harness::WaitForRestart(*wm, Display(), fifo, 1)) << wm->Log();
    EXPECT_NE(wm->Log().find("--locked"), std::string::npos) << wm->Log();
    ExpectLockHolds(c);
    EXPECT_FALSE(behind.KeyReaches(std::chrono::milliseconds(800), Display()))
        << "the client got a key while locked";

    Unlock(c);
    EXPECT_TRUE(WaitUntil([&] { return behind.KeyReaches(std::chrono::seconds(1), Display()); }))
        << "keys do not reach the client after the unlock";
    // Unlocked, a restart starts unlocked.
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_RESTART\n"));
    ASSERT_TRUE(harness::WaitForRestart(*wm, Display(), fifo, 2)) << wm->Log();
    EXPECT_EQ(harness::CountInLog(wm->Log(), "--locked"), 1u) << wm->Log();
    EXPECT_FALSE(WaitForLocker(true, std::chrono::milliseconds(300)));
}

INSTANTIATE_TEST_SUITE_P(Ways, RestartHoldTest,
                         ::testing::Values(RestartWay{"Function", 0}, RestartWay{"Hangup", SIGHUP},
                                           RestartWay{"Crash", SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash of a locked dar-od past the restart limit ends it: it does not
// come back unlocked.
TEST_F(HoldTest, CrashPastTheLimitEndsInsteadOfUnlocking) {
    SetVars(*tree, {{"MaxRestartOnFailureCount", "1"}});
    StartLocked();
    ASSERT_EQ(kill(wm->pid(), SIGSEGV), 0);
    ASSERT_TRUE(harness::WaitForRestart(*wm, Display(), fifo, 1)) << wm->Log();
    XClient c(Display());
    ExpectLockHolds(c);
    ASSERT_EQ(kill(wm->pid(), SIGSEGV), 0);
    EXPECT_EQ(wm->WaitExit(), 66) << wm->Log();
    expectRunningAtEnd = false;
}

// The orderly end by a signal still ends a locked dar-od, at once and with
// code 0, and gives the client its window back.
TEST_F(HoldTest, TerminationWhileLockedEndsAtOnce) {
    XClient c(Display());
    Behind behind(c);
    StartLocked();
    behind.Map();
    ASSERT_TRUE(c.WaitFor([&] { return c.Parent(behind.shown) != c.root(); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_LT(ms, 1000) << wm->Log();
    EXPECT_EQ(c.Parent(behind.shown), c.root());
    expectRunningAtEnd = false;
}

// What would show something of dar-od's, asked for while locked: nothing
// maps above the locker, no click anywhere reaches the client behind it;
// after the unlock the session goes on.
TEST_F(HoldTest, NothingOfDarOdShowsAboveTheLocker) {
    SetVars(*tree, {{"UseSM", "false"},
                    {"UsePager", "true"},
                    {"EmbeddedPager", "false"},
                    {"PagingSize", "2x2"}});
    XClient c(Display());
    Behind behind(c);
    StartLocked();
    behind.Map();
    ExpectLockHolds(c);
    // The functions, and a page that does not exist (its error box comes
    // from the FIFO's own page handling).
    const char* asks[] = {
        "ZORWM_EXIT",
        "ZORWM_POSTPONE",
        "ZORWM_POPUP_START_MENU",
        "ZORWM_POPUP_DESKTOP_MENU",
        "ZORWM_SAVE_SESSION",
        "ZORWM_SWITCH_TASK",
        "ZORWM_MAXIMIZE_PAGER",
        "ZORWM_CHANGE_USER",
        "ZORWM_LOGOUT",
        "ZORWM_GOTO_PAGING 9",
    };
    for (const char* ask : asks) {
        SCOPED_TRACE(ask);
        const size_t before = harness::CountInLog(wm->Log(), "refused: the screen is locked");
        ASSERT_TRUE(harness::WriteFifo(fifo, std::string(ask) + "\n"));
        ASSERT_TRUE(WaitUntil([&] {
            return harness::CountInLog(wm->Log(), "refused: the screen is locked") > before;
        })) << wm->Log();
        EXPECT_EQ(WindowsAboveLocker(c), 0) << wm->Log();
        Key("Return");
    }
    // Clicks and pointer moves over the whole screen (tooltips come from
    // the pointer resting on a button or icon).
    for (int y = 5; y < 1024; y += 200)
        for (int x = 5; x < 1280; x += 250)
            harness::Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                          "1", "click", "3"},
                         {{"DISPLAY", Display()}});
    // Nothing shows while the pointer rests longer than a tooltip's delay.
    harness::Run({"xdotool", "mousemove", "110", "110"}, {{"DISPLAY", Display()}});
    EXPECT_TRUE(harness::HoldsFor([&] { return WindowsAboveLocker(c) == 0; },
                                  std::chrono::milliseconds(1200)))
        << wm->Log();
    EXPECT_EQ(behind.Clicks(), 0) << "a click reached the client behind the lock";
    EXPECT_NE(Locker(c), 0u);
    EXPECT_TRUE(wm->Alive());

    Unlock(c);
    EXPECT_TRUE(WaitUntil([&] { return behind.KeyReaches(std::chrono::seconds(1), Display()); }));
    harness::Run({"xdotool", "mousemove", "150", "150", "click", "1"}, {{"DISPLAY", Display()}});
    EXPECT_TRUE(WaitUntil([&] { return behind.Clicks() > 0; })) << "no click after the unlock";
}

// Keys and clicks sent with XSendEvent to the locker neither type into the
// password nor start a check: the right password sent so opens nothing, and
// typed for real afterwards it opens the lock (the field held none of the
// sent keys). The go area (here all of the screen) takes a real click only.
TEST_F(HoldTest, SentKeysAndClicksAreIgnored) {
    SetVars(*tree, {{"LockerGoGeom", "65535x65535-0-0"}});
    harness::RefusalWatch refusals(Display());
    ASSERT_TRUE(refusals.ok());
    StartLocked();
    XClient c(Display());
    const Window locker = Locker(c);
    ASSERT_NE(locker, 0u);
    auto send = [&](KeySym sym, unsigned state = 0) {
        XKeyEvent k{};
        k.state = state;
        k.display = c.dpy();
        k.window = locker;
        k.root = c.root();
        k.same_screen = True;
        k.keycode = XKeysymToKeycode(c.dpy(), sym);
        for (int type : {KeyPress, KeyRelease}) {
            k.type = type;
            XSendEvent(c.dpy(), locker, True, KeyPressMask | KeyReleaseMask,
                       reinterpret_cast<XEvent*>(&k));
        }
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* p = kPassword; *p; ++p) {
            const char s[2] = {*p, 0};
            KeySym sym = XStringToKeysym(s);
            if (*p == '-') sym = XK_minus;
            send(sym, isupper(static_cast<unsigned char>(*p)) ? ShiftMask : 0);
        }
        send(XK_Return);
    }
    XButtonEvent b{};
    b.type = ButtonPress;
    b.display = c.dpy();
    b.window = locker;
    b.root = c.root();
    b.x = b.y = b.x_root = b.y_root = 5;
    b.button = Button1;
    b.same_screen = True;
    XSendEvent(c.dpy(), locker, True, ButtonPressMask, reinterpret_cast<XEvent*>(&b));
    c.Sync();
    // No check ran: nothing happens in the time a check would take to open
    // the lock or show the failure message in the top band.
    EXPECT_TRUE(harness::HoldsFor(
        [&] { return Locker(c) != 0 && !RootShows(c, 0xffffff, 0, 0, 1280, 200); },
        std::chrono::milliseconds(1500)))
        << (Locker(c) ? "sent events started a check" : "sent keys opened the lock");
    // A real click in the go area checks the (empty) field: refused.
    harness::Run({"xdotool", "mousemove", "5", "5", "click", "1"}, {{"DISPLAY", Display()}});
    EXPECT_TRUE(WaitUntil([&] { return RootShows(c, 0xffffff, 0, 0, 1280, 200); }))
        << "a real click in the go area started no check\n"
        << wm->Log();
    // Keys typed in the failure pause (1 s here) are dropped: typed after it.
    ASSERT_TRUE(refusals.WaitPauseOver(1)) << wm->Log();
    Unlock(c);
}

// Another client holds the keyboard when the lock is asked for: the locker
// covers the screen at once and says so; once the grab ends the lock takes
// the keyboard, and the password opens it.
TEST_F(HoldTest, HeldKeyboardStillCoversAtOnce) {
    XClient c(Display());
    Behind behind(c);
    StartWm({}, LockEnv());
    behind.Map();
    fifo = harness::FifoPath(*tree, Display());
    XClient holder(Display());
    ASSERT_EQ(XGrabKeyboard(holder.dpy(), holder.root(), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              GrabSuccess);
    holder.Sync();
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_LOCK\n"); }));
    ASSERT_TRUE(WaitForLocker(true, std::chrono::seconds(1))) << wm->Log();
    EXPECT_EQ(WindowsAboveLocker(c), 0);
    EXPECT_FALSE(RootShows(c, kGreen, 0, 0, 1280, 1024)) << "the client shows through";
    // The notice is drawn in the top band.
    EXPECT_TRUE(WaitUntil([&] { return RootShows(c, 0xffffff, 0, 0, 1280, 200); }))
        << "no notice that the keyboard is held";
    XUngrabKeyboard(holder.dpy(), CurrentTime);
    holder.Sync();
    ExpectLockHolds(c);
    EXPECT_TRUE(WaitUntil([&] { return !RootShows(c, 0xffffff, 0, 0, 1280, 200); }))
        << "the notice stayed";
    EXPECT_FALSE(behind.KeyReaches(std::chrono::milliseconds(800), Display()));
    Unlock(c);
}

}  // namespace

// Focus: click to focus and focus follows the pointer as the settings say,
// _NET_ACTIVE_WINDOW following the focus, WM_TAKE_FOCUS for the clients
// that ask for it, the focus history with its rotation, and the window that
// takes over when the focused one goes away.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>

#include <string>

#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/restart.h"

using harness::ActiveWindow;
using harness::StackPosition;

namespace {

class FocusTest : public harness::EwmhTest {
protected:
    // Moves the pointer to the middle of the client (and clicks button 1).
    void PointAt(Window w, bool click) {
        int cx = 0, cy = 0;
        unsigned cw = 0, ch = 0;
        ASSERT_TRUE(x->RootGeometry(w, &cx, &cy, &cw, &ch));
        std::vector<std::string> argv{"xdotool", "mousemove", std::to_string(cx + cw / 2),
                                      std::to_string(cy + ch / 2)};
        if (click) argv.insert(argv.end(), {"click", "1"});
        harness::RunResult r = harness::Run(argv, tree->env(xvfb->display()));
        ASSERT_EQ(r.code, 0) << r.err;
    }
    bool WaitActive(Window w) {
        return x->WaitFor([&] { return ActiveWindow(*x) == w; });
    }
    void Function(const std::string& line) {
        std::string fifo = harness::FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(harness::WaitUntil([&] {
            struct stat st;
            return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        })) << wm->Log();
        ASSERT_TRUE(harness::WriteFifo(fifo, line + "\n"));
    }
};

TEST_F(FocusTest, ClickToFocusHistoryRotationAndSuccessor) {
    Start();
    Window w1 = Open("one", {}, {}, 0, 10, 40, 250, 200);
    Window w2 = Open("two", {}, {}, 0, 300, 40, 250, 200);
    Window w3 = Open("three", {}, {}, 0, 600, 40, 250, 200);
    // A new window takes the focus when it maps; the history is w3, w2, w1.
    ASSERT_TRUE(WaitActive(w3)) << wm->Log();

    // With click to focus, pointing alone changes nothing; a click focuses
    // and raises.
    PointAt(w1, false);
    Idle();
    EXPECT_EQ(ActiveWindow(*x), w3);
    PointAt(w1, true);
    ASSERT_TRUE(WaitActive(w1));
    Window focus = 0;
    int revert = 0;
    EXPECT_TRUE(x->WaitFor([&] {
        XGetInputFocus(x->dpy(), &focus, &revert);
        return focus == w1;
    }));
    EXPECT_GT(StackPosition(*x, w1), StackPosition(*x, w3));
    // History w1, w3, w2: forward goes to w3 and leaves w3, w2, w1.
    Function("ZORWM_CHANGE_WIN");
    ASSERT_TRUE(WaitActive(w3));
    // Backward takes the tail: w1.
    Function("ZORWM_CHANGE_WIN_BACK");
    ASSERT_TRUE(WaitActive(w1));
    // The focused window goes away: the next of the history (w3) takes over.
    XUnmapWindow(x->dpy(), w1);
    XFlush(x->dpy());
    ASSERT_TRUE(WaitActive(w3)) << wm->Log();
    // And when the last windows go, the desktop's focus holder has it.
    XDestroyWindow(x->dpy(), w3);
    XDestroyWindow(x->dpy(), w2);
    XFlush(x->dpy());
    EXPECT_TRUE(x->WaitFor([&] {
        Window a = ActiveWindow(*x);
        return a != 0 && a != w1 && a != w2 && a != w3;
    }));
}

TEST_F(FocusTest, FocusFollowsThePointerWhenClickToFocusIsOff) {
    Start({"ClickToFocus = false"});
    Window w1 = Open("one", {}, {}, 0, 10, 40, 250, 200);
    Window w2 = Open("two", {}, {}, 0, 400, 40, 250, 200);
    PointAt(w1, false);
    ASSERT_TRUE(WaitActive(w1)) << wm->Log();
    PointAt(w2, false);
    ASSERT_TRUE(WaitActive(w2));
    PointAt(w1, false);
    ASSERT_TRUE(WaitActive(w1));
}

TEST_F(FocusTest, TakeFocusClientsGetTheMessageAndActiveWindowRequestsFocus) {
    Start();
    // The client of its own connection, so that its events are not taken by
    // the waits of the test's connection.
    harness::XClient peer(xvfb->display());
    ASSERT_TRUE(peer.ok());
    Window tf = peer.CreateWindow(10, 40, 250, 200, "takefocus", "takefocus", "TakeFocus");
    Atom protocols[] = {peer.atom("WM_TAKE_FOCUS"), peer.atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(peer.dpy(), tf, protocols, 2);
    peer.Map(tf);
    ASSERT_TRUE(harness::WaitManaged(*x, tf)) << wm->Log();
    Window other = Open("other", {}, {}, 0, 400, 40, 250, 200);
    ASSERT_TRUE(WaitActive(other));

    auto takeFocusMessages = [&] {
        int n = 0;
        XEvent ev;
        while (XCheckTypedWindowEvent(peer.dpy(), tf, ClientMessage, &ev))
            if (ev.xclient.message_type == peer.atom("WM_PROTOCOLS") &&
                static_cast<Atom>(ev.xclient.data.l[0]) == peer.atom("WM_TAKE_FOCUS"))
                ++n;
        return n;
    };
    XSync(peer.dpy(), False);
    takeFocusMessages();  // those of the first focus
    // A pager asks for the window to be active.
    harness::SendToRoot(*x, tf, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    ASSERT_TRUE(WaitActive(tf)) << wm->Log();
    int got = 0;
    EXPECT_TRUE(harness::WaitUntil([&] {
        XSync(peer.dpy(), False);
        got += takeFocusMessages();
        return got >= 1;
    }));
    // Asking again for the focused window changes nothing.
    harness::SendToRoot(*x, tf, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    Idle();
    XSync(peer.dpy(), False);
    EXPECT_EQ(takeFocusMessages(), 0);
}

// A client's own activation request (source 1) for a window the user does
// not see, on another page or minimised: the window is marked as demanding
// attention, and the focus, and so what is typed, stays where the user is.
TEST_F(FocusTest, ActivationOfAHiddenWindowAsksForAttentionAndKeepsTheFocus) {
    Start();
    WaitKeymapApplied(*x);
    Window away = Open("away", {}, {}, 0, 10, 40, 250, 200);
    Window small = Open("small", {}, {}, 0, 300, 40, 250, 200);
    Window here = Open("here", {}, {}, 0, 600, 40, 250, 200);
    harness::SendToRoot(*x, away, "_NET_WM_DESKTOP", 3, 2);
    ASSERT_TRUE(x->WaitFor([&] {
        auto d = x->GetCardinals(away, "_NET_WM_DESKTOP");
        return d && d->size() == 1 && (*d)[0] == 3;
    })) << wm->Log();
    XIconifyWindow(x->dpy(), small, DefaultScreen(x->dpy()));
    ASSERT_TRUE(x->WaitFor([&] { return harness::WmState(*x, small) == IconicState; }));
    PointAt(here, true);
    ASSERT_TRUE(WaitActive(here)) << wm->Log();
    // The keys are watched on a connection of their own: the waits of the
    // test's connection take its events.
    harness::XClient keys(xvfb->display());
    ASSERT_TRUE(keys.ok());
    for (Window w : {away, small, here}) XSelectInput(keys.dpy(), w, KeyPressMask);
    keys.Sync();

    for (Window hidden : {away, small}) {
        harness::SendToRoot(*x, hidden, "_NET_ACTIVE_WINDOW", 1, CurrentTime);
        EXPECT_TRUE(x->WaitFor([&] {
            return harness::HasAtom(*x, hidden, "_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION");
        })) << wm->Log();
    }
    Idle();
    EXPECT_EQ(ActiveWindow(*x), here);
    EXPECT_EQ(harness::WmState(*x, small), IconicState);
    auto page = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
    EXPECT_TRUE(page && (*page)[0] == 0);

    // Typed keys reach the window the user sees, none of the hidden ones.
    harness::RunResult r = harness::Run({"xdotool", "type", "ls"}, tree->env(xvfb->display()));
    ASSERT_EQ(r.code, 0) << r.err;
    int seen = 0;
    EXPECT_TRUE(harness::WaitUntil([&] {
        XEvent ev;
        keys.Sync();
        while (XCheckTypedWindowEvent(keys.dpy(), here, KeyPress, &ev)) ++seen;
        return seen >= 2;
    }));
    XEvent ev;
    EXPECT_FALSE(XCheckTypedWindowEvent(keys.dpy(), away, KeyPress, &ev));
    EXPECT_FALSE(XCheckTypedWindowEvent(keys.dpy(), small, KeyPress, &ev));

    // Once shown, the same request focuses it and the mark goes.
    harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", 3);
    harness::SendToRoot(*x, away, "_NET_ACTIVE_WINDOW", 1, CurrentTime);
    ASSERT_TRUE(WaitActive(away)) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] {
        return !harness::HasAtom(*x, away, "_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION");
    }));
}

// A restart gives the focus back to the window that had it, so that keys
// go on reaching it without a click.
TEST_F(FocusTest, TheFocusedWindowHasTheFocusAgainAfterARestart) {
    Start();
    Window w1 = Open("one", {}, {}, 0, 10, 40, 250, 200);
    Window w2 = Open("two", {}, {}, 0, 300, 40, 250, 200);
    PointAt(w1, true);
    ASSERT_TRUE(WaitActive(w1)) << wm->Log();
    for (size_t n = 1; n <= 2; ++n) {
        Function("ZORWM_RESTART");
        ASSERT_TRUE(harness::WaitForRestart(*wm, xvfb->display(),
                                            harness::FifoPath(*tree, xvfb->display()), n))
            << wm->Log();
        EXPECT_TRUE(WaitActive(w1)) << wm->Log();
        Window focus = 0;
        int revert = 0;
        EXPECT_TRUE(x->WaitFor([&] {
            XGetInputFocus(x->dpy(), &focus, &revert);
            return focus == w1;
        }));
    }
    EXPECT_NE(ActiveWindow(*x), w2);
}

}  // namespace

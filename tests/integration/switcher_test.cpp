// The Alt+Tab window switcher driven with xdotool: the choice in focus
// order, the translucent frames while it is open, Shift+Tab, Escape, a lone
// window, a minimised choice, the scrolled list, and the events of other
// clients that arrive while it runs.
// clang-format off
#include "integration/switcher_fixture.h"
// clang-format on

#include <unistd.h>

#include <algorithm>

#include "harness/fifo.h"

namespace {

TEST_F(SwitcherTest, AltTabChoosesInFocusOrderAlsoWithNumLock) {
    Start({"SwitcherMapSpeed = 0"});
    std::vector<Window> w = Three();
    long before = FrameOpacity(w[0]);
    for (bool numLock : {false, true}) {
        if (numLock) Xdotool({"key", "Num_Lock"});
        // Two Tabs with Alt held: the third in focus order (the first opened).
        // The frames are dimmed one after the other in the order they were
        // managed, and the choice made opaque after: all three are waited
        // for, else the dimming of the first may be seen beside the second
        // before its turn.
        Xdotool({"keydown", "alt", "key", "Tab"});
        ASSERT_TRUE(x->WaitFor([&] {
            return FrameOpacity(w[0]) == kDimmed && FrameOpacity(w[2]) == kDimmed &&
                   FrameOpacity(w[1]) == kOpaque;
        })) << wm->Log();
        EXPECT_TRUE(SwitcherShown());
        Xdotool({"key", "Tab"});
        ASSERT_TRUE(x->WaitFor([&] { return FrameOpacity(w[0]) == kOpaque; }));
        EXPECT_EQ(FrameOpacity(w[1]), kDimmed);
        Xdotool({"keyup", "alt"});
        ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w[0]; })) << wm->Log();
        EXPECT_TRUE(x->WaitFor([&] { return FrameOpacity(w[1]) == before; }));
        EXPECT_FALSE(SwitcherShown());
        // Back to the order c, b, a for the second round.
        Activate(w[1]);
        Activate(w[2]);
    }
    Xdotool({"key", "Num_Lock"});
    // From the command FIFO no key is held: the next window is chosen at once.
    ASSERT_TRUE(
        harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_SWITCH_TASK\n"));
    EXPECT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w[1]; })) << wm->Log();
    EXPECT_FALSE(SwitcherShown());
    EXPECT_EQ(wm->Problems(), "");
}

TEST_F(SwitcherTest, ShiftTabEscapeAndOtherClientsMeanwhile) {
    Start({"SwitcherMapSpeed = 0"});
    std::vector<Window> w = Three();
    Xdotool({"keydown", "alt", "key", "Tab"});
    ASSERT_TRUE(x->WaitFor([&] {
        return FrameOpacity(w[0]) == kDimmed && FrameOpacity(w[1]) == kOpaque;
    })) << wm->Log();
    // Shift+Tab goes back to the focused one; letting Shift go keeps it open.
    Xdotool({"keydown", "shift", "key", "Tab", "keyup", "shift"});
    ASSERT_TRUE(
        x->WaitFor([&] { return FrameOpacity(w[1]) == kDimmed && FrameOpacity(w[2]) == kOpaque; }));
    EXPECT_TRUE(SwitcherShown());

    // While it runs a client maps a window and another one goes.
    harness::XClient other(xvfb->display());
    Window late = other.CreateWindow(100, 400, 150, 100, "late", "late", "Late");
    other.Map(late);
    XDestroyWindow(x->dpy(), w[0]);
    x->Sync();
    usleep(200 * 1000);  // what the clients did must not end the run meanwhile
    EXPECT_TRUE(SwitcherShown());

    // Escape closes it; then the main loop handles what was left queued.
    Xdotool({"key", "Escape", "keyup", "alt"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); }));
    EXPECT_TRUE(harness::WaitManaged(*x, late)) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return !harness::InClientList(*x, w[0]); }));
    EXPECT_EQ(wm->Problems(), "");
}

// SIGTERM while the switcher is open ends dar-od in order at once.
TEST_F(SwitcherTest, TerminationEndsTheOpenSwitcher) {
    Start({"SwitcherMapSpeed = 0"});
    std::vector<Window> w = Three();
    Xdotool({"keydown", "alt", "key", "Tab"});
    ASSERT_TRUE(x->WaitFor([&] { return SwitcherShown(); })) << wm->Log();
    EXPECT_EQ(harness::StopGivesClientsBack(*wm, *x, w), "");
    Xdotool({"keyup", "alt"});
    expectRunningAtEnd = false;
}

TEST_F(SwitcherTest, LoneWindowMinimisedChoiceAndScrolledList) {
    Start({"SwitcherMapSpeed = 0", "SwitcherVertical = true"});
    // A lone minimised window is restored at once, with no switcher.
    Window lone = Open("lone", {}, {}, 0, 40, 40);
    XIconifyWindow(x->dpy(), lone, DefaultScreen(x->dpy()));
    ASSERT_TRUE(x->WaitFor([&] { return harness::WmState(*x, lone) == IconicState; }));
    Xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(x->WaitFor([&] { return harness::WmState(*x, lone) == NormalState; })) << wm->Log();
    // Two minimised: the switcher's choice is restored.
    Window desk = Open("desk", {}, {}, 0, 300, 40);
    for (Window v : {lone, desk}) {
        XIconifyWindow(x->dpy(), v, DefaultScreen(x->dpy()));
        ASSERT_TRUE(x->WaitFor([&] { return harness::WmState(*x, v) == IconicState; }));
    }
    Xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(x->WaitFor([&] {
        return harness::WmState(*x, lone) == NormalState ||
               harness::WmState(*x, desk) == NormalState;
    })) << wm->Log();

    // Forty windows: the list is 612 wide and 36 per entry + 12 high,
    // taller than the screen.
    for (int i = 0; i < 38; ++i)
        Open(("many" + std::to_string(i)).c_str(), {}, {}, 0, 10 + i, 10 + i, 80, 60);
    Xdotool({"keydown", "alt", "key", "Tab"});
    unsigned width = 0, height = 0;
    ASSERT_TRUE(x->WaitFor([&] { return SwitcherShown(&width, &height); })) << wm->Log();
    EXPECT_EQ(width, 612u);
    EXPECT_EQ(height, 1452u);
    Xdotool({"key", "Escape", "keyup", "alt"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); }));
    EXPECT_EQ(wm->Problems(), "");
}

TEST_F(SwitcherTest, PointerModeEntryThrownOutClosesItsWindow) {
    Start({"SwitcherMapSpeed = 0", "SwitcherVertical = true"});
    harness::XClient peer(xvfb->display());
    Window a = Open("first", {}, {}, 0, 40, 40);
    Window victim = peer.CreateWindow(300, 60, 200, 150, "victim", "victim", "Victim");
    Atom del = peer.atom("WM_DELETE_WINDOW");
    XSetWMProtocols(peer.dpy(), victim, &del, 1);
    peer.Map(victim);
    ASSERT_TRUE(harness::WaitManaged(*x, victim));
    Window c = Open("third", {}, {}, 0, 560, 80);
    for (Window v : {a, victim, c}) Activate(v);  // order: third, victim, first

    Xdotool({"mousemove", "100", "600"});
    ASSERT_TRUE(
        harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_SWITCHER_TOGGLE\n"));
    ASSERT_TRUE(x->WaitFor([&] { return SwitcherShown(); })) << wm->Log();
    // The list's entries: 600 x 36 children of the switcher, top to bottom.
    std::vector<std::pair<int, int>> entries;  // root centre of each
    std::vector<Window> stack = harness::RootStack(*x);
    for (auto it = stack.rbegin(); it != stack.rend() && entries.empty(); ++it) {
        Window r, p, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), *it, &r, &p, &kids, &n)) continue;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes at;
            int rx, ry;
            Window child;
            if (XGetWindowAttributes(x->dpy(), kids[i], &at) && at.width == 600 &&
                at.height == 36 &&
                XTranslateCoordinates(x->dpy(), kids[i], x->root(), 300, 18, &rx, &ry, &child))
                entries.push_back({rx, ry});
        }
        if (kids) XFree(kids);
    }
    ASSERT_EQ(entries.size(), 3u);
    std::sort(entries.begin(), entries.end(),
              [](const auto& l, const auto& r) { return l.second < r.second; });
    // The second entry dragged well away and let go: thrown out.
    const std::string ex = std::to_string(entries[1].first), ey = std::to_string(entries[1].second);
    Xdotool({"mousemove", ex, ey, "mousedown", "1", "mousemove_relative", "0", "40",
             "mousemove_relative", "0", "200", "mouseup", "1"});
    // The modal loop answers no other client meanwhile: the switcher must
    // still be up a while later.
    usleep(300 * 1000);
    EXPECT_TRUE(SwitcherShown());
    // A click beside the switcher ends the run and closes the thrown window.
    Xdotool({"mousemove", "1000", "740", "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); })) << wm->Log();
    bool asked = harness::WaitUntil([&] {
        XEvent ev;
        XSync(peer.dpy(), False);
        while (XCheckTypedWindowEvent(peer.dpy(), victim, ClientMessage, &ev))
            if (static_cast<Atom>(ev.xclient.data.l[0]) == del) return true;
        return false;
    });
    EXPECT_TRUE(asked) << wm->Log();
    EXPECT_TRUE(harness::InClientList(*x, a));
    EXPECT_EQ(wm->Problems(), "");
}

// Alt+Tab out of a full-screen window: the chosen window is shown above
// it, so that what is typed goes to a window the user sees; choosing the
// full-screen window again lifts it back over everything.
TEST_F(SwitcherTest, TheChoiceOverAFullScreenWindowIsShownAboveIt) {
    Start({"SwitcherMapSpeed = 0", "SwitcherVertical = true"});
    Window term = Open("term", {}, {}, 0, 100, 100, 300, 200);
    Window full = Open("full", {}, {"_NET_WM_STATE_FULLSCREEN"}, 0, 0, 0, 400, 300);
    Activate(full);
    ASSERT_GT(harness::StackPosition(*x, full), harness::StackPosition(*x, term));
    Xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == term; })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] {
        return harness::StackPosition(*x, term) > harness::StackPosition(*x, full);
    })) << wm->Log();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x->dpy(), &focus, &revert);
    EXPECT_EQ(focus, term);
    // A click on the window raises it and it stays above.
    int cx = 0, cy = 0;
    unsigned cw = 0, ch = 0;
    ASSERT_TRUE(x->RootGeometry(term, &cx, &cy, &cw, &ch));
    Xdotool({"mousemove", std::to_string(cx + 20), std::to_string(cy + 20), "click", "1"});
    Idle();
    EXPECT_GT(harness::StackPosition(*x, term), harness::StackPosition(*x, full));
    Xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == full; })) << wm->Log();
    EXPECT_TRUE(x->WaitFor(
        [&] { return harness::StackPosition(*x, full) > harness::StackPosition(*x, term); }));
    EXPECT_TRUE(harness::HasAtom(*x, full, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(wm->Problems(), "");
}

// A window that takes no focus (input hint false, as xeyes) is listed;
// choosing it raises it and the keys stay with the focused window.
TEST_F(SwitcherTest, WindowsThatTakeNoFocusAreListedAndRaised) {
    Start({"SwitcherMapSpeed = 0", "SwitcherVertical = true"});
    harness::XClient peer(xvfb->display());
    ASSERT_TRUE(peer.ok());
    Window eyes = peer.CreateWindow(150, 150, 200, 200, "eyes", "eyes", "Eyes");
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(peer.dpy(), eyes, &hints);
    peer.Map(eyes);
    ASSERT_TRUE(harness::WaitManaged(*x, eyes)) << wm->Log();
    // Mapped later, term is above it and has the focus.
    Window term = Open("term", {}, {}, 0, 100, 100, 300, 200);
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == term; })) << wm->Log();
    ASSERT_GT(harness::StackPosition(*x, term), harness::StackPosition(*x, eyes));
    // Two entries: the list is 36 per entry + 12 high.
    Xdotool({"keydown", "alt", "key", "Tab"});
    unsigned width = 0, height = 0;
    ASSERT_TRUE(x->WaitFor([&] { return SwitcherShown(&width, &height); })) << wm->Log();
    EXPECT_EQ(height, 2u * 36 + 12);
    Xdotool({"keyup", "alt"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); }));
    EXPECT_TRUE(x->WaitFor([&] {
        return harness::StackPosition(*x, eyes) > harness::StackPosition(*x, term);
    })) << wm->Log();
    Idle();
    EXPECT_EQ(harness::ActiveWindow(*x), term);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x->dpy(), &focus, &revert);
    EXPECT_EQ(focus, term);
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace

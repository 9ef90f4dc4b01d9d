// Minimising real windows: ICCCM and EWMH state, the windows that may not be
// minimised, a maximised window minimised and restored, and minimise-all
// with restore-all keeping the stacking order.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>

#include "harness/process.h"
#include "harness/winops.h"

using harness::Box;
using harness::ToString;
using harness::WinOpsTest;

namespace {

class MinimizeTest : public WinOpsTest {
protected:
    void SetUp() override {
        WinOpsTest::SetUp();
        StartWithFifo();
    }
    bool Minimized(Window w) {
        return !FrameMapped(w) && WmState(w) == IconicState && HasState(w, "_NET_WM_STATE_HIDDEN");
    }
    bool Shown(Window w) {
        return FrameMapped(w) && WmState(w) == NormalState && !HasState(w, "_NET_WM_STATE_HIDDEN");
    }
    // The frames of the given clients in the server's stacking order, bottom
    // first.
    std::vector<Window> StackingOf(const std::vector<Window>& clients) {
        std::vector<Window> frames;
        for (Window c : clients) frames.push_back(FrameOf(c));
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        std::vector<Window> order;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &children, &n)) return order;
        for (unsigned i = 0; i < n; ++i)
            for (size_t k = 0; k < frames.size(); ++k)
                if (children[i] == frames[k]) order.push_back(clients[k]);
        if (children) XFree(children);
        return order;
    }
};

TEST_F(MinimizeTest, MinimiseMakesTheWindowIconicAndHiddenRestoreShowsIt) {
    Window w = MapWindow(100, 100, 300, 200, "mini");
    const Box before = FrameBox(w);
    Send("ZORWM_MINIMIZE mini");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w); })) << WmState(w) << "\n" << wm->Log();
    Send("ZORWM_RESTORE mini");
    ASSERT_TRUE(x->WaitFor([&] { return Shown(w); }));
    EXPECT_EQ(FrameBox(w), before) << ToString(FrameBox(w));
}

TEST_F(MinimizeTest, StrutWindowsAndWindowsWithoutTaskButtonAreNotMinimised) {
    // A panel reserving 30 pixels at the top.
    Window panel = x->CreateWindow(0, 0, 1280, 30, "panel", "panel", "panel");
    long strut[4] = {0, 0, 30, 0};
    XChangeProperty(x->dpy(), panel, x->atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(strut), 4);
    x->Map(panel);
    ASSERT_TRUE(x->WaitFor([&] { return FrameMapped(panel); })) << wm->Log();
    // A window that asks to be left out of the taskbar.
    Window skip = MapWindow(200, 200, 200, 100, "skip");
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", skip);
    // One request with a state that shows: once it is there, the request
    // has been handled.
    auto r = harness::Run({"wmctrl", "-i", "-r", id, "-b", "add,skip_taskbar,above"},
                          {{"DISPLAY", xvfb->display()}});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(x->WaitFor([&] { return HasState(skip, "_NET_WM_STATE_ABOVE"); }));
    Window control = MapWindow(300, 300, 200, 100, "control");

    Send("ZORWM_MINIMIZE panel");
    Send("ZORWM_MINIMIZE skip");
    // FIFO lines run in order: once the last one took effect, the others ran.
    Send("ZORWM_MINIMIZE control");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(control); }));
    XSync(x->dpy(), False);
    EXPECT_TRUE(FrameMapped(panel));
    EXPECT_FALSE(HasState(panel, "_NET_WM_STATE_HIDDEN"));
    EXPECT_TRUE(FrameMapped(skip));
    EXPECT_FALSE(HasState(skip, "_NET_WM_STATE_HIDDEN"));
    EXPECT_NE(WmState(skip), IconicState);
}

TEST_F(MinimizeTest, AMaximisedWindowComesBackMaximised) {
    Window w = MapWindow(100, 100, 300, 200, "maxi");
    Send("ZORWM_MAXIMIZE maxi");
    const Box wa = WorkArea();
    std::string last;
    ASSERT_TRUE(WaitFrameBox(w, wa, &last)) << last;
    Send("ZORWM_MINIMIZE maxi");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w); }));
    EXPECT_TRUE(HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
    Send("ZORWM_RESTORE maxi");
    ASSERT_TRUE(x->WaitFor([&] { return Shown(w); }));
    EXPECT_TRUE(WaitFrameBox(w, wa, &last)) << last;
    EXPECT_TRUE(HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(HasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    // A second restore leaves the maximised state.
    Send("ZORWM_RESTORE maxi");
    EXPECT_TRUE(x->WaitFor([&] { return !HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
}

TEST_F(MinimizeTest, MinimiseAllAndRestoreAllKeepTheStackingOrder) {
    std::vector<Window> w = {MapWindow(50, 50, 200, 150, "one"),
                             MapWindow(100, 100, 200, 150, "two"),
                             MapWindow(150, 150, 200, 150, "three")};
    // Put "one" on top and "three" in the middle.
    Send("ZORWM_RAISE three");
    Send("ZORWM_RAISE one");
    const std::vector<Window> expected = {w[1], w[2], w[0]};
    ASSERT_TRUE(x->WaitFor([&] { return StackingOf(w) == expected; }));

    Send("ZORWM_MINIMIZE_ALL");
    ASSERT_TRUE(x->WaitFor([&] {
        return std::all_of(w.begin(), w.end(), [&](Window c) { return Minimized(c); });
    })) << wm->Log();
    Send("ZORWM_RESTORE_ALL");
    ASSERT_TRUE(x->WaitFor([&] {
        return std::all_of(w.begin(), w.end(), [&](Window c) { return Shown(c); });
    })) << wm->Log();
    EXPECT_EQ(StackingOf(w), expected);
    EXPECT_TRUE(x->WaitFor([&] { return ActiveWindow() == w[0]; })) << ActiveWindow();

    // Restore-all without a minimise-all since restores nothing.
    Send("ZORWM_MINIMIZE two");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w[1]); }));
    Send("ZORWM_RESTORE_ALL");
    Send("ZORWM_MINIMIZE three");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w[2]); }));
    EXPECT_TRUE(Minimized(w[1]));

    // The toggle minimises while a window is shown, else restores.
    Send("ZORWM_TOGGLE_MINIMIZE_ALL");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w[0]); }));
    Send("ZORWM_TOGGLE_MINIMIZE_ALL");
    EXPECT_TRUE(x->WaitFor(
        [&] { return std::all_of(w.begin(), w.end(), [&](Window c) { return Shown(c); }); }));
}

}  // namespace

namespace {

// Frames grow when shown and shrink when minimised, stepped from the main
// loop: each effect ends with the frame at its place (or unmapped), also
// when the next change comes while the last one still runs.
class MinimizeEffectTest : public MinimizeTest {
protected:
    void SetUp() override {
        WinOpsTest::SetUp();
        StartWithFifo({"GradWindowMapStyle = CenterToAll", "GradWindowMapSpeed = 10"});
    }
};

TEST_F(MinimizeEffectTest, EveryEffectEndsAtTheFramesPlaceEvenWhenCutShort) {
    Window w = MapWindow(100, 100, 300, 200, "grow");
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(w).width > 300 && FrameBox(w).height > 200; }))
        << ToString(FrameBox(w));
    const Box full = FrameBox(w);
    Send("ZORWM_MINIMIZE grow");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w); })) << wm->Log();
    Send("ZORWM_RESTORE grow");
    ASSERT_TRUE(x->WaitFor([&] { return Shown(w) && FrameBox(w) == full; }))
        << ToString(FrameBox(w));
    // Minimised and shown again before the shrinking ends, and the other way.
    Send("ZORWM_MINIMIZE grow\nZORWM_RESTORE grow");
    ASSERT_TRUE(x->WaitFor([&] { return Shown(w) && FrameBox(w) == full; }))
        << ToString(FrameBox(w));
    Send("ZORWM_RESTORE grow\nZORWM_MINIMIZE grow");
    ASSERT_TRUE(x->WaitFor([&] { return Minimized(w); }));
    Send("ZORWM_RESTORE grow");
    ASSERT_TRUE(x->WaitFor([&] { return Shown(w) && FrameBox(w) == full; }))
        << ToString(FrameBox(w));
    // A window that goes away while its frame shrinks.
    Window v = MapWindow(400, 300, 200, 100, "gone");
    Send("ZORWM_MINIMIZE gone");
    XDestroyWindow(x->dpy(), v);
    x->Sync();
    Window u = MapWindow(50, 50, 200, 100, "after");
    EXPECT_TRUE(x->WaitFor([&] { return FrameMapped(u); }));
}

}  // namespace

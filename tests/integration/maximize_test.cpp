// Maximising, restoring and expanding real windows: through the FIFO, through
// EWMH requests of wmctrl, with size hints that limit the size, and expanding
// towards the nearest window in each direction.
// clang-format off
#include "harness/process.h"
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <signal.h>

using harness::Box;
using harness::SizeHints;
using harness::ToString;
using harness::WinOpsTest;

namespace {

class MaximizeTest : public WinOpsTest {
protected:
    void SetUp() override {
        WinOpsTest::SetUp();
        StartWithFifo();
    }
    bool Maximized(Window w) {
        return HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               HasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    void Wmctrl(Window w, const std::string& change) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", w);
        auto r =
            harness::Run({"wmctrl", "-i", "-r", id, "-b", change}, {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
};

TEST_F(MaximizeTest, FifoMaximizeFillsTheWorkAreaWithoutBordersAndRestoreGoesBack) {
    Window w = MapWindow(100, 120, 300, 200, "plain");
    const Box before = FrameBox(w);
    const Box wa = WorkArea();
    ASSERT_GT(wa.width, 0);
    const Box cBefore = ClientBox(w);
    const int leftBefore = cBefore.x - before.x;
    const int bottomBefore = before.y + before.height - cBefore.y - cBefore.height;

    Send("ZORWM_MAXIMIZE plain");
    std::string last;
    ASSERT_TRUE(WaitFrameBox(w, wa, &last)) << "frame " << last << " work area " << ToString(wa);
    EXPECT_TRUE(x->WaitFor([&] { return Maximized(w); }));
    // The border windows go: the client comes closer to the frame's edges
    // than it was before, the same on the left and on the right.
    const Box c = ClientBox(w);
    const Box f = FrameBox(w);
    EXPECT_LT(c.x - f.x, leftBefore);
    EXPECT_EQ(c.x - f.x, f.x + f.width - c.x - c.width);
    EXPECT_LT(f.y + f.height - c.y - c.height, bottomBefore);

    // A second maximise changes nothing; restore, sent by duz-ezavez, brings
    // the old frame back.
    Send("ZORWM_MAXIMIZE plain");
    auto r =
        harness::Run({DUZ_EZAVEZ_BINARY, "ZORWM_RESTORE", "plain"}, tree->env(xvfb->display()));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(WaitFrameBox(w, before, &last)) << last << " expected " << ToString(before);
    EXPECT_TRUE(x->WaitFor([&] { return !HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    EXPECT_FALSE(HasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

TEST_F(MaximizeTest, WmctrlMaximizesAndRestores) {
    Window w = MapWindow(200, 150, 320, 240, "ewmh");
    const Box before = FrameBox(w);
    const Box wa = WorkArea();
    Wmctrl(w, "add,maximized_vert,maximized_horz");
    std::string last;
    ASSERT_TRUE(WaitFrameBox(w, wa, &last)) << last << "\n" << wm->Log();
    EXPECT_TRUE(Maximized(w));
    Wmctrl(w, "remove,maximized_vert,maximized_horz");
    ASSERT_TRUE(WaitFrameBox(w, before, &last)) << last << " expected " << ToString(before);
    EXPECT_FALSE(HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
}

TEST_F(MaximizeTest, SizeHintsDecideTheMaximisedSize) {
    const Box wa = WorkArea();
    struct Case {
        const char* name;
        SizeHints hints;
    } cases[] = {
        {"terminal", SizeHints{0, 0, 7, 13, 4, 2}},
        {"narrow", SizeHints{400, 0, 0, 0, 0, 0}},
        {"small", SizeHints{400, 300, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w = MapWindow(50, 60, 200, 150, c.name, c.hints);
        Send(std::string("ZORWM_MAXIMIZE ") + c.name);
        ASSERT_TRUE(x->WaitFor([&] { return Maximized(w); })) << wm->Log();
        const Box f = FrameBox(w);
        const Box cl = ClientBox(w);
        const int dw = f.width - cl.width, dh = f.height - cl.height;
        EXPECT_LE(f.width, wa.width);
        EXPECT_LE(f.height, wa.height);
        EXPECT_GE(f.x, wa.x);
        EXPECT_GE(f.y, wa.y);
        if (c.hints.incWidth) {
            // The largest base + n * increment that fits, never one more.
            EXPECT_EQ((cl.width - 4) % 7, 0) << cl.width;
            EXPECT_EQ((cl.height - 2) % 13, 0) << cl.height;
            EXPECT_GT(f.width + 7, wa.width);
            EXPECT_GT(f.height + 13, wa.height);
            EXPECT_EQ(f.x, wa.x);
            EXPECT_EQ(f.y, wa.y);
        }
        if (c.hints.maxWidth) {
            // The maximum size, centred in the work area where it falls short.
            EXPECT_EQ(cl.width, 400);
            EXPECT_EQ(f.x, wa.x + (wa.width - f.width) / 2);
        }
        if (c.hints.maxHeight) {
            EXPECT_EQ(cl.height, 300);
            EXPECT_EQ(f.y, wa.y + (wa.height - f.height) / 2);
        } else if (c.hints.maxWidth) {
            EXPECT_EQ(f.y, wa.y);
            EXPECT_EQ(f.height, wa.height);
        }
        (void)dw;
        (void)dh;
    }
}

TEST_F(MaximizeTest, WorkAreaChangeKeepsTheMaximiseRulesOfAMaximisedTerminal) {
    // A terminal-like window (width increment 7, height increment 13, base
    // 4 x 2) is maximised; then a panel reserves the top of the screen. The
    // window fills the smaller work area again by the same rules: the
    // largest base + n * increment that fits, never the raw work area.
    Window w = MapWindow(50, 60, 200, 150, "term", SizeHints{0, 0, 7, 13, 4, 2});
    Send("ZORWM_MAXIMIZE term");
    ASSERT_TRUE(x->WaitFor([&] { return Maximized(w); })) << wm->Log();
    const Box before = WorkArea();

    Window panel = x->CreateWindow(0, 0, 1280, 37, "panel", "panel", "Panel");
    long strut[12] = {0, 0, 37, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    XChangeProperty(x->dpy(), panel, x->atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    x->Map(panel);
    Box wa;
    ASSERT_TRUE(x->WaitFor([&] {
        wa = WorkArea();
        return wa.y >= before.y + 37;
    })) << ToString(WorkArea())
        << "\n"
        << wm->Log();
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(w).y == wa.y; }))
        << ToString(FrameBox(w)) << " work area " << ToString(wa);
    const Box f = FrameBox(w);
    const Box cl = ClientBox(w);
    EXPECT_TRUE(Maximized(w));
    EXPECT_EQ((cl.width - 4) % 7, 0) << cl.width;
    EXPECT_EQ((cl.height - 2) % 13, 0) << cl.height;
    EXPECT_LE(f.width, wa.width);
    EXPECT_LE(f.height, wa.height);
    EXPECT_GT(f.width + 7, wa.width);
    EXPECT_GT(f.height + 13, wa.height);
    EXPECT_EQ(f.x, wa.x);
}

TEST_F(MaximizeTest, MaximisingAMinimisedWindowShowsItAndClearsHidden) {
    Window w = MapWindow(100, 100, 300, 200, "iconic");
    Send("ZORWM_MINIMIZE iconic");
    ASSERT_TRUE(x->WaitFor([&] { return HasState(w, "_NET_WM_STATE_HIDDEN") && !FrameMapped(w); }));
    Wmctrl(w, "add,maximized_vert,maximized_horz");
    std::string last;
    ASSERT_TRUE(x->WaitFor([&] { return FrameMapped(w) && Maximized(w); })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return !HasState(w, "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_EQ(WmState(w), NormalState);
    EXPECT_TRUE(WaitFrameBox(w, WorkArea(), &last)) << last;
}

TEST_F(MaximizeTest, ExpandStopsAtTheNearestOverlappingWindow) {
    // The window to expand, one to its right that overlaps it vertically,
    // one further right that does not, and one below.
    Window a = MapWindow(100, 100, 200, 150, "expa");
    Window right = MapWindow(600, 150, 100, 80, "right");
    Window high = MapWindow(400, 10, 50, 30, "high");
    Window below = MapWindow(150, 500, 100, 80, "below");
    const Box r = FrameBox(right), b = FrameBox(below), h = FrameBox(high);
    const Box wa = WorkArea();
    ASSERT_GT(h.y + h.height, 0);
    // "high" lies wholly above "expa" and must not stop the expansion right.
    ASSERT_LT(h.y + h.height, FrameBox(a).y);

    Send("ZORWM_EXPAND_RIGHT expa");
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(a).x + FrameBox(a).width == r.x; }))
        << ToString(FrameBox(a)) << " right " << ToString(r);
    Send("ZORWM_EXPAND_DOWN expa");
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(a).y + FrameBox(a).height == b.y; }))
        << ToString(FrameBox(a)) << " below " << ToString(b);
    const Box grown = FrameBox(a);
    // Left and up: the only windows there do not overlap, so the frame reaches
    // the work area's edges.
    Send("ZORWM_EXPAND_LEFT expa");
    Send("ZORWM_EXPAND_UP expa");
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(a).x == wa.x; })) << ToString(FrameBox(a));
    EXPECT_TRUE(x->WaitFor([&] {
        return FrameBox(a).y == h.y + h.height || FrameBox(a).y == wa.y;
    })) << ToString(FrameBox(a));
    const Box done = FrameBox(a);
    EXPECT_EQ(done.x + done.width, grown.x + grown.width);
    EXPECT_EQ(done.y + done.height, grown.y + grown.height);
    EXPECT_EQ(FrameBox(right), r);
    EXPECT_EQ(FrameBox(below), b);
}

}  // namespace

namespace {

// Maximise, fullscreen, leave fullscreen, restore: the terminal comes back
// to the size and place it had before the maximise.
TEST_F(MaximizeTest, FullscreenInsideAMaximiseRestoresTheSizeBeforeTheMaximise) {
    harness::Env env = tree->env(xvfb->display());
    harness::TempDir tmp;
    pid_t xterm = harness::Spawn(
        {"xterm", "-T", "round-trip", "-geometry", "40x10+50+50", "-e", "sleep", "60"}, env,
        tmp / "out", tmp / "err");
    ASSERT_GT(xterm, 0);
    Window w = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (w = harness::FindClient(*x, "xterm")) != 0; },
                           std::chrono::seconds(20)))
        << wm->Log();
    ASSERT_TRUE(WaitFramed(w));
    auto fullscreen = [&] { return HasState(w, "_NET_WM_STATE_FULLSCREEN"); };
    const Box before = ClientBox(w);
    const Box frameBefore = FrameBox(w);
    Wmctrl(w, "add,maximized_vert,maximized_horz");
    ASSERT_TRUE(x->WaitFor([&] { return Maximized(w); })) << wm->Log();
    Wmctrl(w, "add,fullscreen");
    ASSERT_TRUE(x->WaitFor(fullscreen)) << wm->Log();
    Wmctrl(w, "remove,fullscreen");
    ASSERT_TRUE(x->WaitFor([&] { return !fullscreen() && Maximized(w); })) << wm->Log();
    Wmctrl(w, "remove,maximized_vert,maximized_horz");
    std::string last;
    EXPECT_TRUE(WaitFrameBox(w, frameBefore, &last))
        << last << " expected " << ToString(frameBefore) << "\n"
        << wm->Log();
    EXPECT_EQ(ToString(ClientBox(w)), ToString(before));
    kill(xterm, SIGKILL);
    harness::WaitExit(xterm, std::chrono::seconds(5));
}

// Fullscreen without a maximise first comes back to the same place.
TEST_F(MaximizeTest, LeavingFullscreenRestoresThePlainWindow) {
    Window w = MapWindow(100, 120, 300, 200, "plain-fs");
    const Box before = FrameBox(w);
    Wmctrl(w, "add,fullscreen");
    ASSERT_TRUE(x->WaitFor([&] { return HasState(w, "_NET_WM_STATE_FULLSCREEN"); }));
    Wmctrl(w, "remove,fullscreen");
    std::string last;
    EXPECT_TRUE(WaitFrameBox(w, before, &last)) << last << " expected " << ToString(before);
}

}  // namespace

namespace {

// Expanding in every direction ends at the same frame whichever expansions
// came before, and a second expansion changes nothing: a terminal's size
// steps, alone and with the taskbar holding the pager.
class ExpandPathTest : public WinOpsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExpandPathTest, EveryPathEndsAtTheSameFrame) {
    if (GetParam())
        StartWithFifo({"UseTaskbar = true", "UsePager = true", "EmbeddedPager = true"});
    else
        StartWithFifo();
    const SizeHints steps{0, 0, 6, 13, 4, 4};
    const std::vector<std::vector<std::string>> paths = {
        {"ZORWM_EXPAND"},
        {"ZORWM_EXPAND_LEFT", "ZORWM_EXPAND_DOWN", "ZORWM_EXPAND"},
        {"ZORWM_EXPAND_UP", "ZORWM_EXPAND_RIGHT", "ZORWM_EXPAND"},
        {"ZORWM_EXPAND_DOWN", "ZORWM_EXPAND_RIGHT", "ZORWM_EXPAND"},
    };
    std::vector<Box> ends;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string name = "path" + std::to_string(i);
        Window w = MapWindow(500, 400, 300, 200, name.c_str(), steps);
        for (const std::string& f : paths[i]) {
            const Box before = FrameBox(w);
            Send(f + " " + name);
            x->WaitFor([&] { return !(FrameBox(w) == before); }, std::chrono::seconds(2));
        }
        const Box end = FrameBox(w);
        Send("ZORWM_EXPAND " + name);
        // Handled once the next window is managed; the frame stays.
        Window probe = MapWindow(10, 10, 50, 50, ("probe" + name).c_str());
        EXPECT_EQ(FrameBox(w), end) << name;
        ends.push_back(end);
        XDestroyWindow(x->dpy(), probe);
        XDestroyWindow(x->dpy(), w);
        x->Sync();
    }
    for (size_t i = 1; i < ends.size(); ++i)
        EXPECT_EQ(ends[i], ends[0])
            << i << ": " << ToString(ends[i]) << " vs " << ToString(ends[0]);
}

INSTANTIATE_TEST_SUITE_P(Taskbar, ExpandPathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Shown" : "Off"; });

}  // namespace

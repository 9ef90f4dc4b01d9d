// The pager on the screen: the free pager in the work area's corner with its
// visible area and one miniature per window, its look, the pager functions
// (size steps, maximise with opacity and keyboard grab, hide and show), the
// double clicks on its title strip and the miniature drags.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/dialog_probe.h"
#include "harness/ewmh_client.h"
#include "harness/process.h"
#include "harness/screen_probe.h"

using harness::Box;
using harness::WinOpsTest;

namespace {

constexpr unsigned long kPagerColor = 0xc0c0c0, kActive = 0x2040a0;
constexpr unsigned long kMini = 0x40c040, kMiniActive = 0xffff00, kDarkGray = 0x606060;

class PagerTest : public WinOpsTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1024x768x24"}; }
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> s = {
            "UsePager = true",          "EmbeddedPager = false",
            "PagerMapSpeed = 0",        "PagerColor = #c0c0c0",
            "PagerColor2 = #c0c0c0",    "PagerActiveColor = #2040a0",
            "MiniatureColor = #40c040", "MiniatureActiveColor = #ffff00",
            "GradWindowMapSpeed = 0",   "DoubleClickTime = 600",
            "FocusOnMap = true",
        };
        s.insert(s.end(), extra.begin(), extra.end());
        StartWithFifo(s);
    }
    std::vector<Window> Children(Window w) { return harness::Children(*x, w); }
    // The pager's frame: the root's override-redirect dock window.
    Window Frame() {
        for (Window w : Children(x->root())) {
            XWindowAttributes a;
            auto types = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
            if (types && !types->empty() && (*types)[0] == "_NET_WM_WINDOW_TYPE_DOCK" &&
                XGetWindowAttributes(x->dpy(), w, &a) && a.override_redirect)
                return w;
        }
        return 0;
    }
    bool Viewable(Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(x->dpy(), w, &a) && a.map_state == IsViewable;
    }
    Box Geometry(Window w) {
        Box b;
        unsigned bw = 0, bh = 0;
        if (!w || !x->RootGeometry(w, &b.x, &b.y, &bw, &bh)) return {};
        b.width = static_cast<int>(bw), b.height = static_cast<int>(bh);
        return b;
    }
    // The page area: the frame's child below the title strip.
    Window PageArea() {
        Window f = Frame();
        if (!f) return 0;
        for (Window w : Children(f))
            if (Local(w).y == 16) return w;
        return 0;
    }
    // The miniature windows: the page area's children after the visible
    // area (which the maximised pager has not).
    std::vector<Window> Miniatures() {
        std::vector<Window> kids = Children(PageArea());
        if (!kids.empty() && Local(Frame()).width != 1024) kids.erase(kids.begin());
        return kids;
    }
    unsigned long Pixel(int px, int py) { return harness::PixelAt(*x, x->root(), px, py); }
    std::string Shot(const std::string& name) {
        return harness::Screenshot(xvfb->display(), "pager-" + name);
    }
    void Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Run(argv, tree->env(xvfb->display()));
    }
    // The desktop rectangle in the 51 x 38 cells of the 2 x 2 grid on a
    // 1024 x 768 screen, less the miniature's border.
    static Box Scaled(const Box& b) {
        return Box{b.x * 51 / 1024, b.y * 38 / 768, std::max(1, b.width * 51 / 1024 - 2),
                   std::max(1, b.height * 38 / 768 - 2)};
    }
    Box Local(Window w) {
        Window root;
        int lx = 0, ly = 0;
        unsigned lw = 0, lh = 0, bw = 0, depth = 0;
        if (!XGetGeometry(x->dpy(), w, &root, &lx, &ly, &lw, &lh, &bw, &depth)) return {};
        return Box{lx, ly, static_cast<int>(lw), static_cast<int>(lh)};
    }
};

TEST_F(PagerTest, FreePagerShowsTheVisibleAreaAndAMiniaturePerWindow) {
    Start();
    Window frame = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(frame = Frame()); })) << wm->Log();
    // 102 x 76 of pages behind a 3-pixel border and the title strip, in the
    // work area's bottom-right corner.
    EXPECT_EQ(Geometry(frame), (Box{916, 673, 108, 95}));
    Window a = MapWindow(100, 100, 400, 300, "first");
    Window b = MapWindow(600, 400, 200, 150, "second");
    Window skip = x->CreateWindow(300, 300, 100, 100, "skip", "skip", "skip");
    harness::SetAtoms(*x, skip, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_PAGER"});
    x->Map(skip);
    ASSERT_TRUE(WaitFramed(skip));
    std::vector<Window> minis;
    ASSERT_TRUE(x->WaitFor([&] { return (minis = Miniatures()).size() == 2; }))
        << minis.size() << "\n"
        << wm->Log();
    // Each at the window's frame scaled into the page area, border 1.
    std::vector<Box> want = {Scaled(FrameBox(a)), Scaled(FrameBox(b))};
    std::vector<Box> got;
    for (Window m : minis) got.push_back(Local(m));
    std::sort(got.begin(), got.end(), [](const Box& p, const Box& q) { return p.x < q.x; });
    EXPECT_EQ(got, want);
    // The focused window's miniature in the active colour, the other in the
    // normal one; dark gray borders; the visible area over the page.
    harness::SendToRoot(*x, b, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    const int ax = 916 + 3, ay = 673 + 16;
    const Box mb = Scaled(FrameBox(b)), ma = Scaled(FrameBox(a));
    // (The miniatures' middles show the windows' icons.)
    EXPECT_TRUE(x->WaitFor([&] { return Pixel(ax + mb.x + 3, ay + mb.y + 3) == kMiniActive; }))
        << Shot("look");
    EXPECT_EQ(Pixel(ax + ma.x + 3, ay + ma.y + 3), kMini);
    EXPECT_EQ(Pixel(ax + ma.x, ay + ma.y + 2), kDarkGray);
    EXPECT_EQ(Pixel(ax + 40, ay + 30), kActive);
    // Grid lines between the cells: dark gray, then white.
    EXPECT_EQ(Pixel(ax + 50, ay + 60), kDarkGray);
    EXPECT_EQ(Pixel(ax + 51, ay + 60), 0xffffffu);
    EXPECT_EQ(Pixel(ax + 80, ay + 37), kDarkGray);
    // A click on the bottom-right cell shows page 4 and moves the visible
    // area there.
    Xdo({"mousemove", std::to_string(ax + 90), std::to_string(ay + 60), "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] {
        auto d = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
        return d && !d->empty() && (*d)[0] == 3;
    })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Pixel(ax + 90, ay + 50) == kActive; })) << Shot("page4");
    Xdo({"mousemove", std::to_string(ax + 10), std::to_string(ay + 10), "click", "1"});
    // The page area's last column is the grid's edge, outside the visible
    // area; the frame's bevel ends in dark gray.
    EXPECT_EQ(Pixel(916 + 104, 673 + 50), kPagerColor);
    EXPECT_EQ(Pixel(916 + 107, 673 + 50), kDarkGray);
    std::string shot = Shot("look");
    SUCCEED() << shot;
}

// A burst of page moves ends with every miniature in the cell of its page,
// and the first page's cell empty where they were.
TEST_F(PagerTest, ABurstOfPageMovesTakesTheMiniaturesToTheirPage) {
    Start({"ArrangeWindowSpeed = 10"});
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    std::vector<Window> windows;
    for (int i = 0; i < 12; ++i)
        windows.push_back(MapWindow(100 + 40 * i, 100 + 20 * i, 200, 150, "burst"));
    ASSERT_TRUE(x->WaitFor([&] { return Miniatures().size() == windows.size(); }));
    const Box before = Scaled(FrameBox(windows[0]));
    for (Window w : windows) harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", 1, 2);
    // Each at its frame's new place scaled into the second cell.
    auto placed = [&] {
        std::vector<int> want, got;
        for (Window w : windows) {
            const Box b = Scaled(FrameBox(w));
            if (b.x < 51) return false;
            want.push_back(b.x * 1000 + b.y);
        }
        for (Window m : Miniatures()) got.push_back(Local(m).x * 1000 + Local(m).y);
        std::sort(got.begin(), got.end());
        return got == want;
    };
    EXPECT_TRUE(x->WaitFor(placed)) << Shot("burst");
    const int ax = 916 + 3, ay = 673 + 16;
    EXPECT_EQ(Pixel(ax + before.x + 3, ay + before.y + 3), kActive) << Shot("burst");
    const Box after = Scaled(FrameBox(windows[0]));
    const unsigned long there = Pixel(ax + after.x + 3, ay + after.y + 3);
    EXPECT_TRUE(there == kMini || there == kMiniActive) << std::hex << there << Shot("burst");
    std::string shot = Shot("burst-end");
    SUCCEED() << shot;
}

TEST_F(PagerTest, SizeFunctionsStepTheAreaAndMaximiseGrabsTheKeyboard) {
    Start({"PagerGeometry = 25x25-0-0", "PagerOpacity = 50"});
    Window frame = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(frame = Frame()); })) << wm->Log();
    EXPECT_EQ(Geometry(frame).width, 30);
    // At least 24 pixels each way.
    Send("ZORWM_DEC_SIZE_PAGER");
    EXPECT_TRUE(x->WaitFor([&] {
        frame = Frame();
        return Viewable(frame) && Geometry(frame) == (Box{1024 - 30, 768 - 43, 30, 43});
    })) << harness::ToString(Geometry(frame));
    Send("ZORWM_INC_SIZE_PAGER");
    Send("ZORWM_INC_SIZE_PAGER");
    EXPECT_TRUE(x->WaitFor([&] {
        frame = Frame();
        return Viewable(frame) && Geometry(frame).width == 26 + 2 + 6;
    })) << harness::ToString(Geometry(frame));
    // The maximised pager fills the screen at 90 %, holding the keyboard.
    Send("ZORWM_MAXIMIZE_PAGER");
    EXPECT_TRUE(x->WaitFor([&] {
        frame = Frame();
        return Viewable(frame) && Geometry(frame).width == 1024;
    })) << harness::ToString(Geometry(frame));
    auto opacity = x->GetCardinals(frame, "_NET_WM_WINDOW_OPACITY");
    ASSERT_TRUE(opacity.has_value());
    EXPECT_EQ(static_cast<unsigned long>((*opacity)[0]) & 0xffffffffu, 3865470566u);
    EXPECT_EQ(XGrabKeyboard(x->dpy(), x->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    // Escape puts the pager back.
    Xdo({"key", "Escape"});
    EXPECT_TRUE(x->WaitFor([&] {
        frame = Frame();
        return Viewable(frame) && Geometry(frame).width == 34;
    })) << harness::ToString(Geometry(frame))
        << wm->Log();
    EXPECT_EQ(XGrabKeyboard(x->dpy(), x->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(x->dpy(), CurrentTime);
    // Hidden and shown again.
    Send("ZORWM_DISABLE_PAGER");
    EXPECT_TRUE(x->WaitFor([&] { return !Viewable(Frame()); }));
    Send("ZORWM_ENABLE_PAGER");
    EXPECT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    // Removing the only row or column, or adding past four, keeps the grid.
    Send("ZORWM_SUB_ROW_PAGER");
    Send("ZORWM_SUB_COL_PAGER");
    EXPECT_TRUE(x->WaitFor([&] { return Viewable(Frame()); }));
}

TEST_F(PagerTest, TitleStripDoubleClicksMaximiseAndOnTheGripHide) {
    Start();
    Window frame = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(frame = Frame()); })) << wm->Log();
    // Elsewhere on the strip: the maximised pager; a click on it restores.
    Xdo({"mousemove", "1000", "680", "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(frame = Frame()).width == 1024; }))
        << harness::ToString(Geometry(frame)) << wm->Log();
    Xdo({"mousemove", "500", "400", "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(frame = Frame()).width == 108; }))
        << harness::ToString(Geometry(frame)) << wm->Log();
    // On the grip: hidden.
    Xdo({"mousemove", "925", "680", "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !Viewable(Frame()); })) << wm->Log();
}

TEST_F(PagerTest, WithAPagerMenuTheGripOpensItOnAClickAndHidesThePagerOnADoubleClick) {
    // The shipped rc has no pager menu; with one, the menu of the grip's
    // click must not take the second click of a double click. At the top
    // left the menu opens below the pointer, where that click lands.
    const std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(harness::WriteFile(
        rc, harness::ReadFile(rc) + "\n[PagerMenu]\n\"Pager item\" \"\" \"\" \"true\"\n"));
    // A long double-click time: a loaded machine must not part the clicks.
    Start({"PagerGeometry = +10+10", "DoubleClickTime = 1500"});
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    auto menuShown = [&] {
        for (Window w : Children(x->root())) {
            auto types = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
            if (types && !types->empty() && (*types)[0] == "_NET_WM_WINDOW_TYPE_POPUP_MENU" &&
                Viewable(w))
                return true;
        }
        return false;
    };
    // On the grip.
    const Box frame = Geometry(Frame());
    const std::string gx = std::to_string(frame.x + 3 + 7), gy = std::to_string(frame.y + 3 + 5);
    // A double click at a human pace (the menu of a first click opened at
    // once would be open by the second): the pager hides, and no menu
    // follows it.
    Xdo({"mousemove", gx, gy, "click", "--repeat", "2", "--delay", "400", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !Viewable(Frame()); })) << Shot("grip-double") << wm->Log();
    EXPECT_FALSE(x->WaitFor(menuShown, std::chrono::milliseconds(2500))) << Shot("grip-late-menu");
    // A click: the menu, once no second click can follow.
    Send("ZORWM_ENABLE_PAGER");
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    Xdo({"mousemove", gx, gy, "click", "1"});
    EXPECT_TRUE(x->WaitFor(menuShown)) << Shot("grip-menu") << wm->Log();
    Xdo({"key", "Escape"});
    EXPECT_TRUE(x->WaitFor([&] { return !menuShown(); })) << Shot("grip-menu-closed");
}

TEST_F(PagerTest, DraggedMiniatureMovesItsWindowAndAStickyOneReturns) {
    // Presses that follow each other quickly are no double clicks here.
    Start({"OpaqueMove = false", "DoubleClickTime = 1"});
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    Window a = MapWindow(100, 100, 200, 150, "mover");
    std::vector<Window> minis;
    ASSERT_TRUE(x->WaitFor([&] { return (minis = Miniatures()).size() == 1; })) << wm->Log();
    const Box before = FrameBox(a);
    const Box m = Local(minis[0]);
    const int sx = 916 + 3 + m.x + 3, sy = 673 + 16 + m.y + 3;
    Xdo({"mousemove", std::to_string(sx), std::to_string(sy), "mousedown", "1"});
    Xdo({"mousemove", std::to_string(sx + 20), std::to_string(sy + 10)});
    Xdo({"mousemove", std::to_string(sx + 30), std::to_string(sy + 15), "mouseup", "1"});
    // The window lands at the miniature's place scaled back to the desktop.
    EXPECT_TRUE(x->WaitFor([&] {
        Box f = FrameBox(a);
        return f.x == (m.x + 30) * 1024 / 51 && f.y == (m.y + 15) * 768 / 38;
    })) << harness::ToString(FrameBox(a))
        << " from " << harness::ToString(before) << "\n"
        << wm->Log();
    // Into the next cell: the window goes to page 2, off the screen.
    {
        const Box m1 = Local(Miniatures()[0]);
        const int px = 916 + 3 + m1.x + 3, py = 673 + 16 + m1.y + 3;
        Xdo({"mousemove", std::to_string(px), std::to_string(py), "mousedown", "1"});
        Xdo({"mousemove", std::to_string(px + 20), std::to_string(py)});
        Xdo({"mousemove", std::to_string(px + 40), std::to_string(py), "mouseup", "1"});
        EXPECT_TRUE(x->WaitFor([&] {
            auto d = x->GetCardinals(a, "_NET_WM_DESKTOP");
            return d && !d->empty() && (*d)[0] == 1 && FrameBox(a).x >= 1024;
        })) << harness::ToString(FrameBox(a))
            << wm->Log();
        // Back to the first page for the sticky case.
        // The move is animated: wait for its end, at the work area's corner.
        harness::SendToRoot(*x, a, "_NET_WM_DESKTOP", 0, 2);
        ASSERT_TRUE(x->WaitFor([&] {
            const Box f = FrameBox(a);
            return f.x == 0 && f.y == 0;
        })) << harness::ToString(FrameBox(a));
    }
    // A sticky window belongs to every page: it stays where it was.
    harness::SendToRoot(*x, a, "_NET_WM_STATE", 1,
                        static_cast<long>(x->atom("_NET_WM_STATE_STICKY")));
    ASSERT_TRUE(x->WaitFor([&] { return HasState(a, "_NET_WM_STATE_STICKY"); }));
    const Box stuck = FrameBox(a);
    const Box m2 = Local(Miniatures()[0]);
    const int tx = 916 + 3 + m2.x + 3, ty = 673 + 16 + m2.y + 3;
    Xdo({"mousemove", std::to_string(tx), std::to_string(ty), "mousedown", "1"});
    Xdo({"mousemove", std::to_string(tx - 20), std::to_string(ty - 10), "mouseup", "1"});
    Xdo({"mousemove", "10", "10"});
    EXPECT_TRUE(x->WaitFor([&] { return Local(Miniatures()[0]).x == m2.x; }))
        << harness::ToString(Local(Miniatures()[0]));
    EXPECT_EQ(FrameBox(a), stuck);
}

TEST_F(PagerTest, BackgroundIsAGradientOrTheConfiguredImage) {
    // A tiny picture, tiled; its red shows at the grid's right edge, beside
    // the visible area.
    const std::string image = tree->root() + "/red.xpm";
    harness::WriteFile(image,
                       "/* XPM */\nstatic char *red[] = {\n\"2 2 1 1\",\n\". c #ff0000\",\n"
                       "\"..\",\n\"..\"};\n");
    Start({"PagerImage = " + image});
    Window frame = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(frame = Frame()); })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Pixel(916 + 3 + 101, 673 + 16 + 40) == 0xff0000; }))
        << Shot("image") << wm->Log();
}

TEST_F(PagerTest, ColoursThatDifferMakeGradients) {
    Start({"PagerColor = #000080", "PagerColor2 = #ffffff"});
    Window frame = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(frame = Frame()); })) << wm->Log();
    // Down the page area from PagerColor2 to PagerColor.
    const int gx = 916 + 3 + 101, top = 673 + 16 + 1, bottom = 673 + 16 + 74;
    EXPECT_TRUE(x->WaitFor([&] { return (Pixel(gx, bottom) & 0xff) < 0xa0; })) << Shot("gradient");
    EXPECT_GT(Pixel(gx, top) & 0xff00, 0xc000u) << Shot("gradient");
    EXPECT_LT(Pixel(gx, bottom) & 0xff00, 0x4000u);
    // Across the title strip the other way, the grip's white squares on it.
    EXPECT_LT(Pixel(916 + 3 + 30, 673 + 3 + 8) & 0xff00,
              Pixel(916 + 3 + 100, 673 + 3 + 8) & 0xff00);
    EXPECT_EQ(Pixel(916 + 3 + 2, 673 + 3 + 2), 0xffffffu);
    std::string shot = Shot("gradient");
    SUCCEED() << shot;
}

TEST_F(PagerTest, EmbeddedPagerSitsInTheTaskbar) {
    Start({"EmbeddedPager = true", "UseTaskbar = true", "TaskbarHeight = 51",
           "TaskbarPosition = Bottom", "UseStartButton = false", "TaskbarAutoHide = false"});
    // No pager of its own on the root; the bar holds a 2 x 2 grid cell high
    // of 45 pixels.
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(bar = Frame()); })) << wm->Log();
    for (Window w : Children(x->root())) {
        auto types = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
        if (w != bar && types && !types->empty() && (*types)[0] == "_NET_WM_WINDOW_TYPE_DOCK")
            ADD_FAILURE() << "a second dock window";
    }
    Window pagerWindow = 0;
    std::vector<Window> inner = Children(bar);
    ASSERT_FALSE(inner.empty());
    for (Window w : Children(inner[0])) {
        std::vector<Window> kids = Children(w);
        if (!kids.empty() && Viewable(w) && Local(w).width == 58) pagerWindow = w;
    }
    ASSERT_NE(pagerWindow, 0u) << Shot("embedded");
    EXPECT_EQ(Local(pagerWindow).height, 44);
    std::string shot = Shot("embedded");
    SUCCEED() << shot;
}

// A question asked over the maximised pager takes the keys; once it is
// answered the main loop frames new windows and the pager has the keyboard
// again.
TEST_F(PagerTest, AQuestionOverTheMaximisedPagerTakesTheKeys) {
    Start({"UseSM = false", "UseExitDialog = false"});
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    MapWindow(300, 300, 200, 100, "still-running");  // the question asks about it
    const Box before = Geometry(Frame());
    Send("ZORWM_MAXIMIZE_PAGER");
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(Frame()).width == 1024; })) << wm->Log();
    Send("ZORWM_EXIT");
    ASSERT_TRUE(x->WaitFor([&] { return harness::FindDialog(x->dpy(), "Confirm").body != 0; }))
        << wm->Log() << Shot("question-over-pager");
    Xdo({"key", "Escape"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::FindDialog(x->dpy(), "").body == 0; }))
        << Shot("question-over-pager");
    MapWindow(100, 100, 200, 100, "after-the-question");
    EXPECT_EQ(Geometry(Frame()).width, 1024);
    Xdo({"key", "Escape"});
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(Frame()) == before; }))
        << harness::ToString(Geometry(Frame())) << Shot("pager-after-question");
}

TEST_F(PagerTest, MaximisedPagerShowsTheWindowsContents) {
    Start({"UseComposite = true", "ThumbSize = 250"});
    ASSERT_TRUE(x->WaitFor([&] { return Viewable(Frame()); })) << wm->Log();
    Window a = MapWindow(200, 150, 400, 300, "painted");
    XSetWindowBackground(x->dpy(), a, 0xc02080);
    XClearWindow(x->dpy(), a);
    x->Sync();
    ASSERT_TRUE(x->WaitFor([&] { return Miniatures().size() == 1; })) << wm->Log();
    Send("ZORWM_MAXIMIZE_PAGER");
    Window frame = 0;
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(frame = Frame()).width == 1024; })) << wm->Log();
    // The client's colour fills the middle of its miniature (made again
    // for the new size, after the frame has it).
    std::vector<Window> minis;
    ASSERT_TRUE(x->WaitFor([&] { return (minis = Miniatures()).size() == 1; }))
        << minis.size() << Shot("maximised") << wm->Log();
    const Box m = Local(minis[0]);
    const int px = 3 + m.x + m.width / 2, py = 16 + m.y + m.height / 2;
    EXPECT_TRUE(x->WaitFor([&] { return Pixel(px, py) == 0xc02080; }))
        << harness::ToString(m) << " " << std::hex << Pixel(px, py) << Shot("maximised")
        << wm->Log();
    std::string shot = Shot("maximised");
    SUCCEED() << shot;
}

}  // namespace

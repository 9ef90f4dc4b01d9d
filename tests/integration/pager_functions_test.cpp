// The shell functions through the FIFO: the pager's grid functions and
// their refusals, its menu, and the start menu and its switch to the start
// panel with the files that switch writes.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness/dialog_probe.h"
#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/screen_probe.h"

using harness::Box;
using harness::WinOpsTest;

namespace {

// Drives a running window manager on a 1024x768 virtual screen and checks what its pager and start
// menu functions do to the desktop. A test first calls Start, which fixes the settings, may extend
// the rc file, and launches the window manager with its FIFO. It then acts by sending function
// names, EWMH root messages or xdotool input, and reads the outcome back from root properties,
// window geometry, the log or files on disk. The window manager works asynchronously, so expected
// changes are polled for, while refusals wait for idle before checking that nothing moved. The
// lookup helpers return zero, an empty list, a default box or a sentinel when there is nothing to
// find, which lets them run inside polling conditions.
class PagerFunctionsTest : public WinOpsTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1024x768x24"}; }
    void Start(std::vector<std::string> extra = {}, const std::vector<std::string>& lines = {}) {
        std::vector<std::string> s = {
            "UsePager = true",       "EmbeddedPager = false",  "PagerMapSpeed = 0",
            "StartMenuMapSpeed = 0", "GradWindowMapSpeed = 0", "FocusOnMap = true",
        };
        // Extras follow the defaults, so a test can restate a key: "UsePager = false" comes after
        // the "UsePager = true" above and is meant to win.
        s.insert(s.end(), extra.begin(), extra.end());
        if (!lines.empty()) {
            const std::string rc = tree->system() + "/en.rar-orud";
            // The added newline keeps the first extra line from joining the last line of the rc
            // when that has no line end. The rc has to be complete before the launch below.
            std::string text = harness::ReadFile(rc) + "\n";
            for (const std::string& l : lines) text += l + "\n";
            ASSERT_TRUE(harness::WriteFile(rc, text));
        }
        StartWithFifo(s);
    }
    std::vector<Window> Children(Window w) { return harness::Children(*x, w); }
    // The viewable override-redirect root children of a window type.
    std::vector<Window> Shown(const char* type) {
        std::vector<Window> out;
        for (Window w : Children(x->root())) {
            XWindowAttributes a;
            auto types = x->GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
            // The order matters: the attributes are uninitialised until XGetWindowAttributes
            // succeeds, so they are read last. Of the types a window lists, the first one decides.
            if (types && !types->empty() && (*types)[0] == type &&
                XGetWindowAttributes(x->dpy(), w, &a) && a.override_redirect &&
                a.map_state == IsViewable)
                out.push_back(w);
        }
        return out;
    }
    // Zero stands for no viewable pager, so the same call serves to wait for it to appear and to
    // disappear.
    Window Pager() {
        auto v = Shown("_NET_WM_WINDOW_TYPE_DOCK");
        return v.empty() ? 0 : v[0];
    }
    long Cardinal(Window w, const char* prop) {
        auto v = x->GetCardinals(w, prop);
        // The sentinel is no desktop number, so a missing property cannot pass for desktop 0 in a
        // comparison.
        return v && !v->empty() ? (*v)[0] : -12345;
    }
    long Desktops() { return Cardinal(x->root(), "_NET_NUMBER_OF_DESKTOPS"); }
    Box Geometry(Window w) {
        Box b;
        unsigned bw = 0, bh = 0;
        // A zero or vanished window gives a default box, so callers may pass the result of Pager()
        // unchecked.
        if (!w || !x->RootGeometry(w, &b.x, &b.y, &bw, &bh)) return {};
        b.width = static_cast<int>(bw), b.height = static_cast<int>(bh);
        return b;
    }
    void Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Run(argv, tree->env(xvfb->display()));
    }
};

TEST_F(PagerFunctionsTest, RefusedGridChangesKeepThePager) {
    Start();
    Window p = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (p = Pager()) != 0; })) << wm->Log();
    const Box before = Geometry(p);
    // Restoring a pager that is not maximised does nothing.
    Send("ZORWM_RESTORE_PAGER");
    // A window on the last row: the row stays, and the user is told.
    Window w = MapWindow(100, 100, 200, 150, "resident");
    // Desktops count from 0 row by row, so in the 2 x 2 grid desktop 2 is the first cell of the
    // second row. The trailing 2 is the EWMH source indication for a pager.
    harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", 2, 2);
    ASSERT_TRUE(x->WaitFor([&] {
        auto d = x->GetCardinals(w, "_NET_WM_DESKTOP");
        return d && !d->empty() && (*d)[0] == 2;
    }));
    Send("ZORWM_SUB_ROW_PAGER");
    harness::DialogWindows d = harness::WaitDialog(x->dpy(), "");
    ASSERT_NE(d.frame, 0u) << wm->Log();
    EXPECT_TRUE(wm->WaitForLog("Can't delete row when there is window(s)!")) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Return"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::FindDialog(x->dpy(), "").frame == 0; }));
    // A refusal leaves no change to poll for, so the checks below wait until the window manager
    // has settled.
    ASSERT_TRUE(harness::WaitIdle(*x));
    // The same window id shows that the pager was kept and not made anew.
    EXPECT_EQ(Pager(), p);
    EXPECT_EQ(Geometry(p), before);
    EXPECT_EQ(Desktops(), 4);
}

TEST_F(PagerFunctionsTest, GridGrowsAndShrinksUpToItsLimits) {
    Start({"PagingSize = 2x4"});
    ASSERT_TRUE(x->WaitFor([&] { return Pager() != 0; })) << wm->Log();
    // PagingSize is columns by rows: 2 x 4 makes 8 desktops, already at the row limit.
    ASSERT_EQ(Desktops(), 8);
    // Four rows are the most.
    Send("ZORWM_ADD_ROW_PAGER");
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(Desktops(), 8);
    // An empty last column goes; the desktops EWMH pagers see follow.
    Send("ZORWM_SUB_COL_PAGER");
    EXPECT_TRUE(x->WaitFor([&] { return Desktops() == 4; })) << wm->Log();
    auto layout = x->GetCardinals(x->root(), "_NET_DESKTOP_LAYOUT");
    ASSERT_TRUE(layout.has_value());
    // Index 1 holds the columns and index 2 the rows: 2 x 4 less one column leaves 1 x 4, hence
    // the 4 desktops above.
    EXPECT_EQ((*layout)[1], 1);
    EXPECT_EQ((*layout)[2], 4);
}

TEST_F(PagerFunctionsTest, DisablingThePagerBringsEveryWindowToTheFirstPage) {
    Start();
    ASSERT_TRUE(x->WaitFor([&] { return Pager() != 0; })) << wm->Log();
    Window a = MapWindow(100, 100, 200, 150, "first");
    Window b = MapWindow(300, 200, 200, 150, "far");
    harness::SendToRoot(*x, b, "_NET_WM_DESKTOP", 3, 2);
    // The view moves to the far page as well, so the test also covers the return to page 0.
    harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", 3);
    ASSERT_TRUE(x->WaitFor([&] { return Cardinal(x->root(), "_NET_CURRENT_DESKTOP") == 3; }));
    Send("ZORWM_DISABLE_PAGER");
    // The frame's move is animated: its end is on the first page.
    EXPECT_TRUE(x->WaitFor([&] {
        // Desktop 3 is one page right and one down, so from page 0 a window left there at x 300
        // would stand at 1324. That is why both coordinates are checked against the screen size.
        return Pager() == 0 && Cardinal(x->root(), "_NET_CURRENT_DESKTOP") == 0 &&
               Cardinal(a, "_NET_WM_DESKTOP") == 0 && Cardinal(b, "_NET_WM_DESKTOP") == 0 &&
               FrameBox(b).x < 1024 && FrameBox(b).y < 768;
    })) << Cardinal(b, "_NET_WM_DESKTOP")
        << " " << harness::ToString(FrameBox(b)) << wm->Log();
}

TEST_F(PagerFunctionsTest, WithoutThePagerItsFunctionsSaySo) {
    Start({"UsePager = false"});
    Send("ZORWM_ADD_ROW_PAGER");
    EXPECT_TRUE(wm->WaitForLog("Pager or required page is unavailable")) << wm->Log();
    harness::DialogWindows d = harness::WaitDialog(x->dpy(), "");
    ASSERT_NE(d.frame, 0u);
    harness::SendKeys(xvfb->display(), {"Return"});
    EXPECT_TRUE(x->WaitFor([&] { return harness::FindDialog(x->dpy(), "").frame == 0; }));
    // Turned on, it comes up.
    Send("ZORWM_ENABLE_PAGER");
    EXPECT_TRUE(x->WaitFor([&] { return Pager() != 0; })) << wm->Log();
}

TEST_F(PagerFunctionsTest, ButtonThreeOnThePageAreaOpensThePagerMenu) {
    Start({}, {"[PagerMenu]", "\"Hide pager\" \"\" \"\" ZORWM_DISABLE_PAGER"});
    ASSERT_TRUE(x->WaitFor([&] { return Pager() != 0; })) << wm->Log();
    // With the pager in its default corner the page area starts at 919,689, so this point is 41,41
    // inside it: first column, second row, as cells are 51 x 38.
    Xdo({"mousemove", "960", "730", "click", "3"});
    std::vector<Window> menus;
    ASSERT_TRUE(x->WaitFor([&] {
        return !(menus = Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU")).empty();
    })) << wm->Log();
    // Its item hides the pager.
    const Box m = Geometry(menus[0]);
    // The section added to the rc has a single item, so half the menu's height lands on it.
    Xdo({"mousemove", std::to_string(m.x + 20), std::to_string(m.y + m.height / 2)});
    Xdo({"click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return Pager() == 0; })) << wm->Log();
}

TEST_F(PagerFunctionsTest, StartMenuTogglesAndTheSwitchToThePanelIsUndone) {
    Start({"UseStartButton = true"});
    Send("ZORWM_POPUP_START_MENU");
    EXPECT_TRUE(x->WaitFor([&] { return !Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").empty(); }))
        << wm->Log();
    // The same function closes an open menu, so the wait above must see it open first.
    Send("ZORWM_POPUP_START_MENU");
    EXPECT_TRUE(x->WaitFor([&] { return Shown("_NET_WM_WINDOW_TYPE_POPUP_MENU").empty(); }))
        << wm->Log();
    // The switch to the start panel and back.
    const std::string theme = tree->home() + "/.zor/theme/current.themerc";
    const std::string entry = tree->home() + "/.zor/toolbar/start.desktop";
    Send("ZORWM_TOGGLE_START_MENU");
    // The switch shows in two files with opposite meanings: the start button setting goes to false
    // while the panel's entry becomes not hidden. Both are awaited before switching back, so the
    // second request starts from a finished state.
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(theme).find("UseStartButton = false") != std::string::npos;
    })) << harness::ReadFile(theme)
        << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] {
        const std::string e = harness::ReadFile(entry);
        return e.find("Hidden=false") != std::string::npos;
    })) << harness::ReadFile(entry);
    Send("ZORWM_TOGGLE_START_MENU");
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(theme).find("UseStartButton = true") != std::string::npos;
    })) << harness::ReadFile(theme);
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(entry).find("Hidden=true") != std::string::npos;
    })) << harness::ReadFile(entry);
}

}  // namespace

namespace {

// A quick flat stroke with the first button on the free desktop pages: to
// the left brings the page on the right, to the right the one on the left;
// a band that selects nothing and is too small does nothing.
TEST_F(PagerFunctionsTest, AStrokeOnTheFreeDesktopPages) {
    Start();
    ASSERT_TRUE(x->WaitFor([&] { return Pager() != 0; })) << wm->Log();
    ASSERT_EQ(Cardinal(x->root(), "_NET_CURRENT_DESKTOP"), 0);
    // Press, four even moves, release. From 700 to 400 the pointer passes 625, 550, 475 and 400;
    // multiplying before dividing makes the last step land exactly on the target.
    auto stroke = [&](int fromX, int fromY, int toX, int toY) {
        Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY)});
        Xdo({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step)
            Xdo({"mousemove", std::to_string(fromX + (toX - fromX) * step / 4),
                 std::to_string(fromY + (toY - fromY) * step / 4)});
        Xdo({"mouseup", "1"});
    };
    stroke(700, 300, 400, 340);
    EXPECT_TRUE(x->WaitFor([&] { return Cardinal(x->root(), "_NET_CURRENT_DESKTOP") == 1; }))
        << Cardinal(x->root(), "_NET_CURRENT_DESKTOP") << wm->Log();
    // Only 60 x 20 pixels, and to the right: taken for a stroke it would bring back page 0, which
    // the check for page 1 would catch.
    stroke(400, 300, 460, 320);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(Cardinal(x->root(), "_NET_CURRENT_DESKTOP"), 1);
    stroke(300, 450, 600, 490);
    EXPECT_TRUE(x->WaitFor([&] { return Cardinal(x->root(), "_NET_CURRENT_DESKTOP") == 0; }))
        << Cardinal(x->root(), "_NET_CURRENT_DESKTOP") << wm->Log();
    EXPECT_TRUE(wm->Alive());
}

}  // namespace

namespace {

// A double click on the free desktop toggles the full-screen pager.
TEST_F(PagerFunctionsTest, ADoubleClickOnTheFreeDesktopTogglesTheFullScreenPager) {
    Start();
    Window p = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (p = Pager()) != 0; })) << wm->Log();
    const Box before = Geometry(p);
    // The pager must start narrower than the screen, or the width check after the double click
    // would prove nothing.
    ASSERT_LT(before.width, 1024);
    Xdo({"mousemove", "600", "300", "click", "--repeat", "2", "--delay", "50", "1"});
    EXPECT_TRUE(x->WaitFor([&] {
        // The pager is looked up afresh on each poll, so the check does not depend on its window
        // id staying the same.
        Window now = Pager();
        return now && Geometry(now).width >= 1000;
    })) << harness::ToString(Geometry(Pager()))
        << wm->Log();
    EXPECT_TRUE(wm->Alive());
}

}  // namespace

// The grid of pages as pagers, wmctrl, xdotool, the command FIFO and the
// paging belts see it: the desktop properties, page switches moving the
// frames, windows sent to pages or made sticky, the animation steps, the
// page display command, the belts, and bad grid settings.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

class PagesTest : public harness::EwmhTest {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", "1024x768x24", "+extension", "Composite", "+extension", "RENDER"};
    }
    // The pager on (the test tree turns it off): the page functions need it.
    void Start(std::vector<std::string> settings = {},
               const std::vector<std::string>& extraLines = {}) {
        settings.insert(settings.begin(), "UsePager = true");
        EwmhTest::Start(settings, extraLines);
    }
    std::string Id(Window w) {
        char id[32];
        snprintf(id, sizeof id, "0x%lx", w);
        return id;
    }
    long Cardinal(Window w, const char* prop) {
        auto v = x->GetCardinals(w, prop);
        return v && !v->empty() ? (*v)[0] : -12345;
    }
    long CurrentPage() { return Cardinal(x->root(), "_NET_CURRENT_DESKTOP"); }
    // The frame's place on the screen.
    bool FrameAt(Window client, int* fx, int* fy) {
        Window frame = harness::TopLevelOf(*x, client);
        unsigned w, h;
        return frame && x->RootGeometry(frame, fx, fy, &w, &h);
    }
    bool WaitPage(long page) {
        return x->WaitFor([&] { return CurrentPage() == page; });
    }
    // A stub display program named osd_cat: records its arguments and its
    // standard input by its pid, then stays until killed.
    std::string OsdStub() {
        std::string dir = tree->root() + "/osd";
        mkdir(dir.c_str(), 0700);
        std::string stub = dir + "/osd_cat";
        harness::WriteFile(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir + "/args.$$\ncat > " +
                                     dir + "/in.$$\nexec sleep 30\n");
        chmod(stub.c_str(), 0755);
        return dir;
    }
    void StartWithOsd(std::vector<std::string> settings) {
        osdDir = OsdStub();
        settings.push_back("XOSDisplayDesktopCmd = \"" + osdDir + "/osd_cat --delay=1\"");
        Start(settings);
    }
    std::string osdDir;
    // pid -> (arguments, input) of every display started so far.
    std::map<int, std::pair<std::string, std::string>> OsdRuns(const std::string& dir) {
        std::map<int, std::pair<std::string, std::string>> runs;
        harness::RunResult r = harness::Run({"ls", dir});
        std::istringstream names(r.out);
        std::string n;
        while (names >> n) {
            if (n.rfind("in.", 0) != 0) continue;
            int pid = std::atoi(n.c_str() + 3);
            std::string in = harness::ReadFile(dir + "/" + n);
            if (in.empty() || in.back() != '\n') continue;  // still being written
            runs[pid] = {harness::ReadFile(dir + "/args." + std::to_string(pid)), in};
        }
        return runs;
    }
};

TEST_F(PagesTest, PagersAndWmctrlSwitchPagesAndMoveWindows) {
    Start({"TaskbarButtonInScr = true"});
    // wmctrl -d: four pages of one screen each, the name readable as UTF-8.
    std::string d = Wmctrl({"-d"});
    EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 4) << d;
    EXPECT_NE(d.find("0  * DG: 1024x768  VP: 0,0"), std::string::npos) << d;
    EXPECT_NE(d.find("dar-od desktop"), std::string::npos) << d;
    EXPECT_EQ(x->GetCardinals(x->root(), "_NET_DESKTOP_LAYOUT"), (std::vector<long>{0, 2, 2, 0}));

    Window a = Open("pagea", {}, {}, 0, 100, 100);
    Window b = Open("pageb", {}, {}, 0, 200, 150);
    int ax, ay, bx, by;
    ASSERT_TRUE(FrameAt(a, &ax, &ay));
    // -t 2: b goes to page 2's work-area corner, off the screen below.
    Wmctrl({"-i", "-r", Id(b), "-t", "2"});
    ASSERT_TRUE(x->WaitFor([&] { return Cardinal(b, "_NET_WM_DESKTOP") == 2; })) << wm->Log();
    ASSERT_TRUE(x->WaitFor([&] { return FrameAt(b, &bx, &by) && bx == 0 && by == 768; }))
        << bx << "," << by;

    // wmctrl -s 2: every frame moves up one screen; both stay mapped.
    // The page is published first; the frames follow in passes.
    Wmctrl({"-s", "2"});
    ASSERT_TRUE(WaitPage(2)) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return FrameAt(b, &bx, &by) && bx == 0 && by == 0; }))
        << bx << "," << by;
    int nx, ny;
    EXPECT_TRUE(x->WaitFor([&] { return FrameAt(a, &nx, &ny) && nx == ax && ny == ay - 768; }))
        << nx << "," << ny;
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), harness::TopLevelOf(*x, a), &wa));
    EXPECT_EQ(wa.map_state, IsViewable);

    // xdotool, a pager's message, the FIFO; pages off the grid change nothing.
    harness::Run({"xdotool", "set_desktop", "3"}, tree->env(xvfb->display()));
    ASSERT_TRUE(WaitPage(3));
    EXPECT_TRUE(x->WaitFor([&] { return FrameAt(a, &nx, &ny) && nx == ax - 1024; })) << nx;
    for (long bad : {4L, 99L, -1L, 0x7FFFFFFFL}) {
        harness::SendToRoot(*x, x->root(), "_NET_CURRENT_DESKTOP", bad);
        Idle();
        EXPECT_EQ(CurrentPage(), 3) << bad;
    }
    harness::SendToRoot(*x, b, "_NET_WM_DESKTOP", 0x7FFFFFFFL);
    Idle();
    EXPECT_EQ(Cardinal(b, "_NET_WM_DESKTOP"), 2);
    ASSERT_TRUE(
        harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_GOTO_PAGING 2\n"));
    ASSERT_TRUE(WaitPage(1)) << wm->Log();

    // A sticky window keeps its place on the screen through a switch.
    harness::SendToRoot(*x, a, "_NET_WM_DESKTOP", 0xFFFFFFFFL, 2);
    ASSERT_TRUE(x->WaitFor(
        [&] { return static_cast<uint32_t>(Cardinal(a, "_NET_WM_DESKTOP")) == 0xFFFFFFFFu; }));
    ASSERT_TRUE(FrameAt(a, &ax, &ay));
    Wmctrl({"-s", "0"});
    ASSERT_TRUE(WaitPage(0));
    // Waiting for the other window's frame to come back makes sure the
    // switch has ended before the sticky one is looked at.
    EXPECT_TRUE(x->WaitFor([&] { return FrameAt(b, &bx, &by) && by == 768; })) << by;
    ASSERT_TRUE(FrameAt(a, &nx, &ny));
    EXPECT_EQ(nx, ax);
    EXPECT_EQ(ny, ay);

    // A client that asks for page 3 before it maps lands there.
    Window c = x->CreateWindow(30, 40, 150, 100, "pagec", "pagec", "PageC");
    long three = 3;
    XChangeProperty(x->dpy(), c, x->atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&three), 1);
    x->Map(c);
    ASSERT_TRUE(harness::WaitManaged(*x, c));
    int cx, cy;
    ASSERT_TRUE(x->WaitFor([&] { return FrameAt(c, &cx, &cy) && cx >= 1024 && cy >= 768; }))
        << cx << "," << cy;
    EXPECT_EQ(Cardinal(c, "_NET_WM_DESKTOP"), 3);
    EXPECT_EQ(wm->Problems(), "");
}

// A window on another page that is made sticky comes to the same place on
// the visible page, and stays there through a switch.
TEST_F(PagesTest, AWindowMadeStickyOnAnotherPageComesIntoView) {
    Start();
    struct Case {
        const char* how;
        std::function<void(Window)> stick;
    } cases[] = {
        {"state",
         [&](Window w) {
             Wmctrl({"-i", "-r", Id(w), "-b", "add,sticky"});
         }},
        {"desktop",
         [&](Window w) { harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", 0xFFFFFFFFL, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Window w = Open(c.how, {}, {}, 0, 100, 100);
        Wmctrl({"-i", "-r", Id(w), "-t", "3"});
        int fx = 0, fy = 0;
        ASSERT_TRUE(x->WaitFor([&] { return FrameAt(w, &fx, &fy) && fx >= 1024 && fy >= 768; }))
            << fx << "," << fy;
        c.stick(w);
        int sx = 0, sy = 0;
        EXPECT_TRUE(x->WaitFor([&] {
            return FrameAt(w, &sx, &sy) && sx == fx - 1024 && sy == fy - 768;
        })) << sx
            << "," << sy << " from " << fx << "," << fy << wm->Log();
        Wmctrl({"-s", "2"});
        ASSERT_TRUE(WaitPage(2));
        Idle();
        ASSERT_TRUE(FrameAt(w, &sx, &sy));
        EXPECT_EQ(sx, fx - 1024);
        EXPECT_EQ(sy, fy - 768);
        Wmctrl({"-s", "0"});
        ASSERT_TRUE(WaitPage(0));
    }
}

TEST_F(PagesTest, StepsAndThePageDisplay) {
    StartWithOsd({"PagingSpeed = 5"});
    Window a = Open("stepper", {}, {}, 0, 100, 100);
    Window frame = harness::TopLevelOf(*x, a);
    // A second connection collects the frame's moves while x waits.
    harness::XClient watcher(xvfb->display());
    XSelectInput(watcher.dpy(), watcher.root(), SubstructureNotifyMask);
    watcher.Sync();
    int bx, by;
    ASSERT_TRUE(FrameAt(a, &bx, &by));
    Wmctrl({"-s", "1"});
    ASSERT_TRUE(WaitPage(1));
    // The property comes with the switch's first requests; the frames follow.
    ASSERT_TRUE(x->WaitFor([&] {
        int fx, fy;
        return FrameAt(a, &fx, &fy) && fx == bx - 1024;
    }));
    // Five steps: the frame went through five places, the last one page 1's.
    std::set<int> places;
    XEvent ev;
    watcher.Sync();
    while (XPending(watcher.dpy())) {
        XNextEvent(watcher.dpy(), &ev);
        if (ev.type == ConfigureNotify && ev.xconfigure.window == frame &&
            !ev.xconfigure.send_event)
            places.insert(ev.xconfigure.x);
    }
    std::string seen;
    for (int p : places) seen += std::to_string(p) + " ";
    EXPECT_EQ(places.size(), 5u) << seen;
    int fx, fy;
    ASSERT_TRUE(FrameAt(a, &fx, &fy));
    EXPECT_EQ(*places.begin(), fx);

    // The display: osd_cat placed in the middle, "Desktop 2" on its input.
    std::map<int, std::pair<std::string, std::string>> runs;
    ASSERT_TRUE(harness::WaitUntil([&] { return (runs = OsdRuns(osdDir)).size() == 1; }))
        << wm->Log();
    const int first = runs.begin()->first;
    EXPECT_NE(runs.begin()->second.first.find("--pos=middle\n--align=center\n"), std::string::npos)
        << runs.begin()->second.first;
    EXPECT_EQ(runs.begin()->second.second, "Desktop 2\n");
    // The next switch ends the display still running.
    Wmctrl({"-s", "3"});
    ASSERT_TRUE(WaitPage(3));
    EXPECT_TRUE(harness::WaitUntil([&] { return kill(first, 0) != 0; }));
    ASSERT_TRUE(harness::WaitUntil([&] { return (runs = OsdRuns(osdDir)).size() == 2; }));
    EXPECT_EQ(runs.rbegin()->second.second, "Desktop 4\n");
}

// Page moves are animated from the main loop: a burst of them runs together,
// the first ones through their steps, while dar-od goes on answering its
// clients; beyond the frames stepped together, a move goes to its end at
// once so that the server's work of a burst stays bounded.
TEST_F(PagesTest, ABurstOfPageMovesRunsTogetherWhileDarOdAnswers) {
    Start({"ArrangeWindowSpeed = 10"});
    std::vector<Window> windows;
    for (int i = 0; i < 20; ++i) windows.push_back(Open("burst", {}, {}, 0, 100 + i, 100));
    const Window watched = harness::TopLevelOf(*x, windows[0]);
    const Window late = harness::TopLevelOf(*x, windows.back());
    harness::XClient watcher(xvfb->display());
    XSelectInput(watcher.dpy(), watcher.root(), SubstructureNotifyMask);
    watcher.Sync();
    const auto sent = std::chrono::steady_clock::now();
    for (Window w : windows) harness::SendToRoot(*x, w, "_NET_WM_DESKTOP", 1, 2);
    // Played one after the other, 20 moves of ten 10 ms steps held dar-od for
    // two seconds.
    Idle();
    const auto answered = std::chrono::steady_clock::now() - sent;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answered).count(), 500);
    for (Window w : windows) {
        int fx, fy;
        EXPECT_TRUE(x->WaitFor([&] { return FrameAt(w, &fx, &fy) && fx == 1024 && fy == 0; }))
            << fx << "," << fy;
        EXPECT_EQ(Cardinal(w, "_NET_WM_DESKTOP"), 1);
    }
    // The watched frame went through the steps of its move, not one jump.
    std::set<int> places, latePlaces;
    XEvent ev;
    watcher.Sync();
    while (XPending(watcher.dpy())) {
        XNextEvent(watcher.dpy(), &ev);
        if (ev.type != ConfigureNotify || ev.xconfigure.send_event) continue;
        if (ev.xconfigure.window == watched) places.insert(ev.xconfigure.x);
        if (ev.xconfigure.window == late) latePlaces.insert(ev.xconfigure.x);
    }
    EXPECT_GE(places.size(), 9u);
    // The twentieth went straight to its page.
    EXPECT_EQ(latePlaces, std::set<int>{1024});
    EXPECT_EQ(wm->Problems(), "");
}

// A burst of page moves as a pager or a script sends it: every window names
// its new page at once, and dar-od answers another client within a few
// frames while the frames go to their page, the miniatures with them.
TEST_F(PagesTest, ABurstOfPageMovesLeavesDarOdAnswering) {
    Start({"ArrangeWindowSpeed = 10"});
    constexpr int kWindows = 400;
    std::vector<Window> windows;
    for (int i = 0; i < kWindows; ++i) {
        windows.push_back(XCreateSimpleWindow(x->dpy(), x->root(), 20 + (i % 20) * 45,
                                              60 + (i / 20) * 30, 120, 80, 0, 0, 0xffffff));
        XStoreName(x->dpy(), windows.back(), "burst");
        XMapWindow(x->dpy(), windows.back());
    }
    auto framed = [&](Window w) { return harness::TopLevelOf(*x, w) != w; };
    ASSERT_TRUE(x->WaitFor([&] { return std::all_of(windows.begin(), windows.end(), framed); }));
    Idle();
    harness::XClient driver(xvfb->display()), probe(xvfb->display());
    for (Window w : windows) harness::SendToRoot(driver, w, "_NET_WM_DESKTOP", 1, 2);
    // Meanwhile every seventh goes on to the third page (its top-left corner
    // at 0, 768) and every tenth goes away.
    std::vector<Window> third, second;
    for (int i = 0; i < kWindows; ++i) {
        if (i % 10 == 5)
            XDestroyWindow(x->dpy(), windows[i]);
        else
            (i % 7 == 0 ? third : second).push_back(windows[i]);
    }
    for (Window w : third) harness::SendToRoot(driver, w, "_NET_WM_DESKTOP", 2, 2);
    XFlush(driver.dpy());
    x->Sync();
    auto at = [&](int px, int py) {
        return [&, px, py](Window w) {
            int fx = 0, fy = 0;
            return FrameAt(w, &fx, &fy) && fx == px && fy == py;
        };
    };
    long longest = 0;
    do {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(harness::WaitIdle(probe));
        longest = std::max<long>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - sent)
                                              .count());
    } while (!std::all_of(second.begin(), second.end(), at(1024, 0)) ||
             !std::all_of(third.begin(), third.end(), at(0, 768)));
    // Sent away with the requests, 400 frames held the answer 260 ms and more;
    // in slices it comes within a few frames (under 20 ms unloaded).
    EXPECT_LT(longest, 100);
    for (const auto& [list, page] : {std::pair{&second, 1L}, std::pair{&third, 2L}}) {
        for (Window w : *list) {
            EXPECT_EQ(Cardinal(w, "_NET_WM_DESKTOP"), page);
            XWindowAttributes a;
            EXPECT_TRUE(XGetWindowAttributes(x->dpy(), harness::TopLevelOf(*x, w), &a) &&
                        a.map_state == IsViewable);
        }
    }
    EXPECT_EQ(wm->Problems(), "");
}

TEST_F(PagesTest, BeltsPageAfterTheResistance) {
    Start({"PagingBeltSize = 4"});
    // Eight InputOnly override-redirect belts at their places.
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(x->dpy(), x->root(), &root, &parent, &children, &n));
    std::map<std::string, int> belts;  // "x,y,w,h" -> map state
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x->dpy(), children[i], &a) || a.c_class != InputOnly ||
            !a.override_redirect)
            continue;
        std::ostringstream key;
        key << a.x << "," << a.y << "," << a.width << "," << a.height;
        belts[key.str()] = a.map_state;
    }
    XFree(children);
    const std::map<std::string, int> expected = {
        {"4,764,1016,4", IsViewable}, {"4,0,1016,4", IsUnmapped}, {"0,4,4,760", IsUnmapped},
        {"1020,4,4,760", IsViewable}, {"0,764,4,4", IsUnmapped},  {"1020,764,4,4", IsViewable},
        {"0,0,4,4", IsUnmapped},      {"1020,0,4,4", IsUnmapped}};
    for (const auto& [place, state] : expected) {
        ASSERT_TRUE(belts.count(place)) << place;
        EXPECT_EQ(belts[place], state) << place;
    }

    // In and out again before the resistance has passed: no switch.
    XWarpPointer(x->dpy(), None, x->root(), 0, 0, 0, 0, 1022, 300);
    x->Sync();
    usleep(300 * 1000);  // less than the resistance
    XWarpPointer(x->dpy(), None, x->root(), 0, 0, 0, 0, 500, 300);
    x->Sync();
    usleep(1800 * 1000);  // longer than a switch would take: none may come
    Idle();
    EXPECT_EQ(CurrentPage(), 0);

    // Resting on the right belt pages right; the pointer comes back in on
    // the left, pushed PagingShiftCursor further.
    XWarpPointer(x->dpy(), None, x->root(), 0, 0, 0, 0, 1022, 300);
    x->Sync();
    ASSERT_TRUE(x->WaitFor([&] { return CurrentPage() == 1; }, std::chrono::seconds(5)))
        << wm->Log();
    Idle();
    Window r, c;
    int px = 0, py = 0, wx, wy;
    unsigned mask;
    XQueryPointer(x->dpy(), x->root(), &r, &c, &px, &py, &wx, &wy, &mask);
    EXPECT_EQ(px, 204);
    EXPECT_EQ(py, 300);

    // Belts of size 0 at run time: they go.
    ASSERT_TRUE(harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()),
                                   "ZORWM_UPDATE_VAL PagingBeltSize 0\n"));
    EXPECT_TRUE(x->WaitFor([&] {
        Window rr, pp, *kids = nullptr;
        unsigned k = 0, inputOnly = 0;
        if (!XQueryTree(x->dpy(), x->root(), &rr, &pp, &kids, &k)) return false;
        for (unsigned i = 0; i < k; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.c_class == InputOnly &&
                a.override_redirect && a.width == 4)
                ++inputOnly;
        }
        XFree(kids);
        return inputOnly == 0;
    }));
    EXPECT_EQ(wm->Problems(), "");
}

TEST_F(PagesTest, PartPageBeltStepsKeepFramesWithTheOrigin) {
    Start({"PagingBeltSize = 4", "PagingMovement = 25", "PagingResistance = 100",
           "PagingShiftCursor = 0"});
    Window a = Open("part", {}, {}, 0, 100, 100);
    int ax, ay, nx, ny;
    ASSERT_TRUE(FrameAt(a, &ax, &ay));
    // A quarter screen: still nearest to page 0, yet the frame follows.
    XWarpPointer(x->dpy(), None, x->root(), 0, 0, 0, 0, 1022, 300);
    x->Sync();
    ASSERT_TRUE(x->WaitFor([&] { return FrameAt(a, &nx, &ny) && nx == ax - 256; })) << nx << "\n"
                                                                                    << wm->Log();
    EXPECT_EQ(CurrentPage(), 0);
    // The next quarter makes page 1 the nearest.
    XWarpPointer(x->dpy(), None, x->root(), 0, 0, 0, 0, 500, 300);
    x->Sync();
    Idle();
    XWarpPointer(x->dpy(), None, x->root(), 0, 0, 0, 0, 1022, 300);
    x->Sync();
    EXPECT_TRUE(x->WaitFor([&] { return FrameAt(a, &nx, &ny) && nx == ax - 512; })) << nx;
    EXPECT_TRUE(WaitPage(1));
}

struct BadSetting {
    std::vector<std::string> settings;
    const char* logLine;
    long desktops;
};

class BadPagesTest : public PagesTest, public ::testing::WithParamInterface<BadSetting> {};

// Each logs, announces a sane grid, pages within it and lives.
TEST_P(BadPagesTest, AreLoggedAndCorrected) {
    const BadSetting& c = GetParam();
    Start(c.settings);
    EXPECT_TRUE(wm->WaitForLog(c.logLine)) << wm->Log();
    EXPECT_EQ(Cardinal(x->root(), "_NET_NUMBER_OF_DESKTOPS"), c.desktops);
    Open("bad", {}, {}, 0, 40, 40);
    // A negative speed at run time is one step.
    harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()),
                       "ZORWM_UPDATE_VAL PagingSpeed -3\n");
    Wmctrl({"-s", "1"});
    Idle();
    EXPECT_EQ(CurrentPage(), c.desktops > 1 ? 1 : 0);
    EXPECT_EQ(wm->Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Grids, BadPagesTest,
    ::testing::Values(
        BadSetting{{"PagingSize = 0x3"}, "The width of the pager must be positive", 1},
        BadSetting{{"PagingSize = 2x0"}, "The height of the pager must be positive", 1},
        BadSetting{{"TopLeftPage = +1+0", "XOSDisplayDesktopCmd = \"\""},
                   "The pager must include a page (0, 0)",
                   4}));

}  // namespace

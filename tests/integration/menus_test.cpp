// The popup menus of the real dar-od, driven by xdotool: the desktop menu at
// the pointer and near the screen edges, the control menu of a window, the
// sub-menu delays, the keyboard, running items (functions, FIFO commands,
// programs), greyed and checked items, and the owner's button grab.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "harness/dialog_probe.h"
#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/screen_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

int gLastError = 0;
int RecordError(Display*, XErrorEvent* e) {
    gLastError = e->error_code;
    return 0;
}

struct MenuEvent {
    Window window;
    bool mapped;
    Clock::time_point at;
};

// Sees the menus as the server does: override-redirect children of the root
// with the popup-menu window type, mapped and unmapped.
class MenuWatch {
public:
    explicit MenuWatch(const std::string& display) : c(display) {
        XSelectInput(c.dpy(), c.root(), SubstructureNotifyMask);
        c.Sync();
        popup = c.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    }
    bool IsMenu(Window w) {
        auto it = known.find(w);
        if (it != known.end()) return it->second;
        std::optional<std::vector<std::string>> t = c.GetAtomNames(w, "_NET_WM_WINDOW_TYPE");
        bool menu = t && !t->empty() && (*t)[0] == "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        known[w] = menu;
        return menu;
    }
    void Drain() {
        while (XPending(c.dpy())) {
            XEvent ev;
            XNextEvent(c.dpy(), &ev);
            if (ev.type == MapNotify && IsMenu(ev.xmap.window)) {
                events.push_back({ev.xmap.window, true, Clock::now()});
                shown.push_back(ev.xmap.window);
            } else if (ev.type == UnmapNotify && IsMenu(ev.xunmap.window)) {
                events.push_back({ev.xunmap.window, false, Clock::now()});
                std::erase(shown, ev.xunmap.window);
            }
        }
    }
    // Waits until n menus are shown; the newest one.
    Window WaitShown(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // Own loop: the client's WaitFor would swallow the notifications.
        harness::WaitUntil(
            [&] {
                Drain();
                return shown.size() == n;
            },
            timeout);
        Drain();
        return shown.size() == n && n > 0 ? shown.back() : 0;
    }
    bool Geometry(Window w, int* x, int* y, unsigned* width, unsigned* height) {
        return c.RootGeometry(w, x, y, width, height);
    }
    // Time of the last map (or unmap) of w.
    Clock::time_point Last(Window w, bool mapped) {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->window == w && it->mapped == mapped) return it->at;
        return {};
    }
    unsigned long Pixel(Window w, int x, int y) { return harness::PixelAt(c, w, x, y); }
    // Number of pixels of the colour in a row band of the window.
    int CountColour(Window w, int y0, int y1, unsigned long colour) {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        if (!Geometry(w, &x, &y, &width, &height)) return -1;
        XImage* img = XGetImage(c.dpy(), w, 0, y0, width, y1 - y0, AllPlanes, ZPixmap);
        if (!img) return -1;
        int n = 0;
        for (int yy = 0; yy < y1 - y0; ++yy)
            for (int xx = 0; xx < static_cast<int>(width); ++xx)
                n += (XGetPixel(img, xx, yy) & 0xFFFFFF) == colour;
        XDestroyImage(img);
        return n;
    }

    harness::XClient c;
    Atom popup = 0;
    std::map<Window, bool> known;
    std::vector<MenuEvent> events;
    std::vector<Window> shown;
};

// Items are 20 pixels high with the shipped icon size and margins; the
// menu's first item starts 3 pixels below its top.
constexpr int kItemTop = 3;

class MenusTest : public harness::EwmhTest {
protected:
    void TearDown() override {
        watch.reset();  // before the server goes
        EwmhTest::TearDown();
    }
    void StartMenus(const std::vector<std::string>& settings = {},
                    const std::vector<std::string>& extra = {}) {
        stub = tree->root() + "/bin";
        harness::Run({"mkdir", "-p", stub});
        ran = tree->root() + "/stub-ran";
        // A recording command-line client first on PATH: a FIFO command
        // that went through it would leave a line.
        harness::WriteFile(stub + "/duz-ezavez", "#!/bin/sh\necho \"$@\" >> " + ran + "\n");
        chmod((stub + "/duz-ezavez").c_str(), 0755);
        marker = tree->root() + "/marker";
        std::vector<std::string> lines{
            "[DesktopMenu]",
            "\"\\&Terminal\" \"\" \"\" \"touch " + marker + "\"",
            "\"\\&Apps\" \"\" \"\" +",
            " \"Alpha\" \"\" \"\" \"touch " + marker + "-alpha\"",
            " \"Beta\" \"\" \"\" \"true\"",
            "-",
            "\"\" \"\" \"\" ZORWM_SEPARATOR",
            "\"\\&Minimize all\" \"\" \"\" \"duz-ezavez ZORWM_MINIMIZE_ALL\"",
            "\"Both \\&one\" \"\" \"\" \"touch " + marker + "-one1\"",
            "\"Both \\&other\" \"\" \"\" \"touch " + marker + "-one2\"",
            "\"Chain\" \"\" \"\" \"duz-ezavez ZORWM_MINIMIZE_ALL; true\"",
            "\"Missing\" \"\" \"\" \"/nonexistent/program-x\"",
            "[ShortCutKeys]",
            "Alt|F3 = ZORWM_POPUP_MENU",
            "Ctrl|Alt|m = ZORWM_POPUP_MENU",
        };
        lines.insert(lines.end(), extra.begin(), extra.end());
        Start(settings, lines);
        watch = std::make_unique<MenuWatch>(xvfb->display());
    }
    void Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Env env = tree->env(xvfb->display());
        env["PATH"] = stub + ":" + env["PATH"];
        harness::RunResult r = harness::Run(argv, env);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Moves onto a point, lets dar-od see the crossing, then clicks button 1.
    void ClickAt(int px, int py) {
        Xdo({"mousemove", std::to_string(px), std::to_string(py)});
        Idle();
        Xdo({"click", "1"});
    }
    // Own start: dar-od gets the recording stub first on its PATH.
    void Start(const std::vector<std::string>& settings, const std::vector<std::string>& lines) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc);
        if (!settings.empty()) {
            text += "\n[Variables]\n";
            for (const std::string& s : settings) text += s + "\n";
        }
        for (const std::string& l : lines) text += l + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        harness::Env env = tree->env(xvfb->display());
        StartWm({}, {{"PATH", stub + ":" + env["PATH"]}});
        x = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
        ASSERT_TRUE(harness::WaitIdle(*x)) << wm->Log();
    }
    static bool Exists(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
    // Top y of item i of the desktop menu above (the separator is 9 high).
    static int ItemMid(int i) { return kItemTop + (i > 2 ? 20 * (i - 1) + 9 : 20 * i) + 10; }

    // The desktop menu opened at (100, 100) and its "Apps" sub-menu opened
    // by resting on its item; their geometry.
    struct Opened {
        Window top = 0, sub = 0;
        int x = 0, y = 0, sx = 0, sy = 0;
        unsigned w = 0, h = 0, sw = 0, sh = 0;
    };
    Opened OpenApps() {
        Opened o;
        Xdo({"mousemove", "100", "100", "click", "3"});
        o.top = watch->WaitShown(1);
        if (!o.top || !watch->Geometry(o.top, &o.x, &o.y, &o.w, &o.h)) return {};
        Xdo({"mousemove", std::to_string(o.x + 30), std::to_string(o.y + ItemMid(1))});
        o.sub = watch->WaitShown(2);
        if (!o.sub || !watch->Geometry(o.sub, &o.sx, &o.sy, &o.sw, &o.sh)) return {};
        return o;
    }

    std::string stub, ran, marker;
    std::unique_ptr<MenuWatch> watch;
};

TEST_F(MenusTest, DesktopMenuOpensAtThePointerAndInsideTheScreen) {
    StartMenus();
    Xdo({"mousemove", "200", "150", "click", "3"});
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(watch->Geometry(m, &x, &y, &w, &h));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // Eight items and one separator.
    EXPECT_EQ(h, 7u * 20 + 9 + 6);
    // The frame holds the focus while shown.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(watch->c.dpy(), &focus, &revert);
    EXPECT_EQ(focus, m);
    auto aware = watch->c.GetCardinals(m, "XdndAware");
    ASSERT_TRUE(aware.has_value());
    EXPECT_EQ((*aware)[0], 4);
    Xdo({"key", "Escape"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
    // Near the bottom right corner it opens left of and above the pointer.
    Xdo({"mousemove", "1270", "1015", "click", "3"});
    m = watch->WaitShown(1);
    ASSERT_NE(m, 0u);
    ASSERT_TRUE(watch->Geometry(m, &x, &y, &w, &h));
    EXPECT_EQ(x, 1270 - static_cast<int>(w));
    EXPECT_EQ(y, 1024 - static_cast<int>(h));
    Xdo({"key", "Escape"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
}

TEST_F(MenusTest, KeysWalkTheMenusAndHotKeysRunEveryMatch) {
    StartMenus();
    Xdo({"mousemove", "100", "100", "click", "3"});
    Window top = watch->WaitShown(1);
    ASSERT_NE(top, 0u);
    // Down selects the first item, again the sub-menu item; Right opens it.
    Xdo({"key", "--delay", "30", "Down", "Down", "Right"});
    Window sub = watch->WaitShown(2);
    ASSERT_NE(sub, 0u) << wm->Log();
    // Left closes only the sub-menu.
    Xdo({"key", "Left"});
    EXPECT_EQ(watch->WaitShown(1), top);
    // Up from the second item wraps past the first to the last.
    Xdo({"key", "--delay", "30", "Up", "Up", "Return"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
    // The last item's program cannot start: reported, nothing else happens.
    EXPECT_TRUE(wm->WaitForLog("program-x")) << wm->Log();
    // The error dialog says so; Return closes it.
    ASSERT_NE(harness::WaitDialog(x->dpy(), "Error").body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Return"});
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body == 0; }));
    // A hot key runs every enabled item that has it.
    Xdo({"click", "3"});
    ASSERT_NE(watch->WaitShown(1), 0u);
    Xdo({"key", "o"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
    EXPECT_TRUE(
        harness::WaitUntil([&] { return Exists(marker + "-one1") && Exists(marker + "-one2"); }));
    // Alt hides all menus.
    Xdo({"click", "3"});
    ASSERT_NE(watch->WaitShown(1), 0u);
    Xdo({"key", "--delay", "30", "Down", "Down", "Right"});
    ASSERT_NE(watch->WaitShown(2), 0u);
    Xdo({"key", "Alt_L"});
    EXPECT_EQ(watch->WaitShown(0), 0u);
}

TEST_F(MenusTest, SubmenusOpenAfterTheirDelayOrAtOnceOnAPress) {
    StartMenus();
    Xdo({"mousemove", "100", "100", "click", "3"});
    Window top = watch->WaitShown(1);
    ASSERT_NE(top, 0u);
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(watch->Geometry(top, &x, &y, &w, &h));
    auto entered = Clock::now();
    Xdo({"mousemove", std::to_string(x + 30), std::to_string(y + ItemMid(1))});
    Window sub = watch->WaitShown(2);
    ASSERT_NE(sub, 0u);
    auto delay = watch->Last(sub, true) - entered;
    EXPECT_GE(delay, std::chrono::milliseconds(290));
    // It opens right of its parent, level with its item.
    int sx = 0, sy = 0;
    unsigned sw = 0, sh = 0;
    ASSERT_TRUE(watch->Geometry(sub, &sx, &sy, &sw, &sh));
    EXPECT_EQ(sx, x + static_cast<int>(w));
    EXPECT_EQ(sy, y + 20);
    // A plain item closes it after the delay.
    entered = Clock::now();
    Xdo({"mousemove", std::to_string(x + 30), std::to_string(y + ItemMid(0))});
    ASSERT_EQ(watch->WaitShown(1), top);
    EXPECT_GE(watch->Last(sub, false) - entered, std::chrono::milliseconds(290));
    // A press on the sub-menu item opens it at once.
    Xdo({"mousemove", std::to_string(x + 30), std::to_string(y + ItemMid(1)), "mousedown", "1"});
    entered = Clock::now();
    ASSERT_NE(watch->WaitShown(2), 0u);
    Xdo({"mouseup", "1"});
    // Released on the sub-menu item: nothing runs, the menus stay.
    watch->Drain();
    EXPECT_EQ(watch->shown.size(), 2u);
    // Into the sub-menu and released on its first item: it runs.
    ClickAt(sx + 20, sy + kItemTop + 10);
    EXPECT_EQ(watch->WaitShown(0), 0u);
    EXPECT_TRUE(harness::WaitUntil([&] { return Exists(marker + "-alpha"); }));
}

// The pointer crosses another item of the parent on its way into the open
// sub-menu faster than QuickMoveMenuTime: the sub-menu stays and the item
// under the pointer is chosen.
TEST_F(MenusTest, AQuickCrossingIntoTheSubmenuKeepsIt) {
    StartMenus({"QuickMoveMenuTime = 400"});
    Xdo({"mousemove", "100", "100", "click", "3"});
    Window top = watch->WaitShown(1);
    ASSERT_NE(top, 0u);
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(watch->Geometry(top, &x, &y, &w, &h));
    Xdo({"mousemove", std::to_string(x + 30), std::to_string(y + ItemMid(1))});
    Window sub = watch->WaitShown(2);
    ASSERT_NE(sub, 0u);
    int sx = 0, sy = 0;
    unsigned sw = 0, sh = 0;
    ASSERT_TRUE(watch->Geometry(sub, &sx, &sy, &sw, &sh));
    // Over the parent's first item near its right edge, then onto
    // the sub-menu's first item.
    // the sub-menu's first item, 100 ms later (a hand's quick move).
    Xdo({"mousemove", std::to_string(x + static_cast<int>(w) - 6), std::to_string(y + ItemMid(0)),
         "sleep", "0.1", "mousemove", std::to_string(sx + 20), std::to_string(sy + kItemTop + 10)});
    Idle();
    usleep(700 * 1000);  // past the sub-menu delay: a close would have run
    watch->Drain();
    EXPECT_EQ(watch->shown.size(), 2u) << "the sub-menu stays";
    Xdo({"key", "Return"});
    EXPECT_EQ(watch->WaitShown(0), 0u);
    EXPECT_TRUE(harness::WaitUntil([&] { return Exists(marker + "-alpha"); })) << wm->Log();
}

// The wait for a quick move is a timer: dar-od serves clients meanwhile, and
// when the pointer stays on the parent the sub-menu closes after it.
TEST_F(MenusTest, TheQuickMoveWaitLeavesTheLoopFree) {
    StartMenus({"QuickMoveMenuTime = 3000"});
    const Opened o = OpenApps();
    ASSERT_NE(o.sub, 0u);
    Xdo({"mousemove", std::to_string(o.x + 30), std::to_string(o.y + ItemMid(0))});
    const auto moved = Clock::now();
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_LT(Clock::now() - moved, std::chrono::milliseconds(1000)) << "the handler slept";
    watch->Drain();
    EXPECT_EQ(watch->shown.size(), 2u);
    EXPECT_EQ(watch->WaitShown(1, std::chrono::seconds(8)), o.top);
    EXPECT_GE(watch->Last(o.sub, false) - moved, std::chrono::milliseconds(2900));
}

TEST_F(MenusTest, FifoCommandsRunInsideAndOthersAsPrograms) {
    StartMenus();
    Window a = Open("one", {}, {}, 0, 300, 300, 200, 150);
    ASSERT_NE(a, 0u);
    // Clicked: the menus hide first, then the function runs in dar-od.
    Xdo({"mousemove", "700", "500", "click", "3"});
    Window top = watch->WaitShown(1);
    ASSERT_NE(top, 0u);
    ClickAt(730, 500 + ItemMid(3));
    ASSERT_EQ(watch->WaitShown(0), 0u);
    EXPECT_TRUE(x->WaitFor([&] { return harness::WmState(*x, a) == IconicState; })) << wm->Log();
    EXPECT_FALSE(Exists(ran));
    // With a second command the line runs as a program (the stub).
    Xdo({"mousemove", "700", "500", "click", "3"});
    ASSERT_NE(watch->WaitShown(1), 0u);
    ClickAt(730, 500 + ItemMid(6));
    EXPECT_TRUE(harness::WaitUntil([&] { return Exists(ran); })) << wm->Log();
    // The FIFO still works afterwards.
    harness::Env env = tree->env(xvfb->display());
    harness::RunResult r = harness::Run({DUZ_EZAVEZ_BINARY, "ZORWM_RESTORE_ALL"}, env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(x->WaitFor([&] { return harness::WmState(*x, a) == NormalState; })) << wm->Log();
}

TEST_F(MenusTest, ControlMenuGreysWhatTheWindowCannotAndHoldsItsButtons) {
    StartMenus();
    // A window whose height cannot change.
    Window a = x->CreateWindow(300, 200, 200, 150, "fixed");
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = 100;
    hints.max_width = 400;
    hints.min_height = hints.max_height = 150;
    XSetWMNormalHints(x->dpy(), a, &hints);
    x->Map(a);
    ASSERT_TRUE(harness::WaitManaged(*x, a));
    Idle();
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0;
    ASSERT_TRUE(x->RootGeometry(harness::TopLevelOf(*x, a), &fx, &fy, &fw, &fh));
    // Alt+F3 over the title bar.
    Xdo({"mousemove", std::to_string(fx + 60), std::to_string(fy + 8), "key", "alt+F3"});
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    // Restore, Move, Resize, Minimize, Maximize: Resize (2) and Maximize (4)
    // are greyed (dark grey label, no black), Move (1) is not.
    const unsigned long dark = 0x606060, black = 0;
    auto band = [&](int i, unsigned long c) {
        return watch->CountColour(m, kItemTop + 20 * i, kItemTop + 20 * i + 19, c);
    };
    // The items are drawn at their first exposure, which may follow the map.
    EXPECT_TRUE(harness::WaitUntil(
        [&] { return band(2, dark) > 10 && band(4, dark) > 10 && band(1, black) > 10; },
        std::chrono::seconds(2)))
        << band(2, dark) << " " << band(4, dark) << " " << band(1, black);
    EXPECT_EQ(band(2, black), 0);
    // While it is shown, another client cannot grab the window's buttons.
    {
        harness::XClient other(xvfb->display());
        gLastError = 0;
        XErrorHandler old = XSetErrorHandler(RecordError);
        XGrabButton(other.dpy(), Button1, AnyModifier, a, False, ButtonPressMask, GrabModeAsync,
                    GrabModeAsync, 0, 0);
        XSync(other.dpy(), False);
        XSetErrorHandler(old);
        EXPECT_EQ(gLastError, BadAccess);
    }
    // A click on the greyed Maximize does nothing; the menu hides with Escape.
    int mx = 0, my = 0;
    unsigned mw = 0, mh = 0;
    ASSERT_TRUE(watch->Geometry(m, &mx, &my, &mw, &mh));
    ClickAt(mx + 30, my + kItemTop + 20 * 4 + 10);
    Idle();
    watch->Drain();
    EXPECT_EQ(watch->shown.size(), 1u);
    Xdo({"key", "Escape"});
    EXPECT_EQ(watch->WaitShown(0), 0u);
    // The key bound to ZORWM_POPUP_MENU opens it inside the frame below the
    // title.
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == a; }));
    Xdo({"key", "ctrl+alt+m"});
    m = watch->WaitShown(1);
    ASSERT_NE(m, 0u);
    int cx = 0, cy = 0;
    unsigned cw = 0, ch = 0;
    ASSERT_TRUE(watch->Geometry(m, &cx, &cy, &cw, &ch));
    int lx = 0, ly = 0;
    unsigned lw = 0, lh = 0;
    ASSERT_TRUE(x->RootGeometry(a, &lx, &ly, &lw, &lh));
    EXPECT_GT(cx, fx);
    EXPECT_LE(cx, lx);
    EXPECT_GT(cy, fy + 8);
    EXPECT_LE(cy, ly);
    // The owner goes away while its menu is shown.
    XDestroyWindow(x->dpy(), a);
    x->Sync();
    Idle();
    Xdo({"key", "Escape"});
    EXPECT_EQ(watch->WaitShown(0), 0u);
}

TEST_F(MenusTest, AClickOnTheControlButtonOpensTheMenuBelowTheTitleAndASecondClosesIt) {
    StartMenus();
    Window a = x->CreateWindow(300, 200, 200, 150, "ctrl");
    x->Map(a);
    ASSERT_TRUE(harness::WaitManaged(*x, a));
    Idle();
    int fx = 0, fy = 0, lx = 0, ly = 0;
    unsigned fw = 0, fh = 0, lw = 0, lh = 0;
    ASSERT_TRUE(x->RootGeometry(harness::TopLevelOf(*x, a), &fx, &fy, &fw, &fh));
    ASSERT_TRUE(x->RootGeometry(a, &lx, &ly, &lw, &lh));
    // The control button is the title bar's left end, just above the client.
    ClickAt(lx + 6, ly - 8);
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    int mx = 0, my = 0;
    unsigned mw = 0, mh = 0;
    ASSERT_TRUE(watch->Geometry(m, &mx, &my, &mw, &mh));
    // It opens at the title bar's bottom, as far in from the frame's left
    // as the title bar is from its top (the top border). The title bar is
    // the parent of the frame's deepest window under the click.
    Window title = 0, at = harness::TopLevelOf(*x, a), child = at;
    int px = 0, py = 0;
    while (child) {
        title = at;
        at = child;
        XTranslateCoordinates(x->dpy(), x->root(), at, lx + 6, ly - 8, &px, &py, &child);
    }
    int tx = 0, ty = 0;
    unsigned tw = 0, th = 0;
    ASSERT_TRUE(x->RootGeometry(title, &tx, &ty, &tw, &th));
    EXPECT_EQ(mx, fx + (ty - fy)) << tx;
    EXPECT_EQ(my, ty + static_cast<int>(th));
    // A second click (after the double-click time) closes it at the release.
    Xdo({"sleep", "0.5"});
    ClickAt(lx + 6, ly - 8);
    EXPECT_EQ(watch->WaitShown(0), 0u);
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), a, &wa));
    EXPECT_EQ(wa.map_state, IsViewable);
}

// A menu taller than the screen opens as high as the screen; its items
// scroll inside it, between the scroll areas (14 pixels each), to keep the
// selection in view.
TEST_F(MenusTest, ATallMenuScrollsTheSelectionInsideAFrameAsHighAsTheScreen) {
    std::vector<std::string> lines{"[DesktopMenu]"};
    for (int i = 0; i < 200; ++i)
        lines.push_back("\"Item " + std::to_string(i) + "\" \"\" \"\" \"true\"");
    // The later section replaces the fixture's desktop menu.
    StartMenus({}, lines);
    Xdo({"mousemove", "600", "10", "click", "3"});
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(watch->Geometry(m, &x, &y, &w, &h));
    EXPECT_EQ(y, 0);
    EXPECT_EQ(h, 1024u);
    // The viewable item rows of the menu, top to bottom (in the frame).
    auto rows = [&] {
        std::vector<std::pair<int, int>> out;  // top, bottom
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(watch->c.dpy(), m, &root, &parent, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(watch->c.dpy(), kids[i], &a) && a.map_state == IsViewable &&
                a.height >= 15)
                out.push_back({a.y, a.y + a.height});
        }
        if (kids) XFree(kids);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto first = rows();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().first, 14);
    // Only what shows is mapped.
    EXPECT_LE(first.size(), 1024u / 20 + 1);
    // Up wraps to the last item: the column scrolls until it ends over the
    // bottom scroll area.
    Xdo({"key", "Up"});
    ASSERT_TRUE(harness::WaitUntil([&] {
        auto r = rows();
        return !r.empty() && r.back().second == 1024 - 14 - 1;
    })) << rows().back().second;
    ASSERT_TRUE(watch->Geometry(m, &x, &y, &w, &h));
    EXPECT_EQ(y, 0);
    // Down wraps to the first: the column is back at its top.
    Xdo({"key", "Down"});
    ASSERT_TRUE(harness::WaitUntil([&] {
        auto r = rows();
        return !r.empty() && r.front().first == 14 && r.back().second != 1024 - 14 - 1;
    }));
    Xdo({"key", "Escape"});
    EXPECT_EQ(watch->WaitShown(0), 0u);
}

TEST_F(MenusTest, MarksAndHostileMenus) {
    const std::string wide(600, 'W');
    StartMenus({"MenuImage = \"/nonexistent/menu.png\""},
               {"[CtrlMenu]", "\"\\&Restore\" \"\" \"\" ZORWM_RESTORE",
                "\"On \\&top\" \"\" \"\" ZORWM_TOGGLE_ONTOP",
                "\"Ghost\" \"no-such-icon-anywhere\" \"\" ZORWM_NO_SUCH_FUNCTION",
                "\"Trailing\\&\" \"\" \"\" \"true\"", "\"" + wide + "\" \"\" \"\" \"true\"",
                "\"Empty\" \"\" \"\" +", " \"\" \"\" \"\" ZORWM_SEPARATOR", "-"});
    Window a = Open("above", {}, {"_NET_WM_STATE_ABOVE"}, 0, 300, 200, 200, 150);
    ASSERT_NE(a, 0u);
    Idle();
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0;
    ASSERT_TRUE(x->RootGeometry(harness::TopLevelOf(*x, a), &fx, &fy, &fw, &fh));
    Xdo({"mousemove", std::to_string(fx + 60), std::to_string(fy + 8), "click", "3"});
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    int mx = 0, my = 0;
    unsigned mw = 0, mh = 0;
    ASSERT_TRUE(watch->Geometry(m, &mx, &my, &mw, &mh));
    // The wide label is cut to the screen.
    EXPECT_LE(mw, 1280u);
    // The on-top item shows its check mark in the icon column.
    int black = 0;
    for (int yy = kItemTop + 20 + 4; yy < kItemTop + 40 - 4; ++yy)
        for (int xx = 4; xx < 20; ++xx) black += watch->Pixel(m, xx, yy) == 0;
    EXPECT_GT(black, 2);
    // Down to the empty sub-menu and Right: nothing opens, nothing breaks.
    Xdo({"key", "--delay", "30", "Up", "Right"});
    Idle();
    watch->Drain();
    EXPECT_EQ(watch->shown.size(), 1u);
    Xdo({"key", "Escape"});
    EXPECT_EQ(watch->WaitShown(0), 0u);
}

namespace {
struct Rgb {
    int r, g, b;
};
Rgb Split(unsigned long p) {
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}
}  // namespace

TEST_F(MenusTest, TwoMenuColoursMakeAGradientAcrossTheMenu) {
    StartMenus({"MenuColor = \"#ff0000\"", "MenuColor2 = \"#0000ff\""});
    Xdo({"mousemove", "200", "150", "click", "3"});
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    int mx = 0, my = 0;
    unsigned mw = 0, mh = 0;
    ASSERT_TRUE(watch->Geometry(m, &mx, &my, &mw, &mh));
    // Row 1 of the first item holds no text: only the background.
    const Rgb left = Split(watch->Pixel(m, 4, kItemTop + 1));
    const Rgb right = Split(watch->Pixel(m, static_cast<int>(mw) - 5, kItemTop + 1));
    EXPECT_GT(left.r, 0xc0) << std::hex << left.r << " " << left.b;
    EXPECT_LT(left.b, 0x40);
    EXPECT_GT(right.b, 0xc0) << std::hex << right.r << " " << right.b;
    EXPECT_LT(right.r, 0x40);
    Xdo({"key", "Escape"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
    EXPECT_TRUE(wm->Alive());
}

TEST_F(MenusTest, ATranslucentMenuShowsTheScreenUnderItTinted) {
    StartMenus({"MenuColor = \"#ff0000\"", "MenuTransparency = 50", "MenuTransparency2 = 50"});
    // A green desktop under the menu.
    harness::XClient& c = watch->c;
    XSetWindowBackground(c.dpy(), c.root(), 0x00ff00);
    XClearWindow(c.dpy(), c.root());
    c.Sync();
    Xdo({"mousemove", "200", "150", "click", "3"});
    Window m = watch->WaitShown(1);
    ASSERT_NE(m, 0u) << wm->Log();
    const Rgb p = Split(watch->Pixel(m, 30, kItemTop + 1));
    // Half red, half green.
    EXPECT_GT(p.r, 0x50) << std::hex << p.r << " " << p.g << " " << p.b;
    EXPECT_LT(p.r, 0xb0);
    EXPECT_GT(p.g, 0x50);
    EXPECT_LT(p.g, 0xb0);
    // The selected item is MenuActiveColor, and back to the tint when left.
    Xdo({"key", "Down"});
    Idle();
    EXPECT_EQ(watch->Pixel(m, 30, kItemTop + 1), 0x3a6ea5u);  // the shipped theme's
    Xdo({"key", "Down"});
    Idle();
    const Rgb again = Split(watch->Pixel(m, 30, kItemTop + 1));
    EXPECT_GT(again.g, 0x50);
    Xdo({"key", "Escape"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
}

TEST_F(MenusTest, AnItemThatRebuildsTheMenusEndsItsRunCleanly) {
    // A font change rebuilds every menu, the running one included.
    const std::string font = "duz-ezavez ZORWM_UPDATE_VAL CtrlMenuFont DejaVu Sans-11";
    StartMenus({}, {"[DesktopMenu]", "\"\\&Font\" \"\" \"\" \"" + font + "\"",
                    "\"\\&Fine\" \"\" \"\" \"touch " + marker + "-fine\"",
                    "\"Other\" \"\" \"\" \"" + font + "\""});
    // By hot key: the walk ends with the menu it rebuilt.
    Xdo({"mousemove", "600", "400", "click", "3"});
    ASSERT_NE(watch->WaitShown(1), 0u) << wm->Log();
    Xdo({"key", "f"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
    Idle();
    // By click and by Return on the rebuilt menu.
    Xdo({"mousemove", "600", "400", "click", "3"});
    ASSERT_NE(watch->WaitShown(1), 0u) << wm->Log();
    ClickAt(630, 400 + kItemTop + 10);
    ASSERT_EQ(watch->WaitShown(0), 0u);
    Idle();
    Xdo({"mousemove", "600", "400", "click", "3"});
    ASSERT_NE(watch->WaitShown(1), 0u) << wm->Log();
    Xdo({"key", "--delay", "30", "Up", "Return"});
    ASSERT_EQ(watch->WaitShown(0), 0u);
    Idle();
    EXPECT_TRUE(wm->Alive());
    EXPECT_EQ(wm->Problems(), "");
}

// The file templates come from a lister that answers late: dar-od is up
// and serving meanwhile, and they are in the "New" submenu once the lister
// answered (a submenu of one item and a separator without them).
TEST_F(MenusTest, LateFileTemplatesJoinTheDesktopMenu) {
    const std::string bin = tree->root() + "/bin";
    const std::string gate = tree->root() + "/go", answered = tree->root() + "/answered";
    harness::Run({"mkdir", "-p", bin});
    for (const char* name : {"Letter", "Sheet"})
        ASSERT_TRUE(harness::WriteFile(
            tree->root() + "/" + name + ".desktop",
            std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n"));
    // It answers when the test lets it; its output ends before it says so.
    ASSERT_TRUE(harness::WriteFile(
        bin + "/rid-ivod", "#!/bin/sh\nwhile [ ! -e '" + gate + "' ]; do sleep 0.05; done\necho '" +
                               tree->root() + "/Letter.desktop'\necho '" + tree->root() +
                               "/Sheet.desktop'\nexec >&-\ntouch '" + answered + "'\n"));
    chmod((bin + "/rid-ivod").c_str(), 0755);
    StartMenus({}, {"[DesktopMenu]", "\"New\" \"\" \"Marker!\" +", " \"Folder\" \"\" \"\" \"true\"",
                    " \"\" \"\" \"\" ZORWM_SEPARATOR", "-"});
    // The height of the "New" submenu as the user opens it.
    auto submenuHeight = [&]() -> unsigned {
        Xdo({"mousemove", "300", "300", "click", "3"});
        if (!watch->WaitShown(1)) return 0;
        Xdo({"key", "--delay", "30", "Down", "Right"});
        Window sub = watch->WaitShown(2);
        int x = 0, y = 0;
        unsigned w = 0, h = 0;
        if (!sub || !watch->Geometry(sub, &x, &y, &w, &h)) h = 0;
        Xdo({"key", "Alt_L"});
        return watch->WaitShown(0) == 0 ? h : 0;
    };
    // Up and serving while the lister has not answered; it is let go at
    // once, well inside the listing's three seconds.
    EXPECT_FALSE(Exists(answered));
    ASSERT_TRUE(harness::WriteFile(gate, ""));
    ASSERT_TRUE(harness::WaitUntil([&] { return Exists(answered); }));
    EXPECT_TRUE(harness::WaitUntil([&] { return submenuHeight() == 3u * 20 + 9 + 6; }))
        << wm->Log();
    EXPECT_TRUE(wm->Alive());
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace

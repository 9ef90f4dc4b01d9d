// The quick-launch toolbar of the real dar-od: its buttons after the start
// button, a click that starts the entry, the limit of 50 buttons, the drag
// that rewrites the folder's SortOrder, and its menu; and the clock beside
// it: the date tooltip, the click action, the clock menu, no drawing
// between minute changes.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/screen_probe.h"
#include "harness/winops.h"
#include "harness/xclient.h"

namespace {

using harness::Box;

// The bar on the bottom edge: 51 high, its inner window 4 below its top,
// the buttons 2 below that.
constexpr int kButtonTop = 768 - 51 + 4 + 2;
constexpr int kButtonMid = kButtonTop + 22;

class QuickLaunchTest : public harness::WmTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1024x768x24"}; }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
    }
    std::string Toolbar() const { return tree->system() + "/toolbar"; }
    std::string UserToolbar() const { return tree->home() + "/.zor/toolbar"; }
    // A desktop entry of the shipped toolbar folder (copied to the user's
    // at the first start).
    void Entry(const std::string& file, const std::string& exec, const std::string& name = "") {
        ASSERT_TRUE(harness::WriteFile(Toolbar() + "/" + file,
                                       "[Desktop Entry]\nType=Application\nName=" +
                                           (name.empty() ? file : name) + "\nExec=" + exec + "\n"));
    }
    void Start(const std::vector<std::string>& settings = {},
               const std::vector<std::string>& lines = {}) {
        stub = tree->root() + "/bin";
        harness::Run({"mkdir", "-p", stub, tree->system() + "/startmenu/recents"});
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc) + "\n[Variables]\n";
        for (const char* s :
             {"UseTaskbar = true", "TaskbarHeight = 51", "TaskbarButtonHeight = 45",
              "TrayIconSize = 16", "TaskbarPosition = Bottom", "UseStartButton = false",
              "TaskbarAutoHide = false", "GradWindowMapSpeed = 0", "DoubleClickTime = 400",
              "TaskbarColor = #405060", "ButtonColor = #2080c0", "ClockStringColor = #ffffff"})
            text += std::string(s) + "\n";
        for (const std::string& s : settings) text += s + "\n";
        for (const std::string& l : lines) text += l + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        harness::Env env = tree->env(xvfb->display());
        StartWm({}, {{"PATH", stub + ":" + env["PATH"]}});
        x = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
        ASSERT_TRUE(harness::WaitIdle(*x)) << wm->Log();
    }
    void Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::RunResult r = harness::Run(argv, tree->env(xvfb->display()));
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::vector<Window> Children(Window w) { return harness::Children(*x, w); }
    Window Tray() { return XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0")); }
    Box RootBox(Window w) {
        Box b;
        unsigned bw = 0, bh = 0;
        if (!x->RootGeometry(w, &b.x, &b.y, &bw, &bh)) return {};
        b.width = static_cast<int>(bw), b.height = static_cast<int>(bh);
        return b;
    }
    // The mapped quick-launch buttons (45 x 45 children of the bar's inner
    // window), left to right.
    std::vector<Box> Buttons(std::vector<Window>* windows = nullptr) {
        std::vector<Box> out;
        std::vector<std::pair<Box, Window>> found;
        Window tray = Tray();
        Window root, inner, *kids = nullptr;
        unsigned n = 0;
        if (!tray || !XQueryTree(x->dpy(), tray, &root, &inner, &kids, &n)) return out;
        if (kids) XFree(kids);
        for (Window c : Children(inner)) {
            XWindowAttributes a;
            if (c == tray || !XGetWindowAttributes(x->dpy(), c, &a)) continue;
            if (a.map_state != IsViewable || a.width != 45 || a.height != 45) continue;
            found.emplace_back(RootBox(c), c);
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
        for (const auto& f : found) {
            out.push_back(f.first);
            if (windows) windows->push_back(f.second);
        }
        return out;
    }
    std::string SortOrder() {
        const std::string t = harness::ReadFile(UserToolbar() + "/.directory");
        const size_t at = t.find("\nSortOrder=");
        if (at == std::string::npos) return "";
        const size_t end = t.find('\n', at + 1);
        return t.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
    }
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    std::string Shot(const std::string& name) {
        return harness::Screenshot(xvfb->display(), "quick-launch-" + name);
    }
    // The shown popup menus: override-redirect children of the root with
    // the popup-menu window type.
    std::vector<Window> ShownMenus() {
        std::vector<Window> out;
        for (Window c : Children(x->root())) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), c, &a) || a.map_state != IsViewable) continue;
            auto t = x->GetAtomNames(c, "_NET_WM_WINDOW_TYPE");
            if (t && !t->empty() && (*t)[0] == "_NET_WM_WINDOW_TYPE_POPUP_MENU") out.push_back(c);
        }
        return out;
    }
    // The mapped windows of a window type among the root's children.
    int Mapped(const char* type) {
        int n = 0;
        for (Window c : Children(x->root())) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), c, &a) || a.map_state != IsViewable) continue;
            auto t = x->GetAtomNames(c, "_NET_WM_WINDOW_TYPE");
            n += t && !t->empty() && (*t)[0] == type;
        }
        return n;
    }
    // A point on the clock: the tray's left margin is 3 pixels.
    std::string ClockX() { return std::to_string(RootBox(Tray()).x + 8); }
    std::string ClockY() { return std::to_string(RootBox(Tray()).y + 20); }
    // Damage reports on the tray window over ms milliseconds, or -1 when
    // the minute changed meanwhile (for a clock that shows minutes only).
    int TrayDamage(int ms, bool minuteMatters = true) {
        int base = 0, error = 0;
        if (!XDamageQueryExtension(x->dpy(), &base, &error)) return -2;
        Damage d = XDamageCreate(x->dpy(), Tray(), XDamageReportRawRectangles);
        x->Sync();
        // The contents the window has when the report starts come first.
        while (XPending(x->dpy())) {
            XEvent ev;
            XNextEvent(x->dpy(), &ev);
        }
        const time_t start = time(nullptr);
        int n = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(x->dpy())) {
                XEvent ev;
                XNextEvent(x->dpy(), &ev);
                if (ev.type == base + XDamageNotify) ++n;
            }
            usleep(20000);
        }
        XDamageDestroy(x->dpy(), d);
        x->Sync();
        return !minuteMatters || start / 60 == time(nullptr) / 60 ? n : -1;
    }
    // Opens the toolbar menu with button 3 at a root point and picks item i
    // (items are 20 pixels high, the first 3 below the menu's top); keys
    // are held while the item is clicked.
    void PickMenuItem(int px, int py, int i, const std::string& key = "") {
        Xdo({"mousemove", std::to_string(px), std::to_string(py), "click", "3"});
        std::vector<Window> menus;
        ASSERT_TRUE(harness::WaitUntil([&] { return (menus = ShownMenus()).size() == 1; }))
            << Shot("menu") << wm->Log();
        const Box m = RootBox(menus[0]);
        const std::string ix = std::to_string(m.x + 30), iy = std::to_string(m.y + 3 + 20 * i + 10);
        Xdo({"mousemove", ix, iy});
        harness::WaitIdle(*x);
        if (key.empty())
            Xdo({"click", "1"});
        else
            Xdo({"keydown", key, "click", "1", "keyup", key});
        ASSERT_TRUE(harness::WaitUntil([&] { return ShownMenus().empty(); }));
    }
    static std::vector<std::string> MenuLines() {
        return {"[ToolbarMenu]", "\"New\" \"\" \"\" ZORWM_ICON_ITEM_CREATE",
                "\"Delete\" \"\" \"\" ZORWM_DELETE_ICON",
                "\"Trash\" \"\" \"\" ZORWM_ICON_SEND_TO_TRASH",
                "\"Send\" \"\" \"\" ZORWM_ICON_SEND_TO_FOLDER"};
    }
    // The root's pixels of a box, row by row (24-bit colours).
    std::vector<unsigned long> Pixels(const Box& b) {
        std::vector<unsigned long> out;
        XImage* im = XGetImage(x->dpy(), x->root(), b.x, b.y, static_cast<unsigned>(b.width),
                               static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
        if (!im) return out;
        for (int yy = 0; yy < b.height; ++yy)
            for (int xx = 0; xx < b.width; ++xx) out.push_back(XGetPixel(im, xx, yy) & 0xffffff);
        XDestroyImage(im);
        return out;
    }
    std::unique_ptr<harness::XClient> x;
    std::string stub;
};

TEST_F(QuickLaunchTest, ButtonsAfterTheStartButtonStartTheirEntries) {
    const std::string ran = tree->root() + "/ran";
    Entry("a-click.desktop", "sh -c 'echo a >> " + ran + "-a'");
    Entry("b-held.desktop", "sh -c 'echo b >> " + ran + "-b'");
    Entry("c-xterm.desktop", "xterm -name qlterm");
    Entry("d-func.desktop", "duz-ezavez ZORWM_UPDATE_TOOLBAR");
    // A function that rebuilds the toolbar, and with it the clicked button.
    Entry("e-rebuild.desktop", "ZORWM_UPDATE_TOOLBAR");
    Start();
    std::vector<Box> b;
    ASSERT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 5; }))
        << b.size() << " " << Shot("buttons") << wm->Log();
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].x, static_cast<int>(47 * i)) << i;
        EXPECT_EQ(b[i].y, kButtonTop) << i;
    }
    // A press held past the double-click time runs nothing.
    Xdo({"mousemove", "69", std::to_string(kButtonMid), "mousedown", "1", "sleep", "0.7", "mouseup",
         "1"});
    Xdo({"mousemove", "22", std::to_string(kButtonMid), "click", "1"});
    ASSERT_TRUE(harness::WaitUntil([&] { return Exists(ran + "-a"); })) << wm->Log();
    Xdo({"mousemove", "116", std::to_string(kButtonMid), "click", "1"});
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::FindClient(*x, "qlterm") != 0; }))
        << wm->Log();
    EXPECT_EQ(harness::ReadFile(ran + "-a"), "a\n");
    EXPECT_FALSE(Exists(ran + "-b"));
    // A plain command goes to the recent items, a window-manager function not.
    const std::string recents = tree->home() + "/.zor/startmenu/recents/";
    EXPECT_TRUE(Exists(recents + "a-click.desktop"));
    Xdo({"mousemove", "163", std::to_string(kButtonMid), "click", "1"});
    harness::WaitIdle(*x);
    EXPECT_FALSE(Exists(recents + "d-func.desktop"));
    std::vector<Window> before;
    Buttons(&before);
    Xdo({"mousemove", "210", std::to_string(kButtonMid), "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] {
        std::vector<Window> now;
        return Buttons(&now).size() == 5 && now != before;
    }));
    std::cerr << Shot("look") << "\n";
}

// Buttons that go to a page wear the page's number in their icon's corner
// (the shipped emblems), and the current page's button is held down: at
// start, after a switch from outside and after a click on another one.
TEST_F(QuickLaunchTest, PageButtonsWearTheirNumberAndTheCurrentOneIsHeldDown) {
    const std::string icon = tree->root() + "/green.xpm";
    std::string xpm = "/* XPM */\nstatic const char* g[] = {\n\"32 32 1 1\",\n\"g c #20c040\",\n";
    for (int i = 0; i < 32; ++i) xpm += "\"" + std::string(32, 'g') + (i < 31 ? "\",\n" : "\"\n");
    ASSERT_TRUE(harness::WriteFile(icon, xpm + "};\n"));
    for (int page = 1; page <= 2; ++page)
        ASSERT_TRUE(harness::WriteFile(
            Toolbar() + "/page" + std::to_string(page) + ".desktop",
            "[Desktop Entry]\nType=Application\nName=Page\nIcon=" + icon +
                "\nExec=duz-ezavez ZORWM_GOTO_PAGING " + std::to_string(page) + "\n"));
    Entry("plain.desktop", "true");
    ASSERT_TRUE(harness::WriteFile(Toolbar() + "/.directory",
                                   "[Desktop Entry]\nType=Directory\nName=Quick launch\n"
                                   "SortOrder=page1.desktop;page2.desktop;plain.desktop\n"));
    Start(
        {"UsePager = true", "PagingSize = 2x2", "PagingSpeed = 1", "ButtonActiveColor = #c02020"});
    constexpr unsigned long kGreen = 0x20c040, kNormal = 0x2080c0, kHeld = 0xc02020;
    std::vector<Box> b;
    ASSERT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 3; })) << Shot("pages");
    // The icon is where the green is; the emblem disc covers its bottom
    // right 16 x 16 corner, with the digit in light pixels.
    struct Look {
        unsigned long background = 0;
        std::vector<unsigned long> emblem;
        unsigned long iconCorner = 0;
    };
    auto look = [&](const Box& box) {
        Look l;
        const std::vector<unsigned long> p = Pixels(box);
        if (p.size() != static_cast<size_t>(box.width * box.height)) return l;
        int left = box.width, top = box.height, right = -1, bottom = -1;
        for (int yy = 0; yy < box.height; ++yy)
            for (int xx = 0; xx < box.width; ++xx)
                if (p[yy * box.width + xx] == kGreen) {
                    left = std::min(left, xx), top = std::min(top, yy);
                    right = std::max(right, xx), bottom = std::max(bottom, yy);
                }
        l.background = p[(box.height / 2) * box.width + 3];
        if (right < 16 || bottom < 16) return l;
        l.iconCorner = p[top * box.width + left];
        for (int yy = bottom - 15; yy <= bottom; ++yy)
            for (int xx = right - 15; xx <= right; ++xx) l.emblem.push_back(p[yy * box.width + xx]);
        return l;
    };
    auto emblemDark = [](const Look& l) {
        return l.emblem.size() == 256 ? std::count(l.emblem.begin(), l.emblem.end(), 0x303848ul)
                                      : 0;
    };
    auto heldAre = [&](bool one, bool two) {
        return x->WaitFor([&] {
            b = Buttons();
            if (b.size() != 3) return false;
            return look(b[0]).background == (one ? kHeld : kNormal) &&
                   look(b[1]).background == (two ? kHeld : kNormal) &&
                   look(b[2]).background == kNormal;
        });
    };
    // Page 1 is shown: its button is held down.
    ASSERT_TRUE(heldAre(true, false)) << Shot("pages-start") << wm->Log();
    const Look one = look(b[0]), two = look(b[1]), plain = look(b[2]);
    EXPECT_EQ(one.iconCorner, kGreen);
    EXPECT_GT(emblemDark(one), 60) << Shot("pages-emblem");
    EXPECT_GT(emblemDark(two), 60);
    EXPECT_NE(one.emblem, two.emblem);  // "1" and "2"
    EXPECT_EQ(emblemDark(plain), 0);
    // A switch from outside moves the mark; a page without a button clears it.
    harness::Run({"wmctrl", "-s", "1"}, tree->env(xvfb->display()));
    EXPECT_TRUE(heldAre(false, true)) << Shot("pages-two");
    EXPECT_EQ(look(b[1]).emblem, two.emblem);
    harness::Run({"wmctrl", "-s", "3"}, tree->env(xvfb->display()));
    EXPECT_TRUE(heldAre(false, false)) << Shot("pages-four");
    // A click on page 1's button goes there and marks it. The button runs
    // duz-ezavez, whose switch comes through the FIFO a while later (the
    // button's pressed look has the held colour too): the page comes first.
    auto page = [&] {
        auto p = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
        return p && p->size() == 1 ? (*p)[0] : -1;
    };
    Xdo({"mousemove", std::to_string(b[0].x + 22), std::to_string(kButtonMid), "click", "1",
         "mousemove", "500", "300"});
    EXPECT_TRUE(x->WaitFor([&] { return page() == 0; })) << page() << wm->Log();
    EXPECT_TRUE(heldAre(true, false)) << Shot("pages-click") << wm->Log();
    // A reload of the toolbar on page 2 marks page 2's new button at once.
    harness::Run({"wmctrl", "-s", "1"}, tree->env(xvfb->display()));
    ASSERT_TRUE(heldAre(false, true));
    std::vector<Window> before;
    Buttons(&before);
    ASSERT_TRUE(
        harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_UPDATE_TOOLBAR\n"));
    ASSERT_TRUE(x->WaitFor([&] {
        std::vector<Window> now;
        return Buttons(&now).size() == 3 && now != before;
    }));
    EXPECT_TRUE(heldAre(false, true)) << Shot("pages-reload");
    std::cerr << Shot("pages-look") << "\n";
}

TEST_F(QuickLaunchTest, SixtyEntriesGiveFiftyButtons) {
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "e%02d.desktop", i);
        Entry(name, "true");
    }
    // Broken and hostile entries take no button and break nothing.
    ASSERT_TRUE(harness::WriteFile(Toolbar() + "/zz-broken.desktop", "\x01\xff[Desktop"));
    Start();
    EXPECT_TRUE(wm->WaitForLog("Too much toolbar buttons (51, max is 50)")) << wm->Log();
    std::vector<Box> b;
    // Only the ones within the screen are seen; all 50 are laid out 47 apart.
    EXPECT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 50; })) << b.size();
}

TEST_F(QuickLaunchTest, DraggingTheFirstPastTheLastRewritesTheSortOrder) {
    Entry("a.desktop", "true");
    Entry("b.desktop", "true");
    Entry("c.desktop", "true");
    ASSERT_TRUE(harness::WriteFile(Toolbar() + "/.directory",
                                   "[Desktop Entry]\nType=Directory\nName=Quick launch\n"
                                   "SortOrder=lead*;a.desktop;b.desktop;c.desktop;tail*;later*\n"));
    Start();
    std::vector<Box> b, last;
    // Three buttons in their final places (the bar may still be laid out).
    ASSERT_TRUE(x->WaitFor([&] {
        b = Buttons();
        const bool stable = b.size() == 3 && last.size() == 3 && b[0].x == last[0].x &&
                            b[1].x == last[1].x && b[2].x == last[2].x;
        last = b;
        return stable;
    })) << b.size();
    // Places read once dar-od has handled everything of its start.
    ASSERT_TRUE(harness::WaitIdle(*x));
    b = Buttons();
    ASSERT_EQ(b.size(), 3u);
    struct stat before;
    ASSERT_EQ(stat((UserToolbar() + "/.directory").c_str(), &before), 0);
    const std::string order = SortOrder();
    const std::string mid = std::to_string(kButtonMid);
    const std::string from = std::to_string(b[0].x + static_cast<int>(b[0].width) / 2);
    // On the left half of its right neighbour: the order stays.
    // Each press is taken before the motions come (motions that reach the
    // server first were seen lost under Xvfb).
    Xdo({"mousemove", from, mid, "mousedown", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    Xdo({"mousemove", std::to_string(b[1].x - 8), mid, "mousemove", std::to_string(b[1].x + 4), mid,
         "mouseup", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    ASSERT_EQ(SortOrder(), order) << wm->Log();
    // Past the last one: it moves to the end.
    Xdo({"mousemove", from, mid, "mousedown", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    Xdo({"mousemove", std::to_string(b[1].x + 12), mid, "mousemove",
         std::to_string(b[2].x + static_cast<int>(b[2].width) + 20), mid, "mouseup", "1"});
    EXPECT_TRUE(harness::WaitUntil([&] {
        return SortOrder() == "lead*;b.desktop;c.desktop;a.desktop;tail*;later*;";
    })) << SortOrder()
        << wm->Log();
    // Written to a new file renamed over the old one.
    struct stat after;
    ASSERT_EQ(stat((UserToolbar() + "/.directory").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_NE(harness::ReadFile(UserToolbar() + "/.directory").find("Type=Directory"),
              std::string::npos);
}

TEST_F(QuickLaunchTest, WithAFixedTaskbarNothingMoves) {
    Entry("a.desktop", "true");
    Entry("b.desktop", "true");
    Start({"FixedTaskbar = true"});
    std::vector<Box> b;
    ASSERT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 2; })) << b.size();
    Xdo({"mousemove", "22", std::to_string(kButtonMid), "mousedown", "1", "mousemove", "60",
         std::to_string(kButtonMid), "mousemove", "200", std::to_string(kButtonMid), "mouseup",
         "1"});
    harness::WaitIdle(*x);
    EXPECT_EQ(SortOrder(), "");
}

// An entry another program writes into the quick-launch folder gets its
// button when that program asks for the toolbar's reload (no folder watch
// here to do it instead).
TEST_F(QuickLaunchTest, ANewEntryGetsItsButtonAtTheReload) {
    Entry("a.desktop", "true");
    Start({"UseInotify = false", "CheckDirDelay = 0"});
    std::vector<Box> b;
    ASSERT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 1; })) << b.size();
    ASSERT_TRUE(harness::WriteFile(UserToolbar() + "/b.desktop",
                                   "[Desktop Entry]\nType=Application\nName=B\nExec=true\n"));
    harness::RunResult r =
        harness::Run({DUZ_EZAVEZ_BINARY, "ZORWM_UPDATE_TOOLBAR"}, tree->env(xvfb->display()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 2; }))
        << b.size() << " " << wm->Log();
}

TEST_F(QuickLaunchTest, ClockTooltipClickAndMenu) {
    const std::string ran = tree->root() + "/clock-ran";
    Start({"ClockFormat = \"%R\"", "ClockMessageFormat = \"DATE %Y\"", "TooltipDelayTime = 300"},
          {"[ClockMenu]", "\"First\" \"\" \"\" \"sh -c 'echo first >> " + ran + "'\"",
           "\"Last\" \"\" \"\" \"sh -c 'echo last >> " + ran + "'\""});
    ASSERT_NE(Tray(), 0u);
    // Resting on the clock shows the date after the tooltip delay.
    Xdo({"mousemove", ClockX(), ClockY()});
    EXPECT_TRUE(harness::WaitUntil([&] { return Mapped("_NET_WM_WINDOW_TYPE_TOOLTIP") == 1; }))
        << Shot("clock-tooltip");
    // Two clicks within the double-click time run the last item once.
    Xdo({"click", "--repeat", "2", "--delay", "100", "1"});
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(ran) == "last\n"; }))
        << harness::ReadFile(ran) << wm->Log();
    EXPECT_EQ(Mapped("_NET_WM_WINDOW_TYPE_TOOLTIP"), 0);
    Xdo({"sleep", "0.5", "click", "1"});
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(ran) == "last\nlast\n"; }))
        << harness::ReadFile(ran);
    EXPECT_FALSE(harness::WaitUntil([&] { return harness::ReadFile(ran).size() > 10; },
                                    std::chrono::milliseconds(500)));
    // Button 3 opens the clock menu.
    Xdo({"click", "3"});
    EXPECT_TRUE(harness::WaitUntil([&] { return ShownMenus().size() == 1; })) << Shot("clock-menu");
    Xdo({"key", "Escape"});
}

TEST_F(QuickLaunchTest, TheClockDrawsOnlyWhenItsTextChanges) {
    Start({"ClockFormat = \"%R\""});
    ASSERT_NE(Tray(), 0u);
    // The bar may still settle after the start on a loaded machine: one
    // quiet stretch of 2.5 s in three is asked for. A clock that redraws
    // every second is never quiet that long.
    int n = -1;
    for (int attempt = 0; attempt < 3 && n != 0; ++attempt) n = TrayDamage(2500);
    EXPECT_EQ(n, 0);
}

TEST_F(QuickLaunchTest, ASecondsClockDrawsEverySecond) {
    Start({"ClockFormat = \"%S\""});
    ASSERT_NE(Tray(), 0u);
    // Two redraws within 3.5 s leave room for a loaded machine.
    EXPECT_GE(TrayDamage(3500, false), 2);
    std::cerr << Shot("seconds") << "\n";
}

TEST_F(QuickLaunchTest, MenuHandsHostileNamesToTheFileProgramAsOneArgument) {
    const std::string name = "it's \"q\"; x.desktop";
    Entry("a.desktop", "true");
    Entry(name, "true");
    harness::Run({"mkdir", "-p", tree->root() + "/bin"});
    const std::string log = tree->root() + "/rid-ivod.log";
    ASSERT_TRUE(harness::WriteFile(
        tree->root() + "/bin/rid-ivod",
        "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" + log + "'\n"));
    chmod((tree->root() + "/bin/rid-ivod").c_str(), 0755);
    Start({}, MenuLines());
    std::vector<Box> b;
    ASSERT_TRUE(x->WaitFor([&] { return (b = Buttons()).size() == 2; })) << b.size();
    const std::string path = UserToolbar() + "/" + name;
    // The trash and delete items rebuild the toolbar once the program is
    // started: the next click waits for the new buttons, or it could land
    // on an old one as it goes.
    std::vector<Window> before;
    auto rebuilt = [&] {
        return x->WaitFor([&] {
            std::vector<Window> now;
            return Buttons(&now).size() == 2 && now != before;
        });
    };
    Buttons(&before);
    PickMenuItem(69, kButtonMid, 2);
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(log).size() > 0; })) << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(log) == "[--trash]\n[" + path + "]\n";
    })) << harness::ReadFile(log);
    // With Shift the trash item deletes.
    ASSERT_TRUE(rebuilt());
    Buttons(&before);
    PickMenuItem(69, kButtonMid, 2, "shift");
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(log) == "[--trash]\n[" + path + "]\n[--remove]\n[" + path + "]\n";
    })) << harness::ReadFile(log);
    ASSERT_TRUE(rebuilt());
    PickMenuItem(69, kButtonMid, 3);
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(log).find("[-s]\n[--copy]\n[" + path + "]\n") != std::string::npos;
    })) << harness::ReadFile(log);
}

TEST_F(QuickLaunchTest, MenuBetweenButtonsPlacesANewEntryAndTrashAsksFirst) {
    Entry("a.desktop", "true");
    Entry("b.desktop", "true");
    // The desktop-entry editor: a stub that records its words.
    harness::Run({"mkdir", "-p", tree->root() + "/bin"});
    const std::string edited = tree->root() + "/editor.log";
    ASSERT_TRUE(harness::WriteFile(
        tree->root() + "/bin/vir-udozuv",
        "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + edited + "'\n"));
    chmod((tree->root() + "/bin/vir-udozuv").c_str(), 0755);
    Start({}, MenuLines());
    std::vector<Box> b;
    std::vector<Window> before;
    ASSERT_TRUE(x->WaitFor([&] { return (b = Buttons(&before)).size() == 2; })) << b.size();
    // Right of the last button: the new entry goes after it.
    PickMenuItem(98, kButtonMid, 0);
    EXPECT_TRUE(harness::WaitUntil([&] {
        return SortOrder() == "a.desktop;b.desktop;shortcut1.desktop;";
    })) << SortOrder()
        << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(edited).find("[--filePath][" + UserToolbar() +
                                              "/shortcut1.desktop]") != std::string::npos;
    })) << harness::ReadFile(edited);
    // The folder's watch rebuilds the toolbar after the new order is written.
    EXPECT_TRUE(x->WaitFor([&] {
        std::vector<Window> now;
        return Buttons(&now).size() == 2 && now != before;
    }));
    // Without the file program, send-to copies into the documents folder.
    PickMenuItem(69, kButtonMid, 3);
    EXPECT_TRUE(harness::WaitUntil([&] { return Exists(tree->home() + "/Documents/b.desktop"); }))
        << wm->Log();
    EXPECT_TRUE(Exists(UserToolbar() + "/b.desktop"));
    // The trash asks; declined, the entry stays; accepted, it is in the
    // freedesktop trash.
    const std::string a = UserToolbar() + "/a.desktop";
    const std::string trashed = tree->home() + "/.local/share/Trash/files/a.desktop";
    PickMenuItem(22, kButtonMid, 2);
    ASSERT_NE(harness::WaitDialog(x->dpy(), "").body, 0u) << Shot("trash-ask") << wm->Log();
    harness::SendKeys(xvfb->display(), {"Escape"});
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body == 0; }));
    harness::WaitIdle(*x);
    EXPECT_TRUE(Exists(a));
    PickMenuItem(22, kButtonMid, 2);
    ASSERT_NE(harness::WaitDialog(x->dpy(), "").body, 0u) << wm->Log();
    harness::SendKeys(xvfb->display(), {"Return"});
    EXPECT_TRUE(harness::WaitUntil([&] { return !Exists(a) && Exists(trashed); })) << wm->Log();
    // The toolbar is rebuilt without it.
    EXPECT_TRUE(x->WaitFor([&] { return Buttons().size() == 1; }));
}

}  // namespace

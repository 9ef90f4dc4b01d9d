// The desktop background as other programs see it: the root window's
// pixels and its _XROOTPMAP_ID pixmap, for colours, pictures in the four
// positions, a missing file, the logo, a page's own wallpaper and a
// background that another program sets.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xephyr.h"
#include "harness/xvfb.h"

namespace {

using harness::WaitUntil;

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr unsigned long kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00;
constexpr unsigned long kDesktop = 0x204060;  // DesktopColor of the tests

class WallPaperTest : public harness::WinOpsTest {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", std::to_string(kW) + "x" + std::to_string(kH) + "x24"};
    }
    // A picture made by ImageMagick's convert in the test's HOME.
    std::string Picture(const std::string& name, const std::vector<std::string>& args) {
        std::string path = tree->home() + "/" + name;
        std::vector<std::string> argv{"convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(path);
        harness::RunResult r = harness::Run(argv);
        EXPECT_EQ(r.code, 0) << r.err;
        return path;
    }
    // 256 x 128: the left half red, the right half blue.
    std::string HalvesPicture() {
        return Picture("halves.png", {"-size", "128x128", "xc:#ff0000", "xc:#0000ff", "+append"});
    }
    void Start(const std::vector<std::string>& settings) {
        std::vector<std::string> all{"DesktopColor = #204060", "DesktopColor2 = #204060"};
        all.insert(all.end(), settings.begin(), settings.end());
        StartWithFifo(all);
    }
    unsigned long PixelOf(Drawable d, int px, int py) {
        XImage* img = XGetImage(x->dpy(), d, px, py, 1, 1, AllPlanes, ZPixmap);
        if (!img) return ~0UL;
        unsigned long p = XGetPixel(img, 0, 0) & 0xffffff;
        XDestroyImage(img);
        return p;
    }
    unsigned long RootPixel(int px, int py) { return PixelOf(x->root(), px, py); }
    // _XROOTPMAP_ID when it is one PIXMAP of format 32, else 0.
    Pixmap RootPixmap() {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        Pixmap p = 0;
        if (XGetWindowProperty(x->dpy(), x->root(), x->atom("_XROOTPMAP_ID"), 0, 2, False,
                               AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
            type == XA_PIXMAP && format == 32 && n == 1 && after == 0)
            p = static_cast<Pixmap>(*reinterpret_cast<long*>(data));
        if (data) XFree(data);
        return p;
    }
    struct Probe {
        int x, y;
        unsigned long pixel;
    };
    // Waits until every probe of the root shows its colour; the failure
    // names the first that does not.
    ::testing::AssertionResult RootShows(const std::vector<Probe>& probes) {
        std::string last;
        bool ok = WaitUntil([&] {
            for (const Probe& p : probes) {
                unsigned long got = RootPixel(p.x, p.y);
                if (got != p.pixel) {
                    char text[96];
                    snprintf(text, sizeof text, "(%d,%d) is %06lx, not %06lx", p.x, p.y, got,
                             p.pixel);
                    last = text;
                    return false;
                }
            }
            return true;
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << last << "\n" << wm->Log();
    }
};

TEST_F(WallPaperTest, AColourFillsTheRootAndIsPublishedAsItsPixmap) {
    Start({"WallPaper = #ff0000"});
    ASSERT_TRUE(RootShows({{0, 0, kRed}, {kW / 2, kH / 2, kRed}, {kW - 1, kH - 1, kRed}}));
    Pixmap p = RootPixmap();
    ASSERT_NE(p, 0u) << "no _XROOTPMAP_ID of type PIXMAP";
    EXPECT_EQ(PixelOf(p, 0, 0), kRed);
    EXPECT_EQ(PixelOf(p, kW - 1, kH - 1), kRed);
}

// One picture in every position; "tile" in lower case is no keyword and
// crops, which for a picture smaller than the screen centres it.
TEST_F(WallPaperTest, APictureInEachPosition) {
    const std::string picture = HalvesPicture();
    Start({"WallPaper = " + picture, "WallPaperPos = Tile"});
    const int cx = (kW - 256) / 2, cy = (kH - 128) / 2;
    const std::vector<Probe> centred = {{10, 10, kDesktop},
                                        {cx + 10, cy + 10, kRed},
                                        {cx + 200, cy + 10, kBlue},
                                        {cx - 5, cy + 10, kDesktop},
                                        {kW - 1, kH - 1, kDesktop}};
    struct Case {
        const char* position;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"Tile",
         {{10, 10, kRed},
          {200, 10, kBlue},
          {266, 10, kRed},
          {10, 138, kRed},
          {kW - 1, 0, (kW - 1) % 256 < 128 ? kRed : kBlue}}},
        {"Stretch",
         {{10, 10, kRed},
          {10, kH - 10, kRed},
          {kW - 10, 10, kBlue},
          {kW - 10, kH - 10, kBlue},
          {kW / 2 - 20, kH / 2, kRed}}},
        {"Center", centred},
        {"tile", centred},
        {"Crop", centred},
        {"Tile", {{10, 10, kRed}, {200, 10, kBlue}, {10, 138, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Send(std::string("ZORWM_UPDATE_VAL WallPaperPos ") + c.position);
        EXPECT_TRUE(RootShows(c.probes));
        Pixmap p = RootPixmap();
        ASSERT_NE(p, 0u);
        EXPECT_EQ(PixelOf(p, c.probes[0].x, c.probes[0].y), c.probes[0].pixel);
    }
}

// What the user sees first is not held back by the picture: a peer
// watching the root from before the start sees the taskbar mapped before
// the wallpaper is published, and then the picture in place.
TEST_F(WallPaperTest, TheTaskbarShowsBeforeTheWallPaperIsDecoded) {
    const std::string picture = HalvesPicture();
    Display* watch = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(watch, nullptr);
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask | PropertyChangeMask);
    XSync(watch, False);
    Start({"WallPaper = " + picture, "WallPaperPos = Stretch", "UseTaskbar = true",
           "TaskbarAutoHide = false"});
    const Atom rootPixmap = XInternAtom(watch, "_XROOTPMAP_ID", False);
    bool barMapped = false, published = false, barFirst = false;
    ASSERT_TRUE(WaitUntil([&] {
        while (XPending(watch) && !published) {
            XEvent ev;
            XNextEvent(watch, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.atom == rootPixmap) {
                published = true;
                barFirst = barMapped;
            } else if (ev.type == MapNotify && ev.xmap.override_redirect &&
                       harness::IsDock(watch, ev.xmap.window)) {
                barMapped = true;
            }
        }
        return published;
    })) << wm->Log();
    XCloseDisplay(watch);
    EXPECT_TRUE(barFirst) << "the wallpaper was published before the taskbar was mapped";
    EXPECT_TRUE(RootShows({{10, 10, kRed}, {kW - 10, 10, kBlue}}));
}

// The picture is decoded once for all pages that show it: with the file
// gone after the first page was drawn, the other pages still show it, and
// so does the first again.
TEST_F(WallPaperTest, PagesShowThePictureDecodedOnce) {
    const std::string picture = HalvesPicture();
    Start({"WallPaper = " + picture, "WallPaperPos = Stretch", "PagingSize = 2x2"});
    const std::vector<Probe> halves = {{10, 10, kRed}, {kW - 10, kH - 10, kBlue}};
    ASSERT_TRUE(RootShows(halves));
    ASSERT_EQ(unlink(picture.c_str()), 0);
    const harness::Env env = tree->env(xvfb->display());
    for (const char* page : {"1", "3", "0"}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(harness::Run({"wmctrl", "-s", page}, env).code, 0);
        ASSERT_TRUE(x->WaitFor([&] {
            auto v = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
            return v && !v->empty() && (*v)[0] == std::stol(page);
        }));
        ASSERT_TRUE(harness::WaitIdle(*x));
        EXPECT_TRUE(RootShows(halves));
    }
    EXPECT_EQ(wm->Log().find("Can't get wallpaper"), std::string::npos) << wm->Log();
}

// A picture file changed while another page is shown is shown anew when
// its page comes back.
TEST_F(WallPaperTest, AChangedPictureIsShownAnew) {
    const std::string picture = HalvesPicture();
    Start({"WallPaper = " + picture, "WallPaperPos = Stretch", "PagingSize = 2x2"});
    ASSERT_TRUE(RootShows({{10, 10, kRed}, {kW - 10, 10, kBlue}}));
    const harness::Env env = tree->env(xvfb->display());
    ASSERT_EQ(harness::Run({"wmctrl", "-s", "1"}, env).code, 0);
    // The same size of file, the halves the other way round.
    Picture("halves.png", {"-size", "128x128", "xc:#0000ff", "xc:#ff0000", "+append"});
    ASSERT_EQ(harness::Run({"wmctrl", "-s", "0"}, env).code, 0);
    ASSERT_TRUE(x->WaitFor([&] {
        auto v = x->GetCardinals(x->root(), "_NET_CURRENT_DESKTOP");
        return v && !v->empty() && (*v)[0] == 0;
    }));
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(RootShows({{10, 10, kBlue}, {kW - 10, 10, kRed}}));
}

// A file that can't be read is named in the log and the plain
// DesktopColor shows (one gradient step is no gradient).
TEST_F(WallPaperTest, AMissingFileFallsBackToTheDesktopColour) {
    const std::string missing = tree->home() + "/no such wallpaper.png";
    StartWithFifo({"DesktopColor = #204060", "DesktopColor2 = #a0a0a0", "DesktopColors = 1",
                   "WallPaper = \"" + missing + "\""});
    EXPECT_TRUE(wm->WaitForLog("Can't get wallpaper from '" + missing + "'")) << wm->Log();
    EXPECT_TRUE(RootShows({{0, 0, kDesktop}, {kW - 1, kH - 1, kDesktop}}));
    EXPECT_NE(RootPixmap(), 0u);
    // A file that is no picture at all, after a good one.
    Send("ZORWM_UPDATE_VAL WallPaper #ff0000");
    EXPECT_TRUE(RootShows({{0, 0, kRed}}));
    const std::string broken = tree->home() + "/broken.png";
    std::string junk = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xff);
    ASSERT_TRUE(harness::WriteFile(broken, junk));
    Send("ZORWM_UPDATE_VAL WallPaper " + broken);
    EXPECT_TRUE(wm->WaitForLog("Can't get wallpaper from '" + broken + "'")) << wm->Log();
    EXPECT_TRUE(RootShows({{0, 0, kDesktop}, {kW - 1, kH - 1, kDesktop}}));
}

// "-10-10" keeps the logo 10 pixels off the right and bottom edges.
TEST_F(WallPaperTest, TheLogoSitsAtItsGeometry) {
    const std::string logo = Picture("logo.png", {"-size", "20x20", "xc:#00ff00"});
    Start({"WallPaper = #0000ff", "LogoPixmap = " + logo, "LogoPosition = -10-10"});
    const int lx = kW - 10 - 20, ly = kH - 10 - 20;
    EXPECT_TRUE(RootShows({{lx, ly, kGreen},
                           {lx + 19, ly + 19, kGreen},
                           {lx - 1, ly, kBlue},
                           {lx + 20, ly + 19, kBlue},
                           {lx, ly + 20, kBlue},
                           {0, 0, kBlue}}));
}

// The desktop folder's ".directory" (the first page's folder, which the
// desktop folder links to) names the page's own wallpaper, in quotes; it
// wins over WallPaper.
TEST_F(WallPaperTest, TheDesktopFolderNamesItsOwnWallPaper) {
    const std::string folder = tree->home() + "/Desktops/Desktop1";
    harness::Run({"mkdir", "-p", folder});
    ASSERT_TRUE(harness::WriteFile(folder + "/.directory",
                                   "[Desktop Entry]\nType=Directory\n"
                                   "X-ZOR-WallPaper=\"#00ff00\"\n"));
    Start({"WallPaper = #ff0000"});
    EXPECT_TRUE(RootShows({{0, 0, kGreen}, {kW - 1, kH - 1, kGreen}}));
}

// With a desktop folder per page, each page shows the wallpaper its folder
// names: the second page's own colour after `wmctrl -s 1`, the first
// page's again after `wmctrl -s 0`.
TEST_F(WallPaperTest, EachPageShowsItsOwnFoldersWallPaper) {
    for (int page : {1, 2}) {
        const std::string folder = tree->home() + "/Desktops/Desktop" + std::to_string(page);
        harness::Run({"mkdir", "-p", folder});
        ASSERT_TRUE(harness::WriteFile(
            folder + "/.directory", std::string("[Desktop Entry]\nType=Directory\n") +
                                        "X-ZOR-WallPaper=\"" + (page == 1 ? "#00ff00" : "#0000ff") +
                                        "\"\n"));
    }
    Start({"WallPaper = #ff0000", "PagerMultiDesktop = true", "PagingSize = 2x2"});
    ASSERT_TRUE(RootShows({{0, 0, kGreen}}));
    const harness::Env env = tree->env(xvfb->display());
    ASSERT_EQ(harness::Run({"wmctrl", "-s", "1"}, env).code, 0);
    EXPECT_TRUE(RootShows({{0, 0, 0x0000ff}, {kW - 1, kH - 1, 0x0000ff}}));
    ASSERT_EQ(harness::Run({"wmctrl", "-s", "0"}, env).code, 0);
    EXPECT_TRUE(RootShows({{0, 0, kGreen}}));
}

// The icons are drawn over the wallpaper of the page they are shown on:
// after a visit to a red page, the first page's icons stand on green again.
TEST_F(WallPaperTest, IconsStandOnTheWallPaperOfTheShownPage) {
    for (int page : {1, 2}) {
        const std::string folder = tree->home() + "/Desktops/Desktop" + std::to_string(page);
        harness::Run({"mkdir", "-p", folder});
        ASSERT_TRUE(harness::WriteFile(
            folder + "/.directory", std::string("[Desktop Entry]\nType=Directory\n") +
                                        "X-ZOR-WallPaper=\"" + (page == 1 ? "#00ff00" : "#aa2222") +
                                        "\"\n"));
        ASSERT_TRUE(harness::WriteFile(folder + "/note" + std::to_string(page) + ".txt", "text\n"));
    }
    Start({"WallPaper = #ff0000", "PagerMultiDesktop = true", "PagingSize = 2x2"});
    // The corners of the icon's drawn windows: its picture and its title.
    std::vector<Probe> corners;
    ASSERT_TRUE(WaitUntil([&] {
        corners.clear();
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), x->root(), &r, &parent, &kids, &n)) return false;
        XWindowAttributes icon{};
        bool found = false;
        std::vector<XWindowAttributes> drawn;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || a.map_state != IsViewable ||
                !a.override_redirect)
                continue;
            char* name = nullptr;
            if (a.c_class == InputOnly && XFetchName(x->dpy(), kids[i], &name) && name) {
                if (std::string(name) == "note1.txt") {
                    icon = a;
                    found = true;
                }
                XFree(name);
            } else if (a.c_class == InputOutput) {
                drawn.push_back(a);
            }
        }
        if (kids) XFree(kids);
        if (!found) return false;
        for (const XWindowAttributes& a : drawn)
            if (a.x >= icon.x && a.y >= icon.y && a.x < icon.x + icon.width &&
                a.y < icon.y + icon.height)
                corners.push_back(Probe{a.x + 1, a.y + 1, kGreen});
        return !corners.empty();
    })) << wm->Log();
    ASSERT_TRUE(RootShows(corners));
    const harness::Env env = tree->env(xvfb->display());
    ASSERT_EQ(harness::Run({"wmctrl", "-s", "1"}, env).code, 0);
    ASSERT_TRUE(RootShows({{0, 0, 0xaa2222}}));
    ASSERT_EQ(harness::Run({"wmctrl", "-s", "0"}, env).code, 0);
    ASSERT_TRUE(RootShows({{0, 0, kGreen}}));
    EXPECT_TRUE(RootShows(corners));
}

// Another program's background (a pixmap it keeps) is left in place:
// dar-od takes a copy and does not put its own back. The copy is the
// desktop's picture from then on, even when the other program frees its
// pixmap: the locker shows it behind its panel.
TEST_F(WallPaperTest, AnotherProgramsRootPixmapIsAdopted) {
    Start({"WallPaper = #ff0000", "ScreenSaver = internal", "ScreenSaverDelay = 0",
           "ScreenSaverDBUS = false", "LockerBackgroundImage = wallpaper",
           "LockerPanelImage = /nowhere/panel.png"});
    ASSERT_TRUE(RootShows({{0, 0, kRed}}));
    Pixmap own = RootPixmap();
    ASSERT_NE(own, 0u);

    Display* d = x->dpy();
    Pixmap foreign = XCreatePixmap(d, x->root(), kW, kH, 24);
    GC gc = XCreateGC(d, foreign, 0, nullptr);
    XSetForeground(d, gc, kGreen);
    XFillRectangle(d, foreign, gc, 0, 0, kW, kH);
    XFreeGC(d, gc);
    XSetWindowBackgroundPixmap(d, x->root(), foreign);
    XClearWindow(d, x->root());
    long item = static_cast<long>(foreign);
    XChangeProperty(d, x->root(), x->atom("_XROOTPMAP_ID"), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&item), 1);
    x->Sync();
    // dar-od answers the property change with a root repaint of the adopted
    // background; it must not publish its own pixmap again.
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(RootPixmap(), foreign);
    EXPECT_TRUE(RootShows({{0, 0, kGreen}, {kW - 1, kH - 1, kGreen}}));
    XFreePixmap(d, foreign);
    XDeleteProperty(d, x->root(), x->atom("_XROOTPMAP_ID"));
    XSetWindowBackground(d, x->root(), 0);
    x->Sync();
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(wm->Alive());

    Send("ZORWM_LOCK");
    Window locker = 0;
    ASSERT_TRUE(WaitUntil([&] {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        XQueryTree(d, x->root(), &root, &parent, &children, &n);
        for (unsigned i = 0; i < n; ++i)
            if (x->GetString(children[i], "WM_NAME").value_or("") == "ZORWM_LOCKER_WINDOW")
                locker = children[i];
        if (children) XFree(children);
        return locker != 0;
    })) << wm->Log();
    EXPECT_TRUE(WaitUntil([&] {
        return PixelOf(locker, 2, 2) == kGreen && PixelOf(locker, kW - 3, kH - 3) == kGreen;
    })) << std::hex
        << PixelOf(locker, 2, 2) << "\n"
        << wm->Log();
}

// A new screen size drops the cached backgrounds: the published pixmap is
// made again at the new size. (Xvfb cannot change its size: dar-od runs on
// a Xephyr inside one.)
TEST(WallPaperResizeTest, ANewScreenSizeBuildsTheBackgroundAgain) {
    harness::Xvfb host({"-screen", "0", "1600x1200x24"});
    ASSERT_TRUE(host.ok());
    harness::Xephyr nested(host.display(), "1280x1024");
    ASSERT_TRUE(nested.ok()) << "Xephyr did not start";
    harness::TestTree tree;
    const std::string rc = tree.system() + "/en.rar-orud";
    ASSERT_TRUE(
        harness::WriteFile(rc, harness::ReadFile(rc) + "\n[Variables]\nWallPaper = #ff0000\n"));
    harness::DarOd wm(tree, nested.display());
    ASSERT_TRUE(wm.Start());
    ASSERT_TRUE(wm.WaitForRedirect()) << wm.Log();
    harness::XClient c(nested.display());
    ASSERT_TRUE(harness::WaitForWmCheck(c)) << wm.Log();
    ASSERT_TRUE(harness::WaitIdle(c)) << wm.Log();
    auto pixmapSize = [&](unsigned* w, unsigned* h) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        bool ok = false;
        if (XGetWindowProperty(c.dpy(), c.root(), c.atom("_XROOTPMAP_ID"), 0, 1, False, XA_PIXMAP,
                               &type, &format, &n, &after, &data) == Success &&
            type == XA_PIXMAP && n == 1) {
            Window root;
            int x, y;
            unsigned b, d;
            ok = XGetGeometry(c.dpy(), static_cast<Pixmap>(*reinterpret_cast<long*>(data)), &root,
                              &x, &y, w, h, &b, &d);
        }
        if (data) XFree(data);
        return ok;
    };
    unsigned w = 0, h = 0;
    ASSERT_TRUE(c.WaitFor([&] { return pixmapSize(&w, &h) && w == 1280 && h == 1024; }))
        << w << "x" << h << "\n"
        << wm.Log();
    ASSERT_EQ(harness::Run({"xrandr", "-s", "1024x768"}, {{"DISPLAY", nested.display()}}).code, 0);
    EXPECT_TRUE(c.WaitFor([&] { return pixmapSize(&w, &h) && w == 1024 && h == 768; }))
        << w << "x" << h << "\n"
        << wm.Log();
    EXPECT_TRUE(wm.Alive());
    EXPECT_EQ(wm.Stop(), 0) << wm.Log();
    EXPECT_EQ(wm.Problems(), "") << wm.Log();
}

}  // namespace

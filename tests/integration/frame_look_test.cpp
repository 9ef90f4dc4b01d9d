// The look of frames without a theme, read back from the screen: the bevel
// lines, the border and title colours of the focused and the other windows,
// the title gradient, the frame buttons' faces, what the buttons and a
// title double click do, and the "Stopped" look of a stopped client.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness/managed.h"
#include "harness/process.h"
#include "harness/screen_probe.h"

using harness::Box;
using harness::ChildClient;
using harness::FindClient;
using harness::WinOpsTest;

namespace {

const std::vector<std::string> kColours = {
    "FrameColor = #204060",
    "FrameActiveColor = #806040",
    "TitlebarColor = #102030",
    "TitlebarActiveColor = #305070",
    "TitlebarColor2 = #a0a0a0",
    "TitlebarActiveColor2 = #f0e0d0",
    "TitleStringColor = #ffff00",
    "TitleStringActiveColor = #00ff00",
    "ButtonColor = #2080c0",
    "ButtonActiveColor = #c08020",
    "TitleFont = DejaVu Sans:pixelsize=12",
    "TooltipFont = DejaVu Sans:pixelsize=12",
    "DoubleClickTime = 400",
    "DoubleClickDistance = 4",
    "GradWindowMapSpeed = 0",
    "ArrangeWindowSpeed = 0",
    "TooltipDelayTime = 300",
    "TooltipDisplayTime = 1500",
};

constexpr unsigned long kFrame = 0x204060, kFrameActive = 0x806040;
constexpr unsigned long kTitle = 0x102030, kTitleActive = 0x305070;
constexpr unsigned long kButton = 0x2080c0, kButtonActive = 0xc08020;
constexpr unsigned long kGray = 0xc0c0c0, kWhite = 0xffffff, kDark = 0x606060, kBlack = 0;

class FrameLookTest : public WinOpsTest {
protected:
    void Start(std::vector<std::string> extra = {}, const harness::Env& env = {}) {
        std::vector<std::string> s = kColours;
        s.insert(s.end(), extra.begin(), extra.end());
        StartWithFifo(s, env);
    }
    // The colour (0xRRGGBB) of a root pixel.
    unsigned long Pixel(int px, int py) { return harness::PixelAt(*x, x->root(), px, py); }
    // The screen as a PNG next to the test's output, named in the failure.
    std::string Shot(const std::string& name) {
        return harness::Screenshot(xvfb->display(), "frame-look-" + name);
    }
    bool WaitPixel(int px, int py, unsigned long want) {
        return x->WaitFor([&] { return Pixel(px, py) == want; }, std::chrono::seconds(5));
    }
    // Clears the frame's parts to their backgrounds and exposes them, as
    // when they are uncovered: what they draw on themselves comes back only
    // through dar-od's redraw.
    void ExposeParts(Window client) {
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), FrameOf(client), &root, &par, &kids, &n)) return;
        for (unsigned i = 0; i < n; ++i) XClearArea(x->dpy(), kids[i], 0, 0, 0, 0, True);
        if (kids) XFree(kids);
        XSync(x->dpy(), False);
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = harness::Run(argv, {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // A child of the window with the given height (the title bar: 22).
    Box ChildByHeight(Window parent, int height, bool rightmost = false) {
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        Box best{-1, -1, 0, 0};
        if (!XQueryTree(x->dpy(), parent, &root, &par, &kids, &n)) return best;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || a.map_state != IsViewable) continue;
            if (a.height != height) continue;
            if (best.x < 0 || (rightmost ? a.x > best.x : a.width > best.width))
                best = Box{a.x, a.y, a.width, a.height};
        }
        if (kids) XFree(kids);
        return best;
    }
    Window ChildAt(Window parent, const Box& b) {
        Window root, par, *kids = nullptr, found = 0;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), parent, &root, &par, &kids, &n)) return 0;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.x == b.x && a.y == b.y &&
                a.width == b.width && a.height == b.height)
                found = kids[i];
        }
        if (kids) XFree(kids);
        return found;
    }
    Box Title(Window client) { return ChildByHeight(FrameOf(client), 22); }
    // The close button in root coordinates.
    Box CloseButton(Window client) {
        const Box f = FrameBox(client), t = Title(client);
        Window title = ChildAt(FrameOf(client), t);
        Box b = ChildByHeight(title, 14, true);
        return Box{f.x + t.x + b.x, f.y + t.y + b.y, b.width, b.height};
    }
    Box MaximizeButton(Window client) {
        const Box c = CloseButton(client);
        const Box f = FrameBox(client), t = Title(client);
        Window title = ChildAt(FrameOf(client), t);
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        Box best{-1, -1, 0, 0};
        XQueryTree(x->dpy(), title, &root, &par, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || a.map_state != IsViewable) continue;
            const int rx = f.x + t.x + a.x;
            if (a.height == 14 && rx < c.x && rx > best.x)
                best = Box{rx, f.y + t.y + a.y, a.width, a.height};
        }
        if (kids) XFree(kids);
        return best;
    }
    // The border colours: each side's bevel lines and its fill.
    void ExpectBorders(Window client, unsigned long fill, const std::string& what) {
        const Box f = FrameBox(client);
        const int mx = f.x + f.width / 2, my = f.y + f.height / 2;
        struct Probe {
            int px, py;
            unsigned long want;
            const char* where;
        };
        const Probe probes[] = {
            {f.x, my, kGray, "left outer"},
            {f.x + 1, my, kWhite, "left inner"},
            {f.x + 3, my, fill, "left fill"},
            {f.x + f.width - 1, my, kDark, "right outer"},
            {f.x + f.width - 2, my, kDark, "right inner"},
            {f.x + f.width - 4, my, fill, "right fill"},
            {mx, f.y, kGray, "top outer"},
            {mx, f.y + 1, kWhite, "top inner"},
            {mx, f.y + 2, fill, "top fill"},
            {mx, f.y + f.height - 1, kDark, "bottom outer"},
            {mx, f.y + f.height - 2, kDark, "bottom inner"},
            {mx, f.y + f.height - 3, fill, "bottom fill"},
        };
        for (const Probe& p : probes) {
            EXPECT_TRUE(WaitPixel(p.px, p.py, p.want))
                << what << " " << p.where << ": " << std::hex << Pixel(p.px, p.py) << " not "
                << p.want << " " << Shot(what);
        }
    }
    // Pixels of the colour in the title bar's text area.
    void ExpectTitleRedrawnWider(bool gradient) {
        Start({gradient ? "GradTitlebar = true" : "GradTitlebar = false"});
        Window a = MapWindow(100, 100, 120, 150,
                             "a title far too long for a narrow window to show in full");
        Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
        ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
        ASSERT_TRUE(harness::WaitIdle(*x));
        const int narrowText = TextPixels(a, 0x00ff00);
        ASSERT_GT(narrowText, 10) << Shot("narrow");
        XResizeWindow(x->dpy(), a, 520, 150);
        x->Sync();
        ASSERT_TRUE(x->WaitFor([&] { return ClientBox(a).width == 520; }));
        ASSERT_TRUE(harness::WaitIdle(*x));
        const Box f = FrameBox(a), t = Title(a);
        ASSERT_GT(t.width, 500) << Shot("wide");
        EXPECT_TRUE(x->WaitFor([&] { return TextPixels(a, 0x00ff00) > narrowText * 2; }))
            << narrowText << " " << TextPixels(a, 0x00ff00) << " " << Shot("wide-text");
        // Left of the buttons, on the bar's top row (no text there).
        const int px = f.x + t.x + t.width - 70, py = f.y + t.y;
        if (!gradient) {
            EXPECT_TRUE(WaitPixel(px, py, kTitleActive)) << std::hex << Pixel(px, py) << Shot("bg");
            return;
        }
        const int ex = f.x + t.x + t.width - 1, ey = f.y + t.y + 1;
        EXPECT_TRUE(WaitPixel(ex, ey, 0xf0e0d0)) << std::hex << Pixel(ex, ey) << Shot("grad-end");
        EXPECT_NE(Pixel(px, py), kBlack) << Shot("grad");
    }
    // With blends, the pixels of antialiased text in that colour too (the
    // title colours and the buttons' faces are bluer).
    int TextPixels(Window client, unsigned long colour, bool blends = false) {
        const Box f = FrameBox(client), t = Title(client);
        XImage* im = XGetImage(x->dpy(), x->root(), f.x + t.x, f.y + t.y, t.width, t.height,
                               AllPlanes, ZPixmap);
        if (!im) return -1;
        int n = 0;
        for (int yy = 0; yy < t.height; ++yy)
            for (int xx = 0; xx < t.width; ++xx)
                if (const unsigned long p = XGetPixel(im, xx, yy) & 0xffffff;
                    p == colour || (blends && (p >> 16) >= 0x40 && (p & 0xff) <= 0x40))
                    ++n;
        XDestroyImage(im);
        return n;
    }
};

TEST_F(FrameLookTest, BordersTitlesAndButtonsFollowTheFocus) {
    Start();
    Window a = MapWindow(100, 100, 300, 200, "alpha");
    Window b = MapWindow(500, 100, 300, 200, "beta");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    ExpectBorders(a, kFrameActive, "active");
    ExpectBorders(b, kFrame, "inactive");
    const Box ta = Title(a), tb = Title(b);
    ASSERT_GT(ta.width, 100) << Shot("title");
    const Box fa = FrameBox(a), fb = FrameBox(b);
    EXPECT_TRUE(WaitPixel(fa.x + ta.x + ta.width / 2, fa.y + ta.y + 2, kTitleActive)) << Shot("t");
    EXPECT_TRUE(WaitPixel(fb.x + tb.x + tb.width / 2, fb.y + tb.y + 2, kTitle)) << Shot("t");
    EXPECT_GT(TextPixels(a, 0x00ff00), 10) << Shot("text");
    EXPECT_GT(TextPixels(b, 0xffff00), 10) << Shot("text");
    EXPECT_EQ(TextPixels(a, 0xffff00), 0);

    // The close button: a bevelled face with the glyph at (2, 2).
    const Box ca = CloseButton(a), cb = CloseButton(b);
    ASSERT_EQ(ca.width, 16) << Shot("button");
    struct Probe {
        int dx, dy;
        unsigned long want;
    };
    for (Probe p : {Probe{0, 0, kWhite}, Probe{1, 1, kGray}, Probe{15, 13, kDark},
                    Probe{14, 12, kDark}, Probe{4, 3, kBlack}, Probe{5, 3, kBlack},
                    Probe{7, 3, kButtonActive}, Probe{8, 10, kButtonActive}})
        EXPECT_TRUE(WaitPixel(ca.x + p.dx, ca.y + p.dy, p.want))
            << p.dx << "," << p.dy << ": " << std::hex << Pixel(ca.x + p.dx, ca.y + p.dy) << " "
            << Shot("close");
    EXPECT_TRUE(WaitPixel(cb.x + 7, cb.y + 3, kButton)) << Shot("close-b");

    // A click on beta's title moves the focus: the looks swap.
    Xdotool({"mousemove", std::to_string(fb.x + tb.x + tb.width / 2),
             std::to_string(fb.y + tb.y + 10), "click", "1"});
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == b; }));
    ExpectBorders(b, kFrameActive, "swapped-active");
    ExpectBorders(a, kFrame, "swapped-inactive");
    EXPECT_TRUE(WaitPixel(fb.x + tb.x + tb.width / 2, fb.y + tb.y + 2, kTitleActive)) << Shot("t");
    EXPECT_TRUE(WaitPixel(fa.x + ta.x + ta.width / 2, fa.y + ta.y + 2, kTitle)) << Shot("t");
    EXPECT_TRUE(WaitPixel(ca.x + 7, ca.y + 3, kButton)) << Shot("close-a");

    // Held: the glyph one pixel lower and right, the bevel inverted.
    Xdotool({"mousemove", std::to_string(cb.x + 8), std::to_string(cb.y + 7), "mousedown", "1"});
    EXPECT_TRUE(WaitPixel(cb.x + 5, cb.y + 4, kBlack)) << Shot("held");
    EXPECT_TRUE(WaitPixel(cb.x, cb.y, kDark)) << Shot("held");
    EXPECT_TRUE(WaitPixel(cb.x + 15, cb.y + 13, kWhite)) << Shot("held");
    // Moved off and released: no close.
    Xdotool({"mousemove", "50", "600", "mouseup", "1"});
    EXPECT_TRUE(WaitPixel(cb.x, cb.y, kWhite)) << Shot("released");
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(FrameMapped(b));
}

// Titles in scripts the title font lacks: CJK and emoji are drawn from the
// installed fonts that have them, not as the boxes of a title whose
// characters no font has (which all look alike).
TEST_F(FrameLookTest, TitlesInOtherScriptsShowTheirGlyphs) {
    Start({}, {{"LANG", "C.UTF-8"}});
    struct Case {
        const char* name;
        const char* title;
    } cases[] = {
        {"boxes", "\xcd\xb8\xcd\xb9\xcd\xb8"},                          // unassigned
        {"cjk", "\xe6\xbc\xa2\xe5\xad\x97\xe6\x96\x87"},                // three ideographs
        {"emoji", "\xf0\x9f\x8c\x8d\xf0\x9f\x9a\x80\xf0\x9f\x8e\x89"},  // three emoji
    };
    std::vector<Window> windows;
    int y = 60;
    for (const Case& c : cases) {
        Window w = MapWindow(100, y, 300, 100, "x");
        y += 160;
        XChangeProperty(x->dpy(), w, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(c.title),
                        static_cast<int>(std::strlen(c.title)));
        windows.push_back(w);
    }
    // The last window mapped has the focus; the others show the inactive
    // colour. A focused window of its own keeps all three inactive.
    Window focused = MapWindow(600, 60, 200, 100, "plain");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(focused));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == focused; }));
    ASSERT_TRUE(harness::WaitIdle(*x));
    int counts[3];
    for (int i = 0; i < 3; ++i) {
        counts[i] = TextPixels(windows[i], 0xffff00, true);
        EXPECT_GT(counts[i], 10) << cases[i].name << " " << Shot(cases[i].name);
    }
    const std::string shot = Shot("scripts");
    EXPECT_NE(counts[1], counts[0]) << "the ideographs drawn as boxes " << shot;
    EXPECT_NE(counts[2], counts[0]) << "the emoji drawn as boxes " << shot;
}

// Borders exposed again are drawn again: the bevel lines come back with the
// exposure.
TEST_F(FrameLookTest, ExposedBordersAreDrawnAgain) {
    Start();
    Window a = MapWindow(100, 100, 300, 200, "alpha");
    Window b = MapWindow(500, 100, 300, 200, "beta");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    ExpectBorders(a, kFrameActive, "before");
    for (Window w : {a, b}) ExposeParts(w);
    ExpectBorders(a, kFrameActive, "exposed-active");
    ExpectBorders(b, kFrame, "exposed-inactive");
}

// A new window that takes the focus as it maps shows the focused look, the
// window that had the focus the other; one mapped with a user time of 0
// keeps the unfocused look and leaves the focus where it was.
TEST_F(FrameLookTest, ANewWindowMapsWithTheLookOfItsFocus) {
    Start();
    Window a = MapWindow(100, 100, 300, 200, "alpha");
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    Window b = MapWindow(500, 100, 300, 200, "beta");
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == b; }));
    Window c = x->CreateWindow(300, 400, 300, 150, "gamma", "gamma", "gamma");
    XSizeHints* sh = XAllocSizeHints();
    sh->flags = USPosition | USSize;
    XSetWMNormalHints(x->dpy(), c, sh);
    XFree(sh);
    const long zero = 0;
    XChangeProperty(x->dpy(), c, x->atom("_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    x->Map(c);
    ASSERT_TRUE(WaitFramed(c));
    struct Case {
        Window w;
        unsigned long border, title, text, otherText;
        const char* what;
    };
    const Case cases[] = {
        {b, kFrameActive, kTitleActive, 0x00ff00, 0xffff00, "focused-new"},
        {a, kFrame, kTitle, 0xffff00, 0x00ff00, "old"},
        {c, kFrame, kTitle, 0xffff00, 0x00ff00, "unfocused-new"},
    };
    for (const Case& k : cases) {
        ExpectBorders(k.w, k.border, k.what);
        const Box f = FrameBox(k.w), t = Title(k.w);
        // A title that never had the focus keeps the colour it was made
        // with; it never shows the focused one.
        const int px = f.x + t.x + t.width / 2, py = f.y + t.y + 2;
        if (k.w == c)
            EXPECT_NE(Pixel(px, py), kTitleActive) << k.what << Shot(k.what);
        else
            EXPECT_TRUE(WaitPixel(px, py, k.title))
                << k.what << " " << std::hex << Pixel(px, py) << Shot(k.what);
        EXPECT_GT(TextPixels(k.w, k.text), 10) << k.what << Shot(k.what);
        EXPECT_EQ(TextPixels(k.w, k.otherText), 0) << k.what << Shot(k.what);
    }
    EXPECT_EQ(ActiveWindow(), b);
}

TEST_F(FrameLookTest, TitleGradientRunsBetweenTheTwoColours) {
    Start({"GradTitlebar = true"});
    Window a = MapWindow(100, 100, 400, 200, "gradient");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    const Box f = FrameBox(a), t = Title(a);
    EXPECT_TRUE(WaitPixel(f.x + t.x, f.y + t.y, kTitleActive))
        << std::hex << Pixel(f.x + t.x, f.y + t.y) << Shot("grad");
    EXPECT_TRUE(WaitPixel(f.x + t.x + t.width - 1, f.y + t.y + 1, 0xf0e0d0)) << Shot("grad");
}

// A title bar that changes width is drawn again at its new width: the
// background up to the buttons and more of a shortened title, with the
// gradient stretched to the new width.
TEST_F(FrameLookTest, AResizedTitleIsDrawnAtItsNewWidth) { ExpectTitleRedrawnWider(false); }

TEST_F(FrameLookTest, AResizedGradientTitleIsDrawnAtItsNewWidth) { ExpectTitleRedrawnWider(true); }

TEST_F(FrameLookTest, ButtonsActAndTheMaximiseFaceFollows) {
    Start();
    // Close, clicked within the double-click time: WM_DELETE_WINDOW; held
    // longer: nothing.
    ChildClient child(xvfb->display(), "closeme", true);
    Window c = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (c = FindClient(*x, "closeme")) != 0 && FrameMapped(c); },
                           std::chrono::seconds(20)));
    Box cb = CloseButton(c);
    ASSERT_EQ(cb.width, 16) << Shot("closeme");
    const std::string bx = std::to_string(cb.x + 8), by = std::to_string(cb.y + 7);
    Xdotool({"mousemove", bx, by, "mousedown", "1", "sleep", "0.6", "mouseup", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(child.deleteMessages(), 0);
    Xdotool({"mousemove", bx, by, "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return child.deleteMessages() == 1; })) << Shot("close");

    // Maximise and restore by the button, the face following.
    Window w = MapWindow(200, 150, 300, 200, "maxme");
    const Box before = FrameBox(w);
    Box mb = MaximizeButton(w);
    ASSERT_GT(mb.width, 0) << Shot("maxme");
    EXPECT_TRUE(WaitPixel(mb.x + 3, mb.y + 2, kBlack)) << Shot("maxface");
    Xdotool({"mousemove", std::to_string(mb.x + 8), std::to_string(mb.y + 7), "click", "1"});
    const Box area = WorkArea();
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(w).width == area.width; })) << Shot("max");
    EXPECT_TRUE(HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
    mb = MaximizeButton(w);
    // The restore glyph: its top row starts one pixel further right.
    EXPECT_TRUE(WaitPixel(mb.x + 5, mb.y + 2, kBlack)) << Shot("restoreface");
    EXPECT_FALSE(WaitPixel(mb.x + 3, mb.y + 2, kBlack)) << Shot("restoreface");
    Xdotool({"mousemove", std::to_string(mb.x + 8), std::to_string(mb.y + 7), "click", "1"});
    std::string last;
    EXPECT_TRUE(WaitFrameBox(w, before, &last)) << last;

    // A title double click maximises, another restores; clicks 600 ms apart
    // do nothing.
    const Box f = FrameBox(w), t = Title(w);
    const std::string tx = std::to_string(f.x + t.x + t.width / 2),
                      ty = std::to_string(f.y + t.y + 10);
    Xdotool({"mousemove", tx, ty, "click", "--repeat", "2", "--delay", "100", "1"});
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(w).width == area.width; })) << Shot("dbl");
    usleep(500 * 1000);  // past the double-click time: the next click starts a new pair
    const Box ft = FrameBox(w), tt = Title(w);
    Xdotool({"mousemove", std::to_string(ft.x + tt.x + tt.width / 2),
             std::to_string(ft.y + tt.y + 10), "click", "--repeat", "2", "--delay", "100", "1"});
    EXPECT_TRUE(WaitFrameBox(w, before, &last)) << last;
    usleep(500 * 1000);  // past the double-click time, as above
    Xdotool({"mousemove", tx, ty, "click", "--repeat", "2", "--delay", "600", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(w), before);

    // Minimise.
    Box nb = CloseButton(w);
    Xdotool({"mousemove", std::to_string(nb.x - 40 + 8), std::to_string(nb.y + 7), "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return WmState(w) == IconicState; })) << Shot("min");
}

TEST_F(FrameLookTest, ControlButtonDoubleClickClosesAndWithCtrlKills) {
    Start();
    ChildClient polite(xvfb->display(), "polite", true);
    Window p = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (p = FindClient(*x, "polite")) != 0 && FrameMapped(p); },
                           std::chrono::seconds(20)));
    const Box f = FrameBox(p), t = Title(p);
    // The control button sits at the left of the title bar.
    const std::string cx = std::to_string(f.x + t.x + 8), cy = std::to_string(f.y + t.y + 10);
    Xdotool({"mousemove", cx, cy, "click", "--repeat", "2", "--delay", "100", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return polite.deleteMessages() >= 1; })) << Shot("ctrl");
    EXPECT_TRUE(FrameMapped(p));
    Xdotool({"mousemove", cx, cy, "keydown", "ctrl", "click", "--repeat", "2", "--delay", "100",
             "1", "keyup", "ctrl"});
    EXPECT_EQ(polite.WaitExit(10000), 3) << "the server closed its connection";
}

// With and without a compositing manager; the look holds after the window
// was covered and shown again (the frozen client repaints nothing).
class StoppedTest : public FrameLookTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedTest, StoppedClientIsGreyWithTheWord) {
    const bool composite = GetParam();
    if (composite && access("/usr/bin/xcompmgr", X_OK) != 0)
        GTEST_SKIP() << "xcompmgr is not installed";
    for (const std::string& dir : {tree->system(), tree->home() + "/.zor"}) {
        mkdir(dir.c_str(), 0700);
        std::string file = dir + "/keyshortcutrc";
        ASSERT_TRUE(harness::WriteFile(
            file, harness::ReadFile(file) + "\n[ShortCutKeys]\nCtrl|Alt|s = ZORWM_STOP_CONT\n"));
    }
    if (composite) {
        Start({"UseComposite = true", "CompositeManager = /usr/bin/xcompmgr"});
        ASSERT_TRUE(x->WaitFor([&] {
            return XGetSelectionOwner(x->dpy(), x->atom("_NET_WM_CM_S0")) != 0;
        })) << wm->Log();
    } else {
        Start();
    }
    pid_t term = harness::Spawn({"xterm", "-bg", "red", "-fg", "red", "-geometry", "40x12+100+100"},
                                {{"DISPLAY", xvfb->display()}}, "/dev/null", "/dev/null");
    ASSERT_GT(term, 0);
    Window w = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (w = FindClient(*x, "xterm")) != 0 && FrameMapped(w); },
                           std::chrono::seconds(20)));
    const Box c = ClientBox(w);
    const int px = c.x + 10, py = c.y + c.height - 10;
    ASSERT_TRUE(WaitPixel(px, py, 0xff0000)) << Shot("red");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(w));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == w; }));
    Xdotool({"key", "ctrl+alt+s"});
    auto state = [&] {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", term);
        std::string s = harness::ReadFile(path);
        size_t close = s.rfind(')');
        return close != std::string::npos && close + 2 < s.size() ? s[close + 2] : '?';
    };
    ASSERT_TRUE(harness::WaitUntil([&] { return state() == 'T'; }, std::chrono::seconds(5)))
        << wm->Log();
    auto grey = [&] {
        unsigned long v = Pixel(px, py);
        return (v >> 16) == ((v >> 8) & 0xff) && (v & 0xff) == ((v >> 8) & 0xff);
    };
    // White text around the middle.
    auto white = [&] {
        XImage* im = XGetImage(x->dpy(), x->root(), c.x + c.width / 2 - 50, c.y + c.height / 2 - 15,
                               100, 30, AllPlanes, ZPixmap);
        if (!im) return 0;
        int n = 0;
        for (int yy = 0; yy < 30; ++yy)
            for (int xx = 0; xx < 100; ++xx)
                if ((XGetPixel(im, xx, yy) & 0xffffff) == 0xffffff) ++n;
        XDestroyImage(im);
        return n;
    };
    ASSERT_TRUE(x->WaitFor(grey)) << std::hex << Pixel(px, py) << Shot("stopped");
    EXPECT_TRUE(x->WaitFor([&] { return white() > 20; })) << white() << Shot("word");
    // Covered by another window and shown again.
    XSetWindowAttributes oa{};
    oa.override_redirect = True;
    oa.background_pixel = 0x00ff00;
    Window over = XCreateWindow(x->dpy(), x->root(), c.x - 20, c.y - 20, c.width + 40,
                                c.height + 40, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &oa);
    XMapRaised(x->dpy(), over);
    x->Sync();
    ASSERT_TRUE(WaitPixel(px, py, 0x00ff00)) << Shot("covered");
    XDestroyWindow(x->dpy(), over);
    x->Sync();
    EXPECT_TRUE(x->WaitFor(grey)) << std::hex << Pixel(px, py) << Shot("exposed");
    EXPECT_TRUE(x->WaitFor([&] { return white() > 20; })) << white() << Shot("word exposed");

    Xdotool({"key", "ctrl+alt+s"});
    EXPECT_TRUE(harness::WaitUntil([&] { return state() == 'S' || state() == 'R'; },
                                   std::chrono::seconds(5)));
    EXPECT_TRUE(WaitPixel(px, py, 0xff0000)) << Shot("running");
    kill(term, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Compositing, StoppedTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithManager" : "Plain"; });

TEST_F(FrameLookTest, MissingOrCorruptTitleImagesAreSwitchedOff) {
    harness::TempDir dir;
    const std::string corrupt = dir / "corrupt.xpm";
    ASSERT_TRUE(harness::WriteFile(corrupt, "/* XPM */ static char* x[] = { \"9 9 9\" garbage"));
    Start({"TitlebarImage = " + corrupt, "TitlebarActiveImage = /nonexistent/title.xpm"});
    ASSERT_TRUE(wm->WaitForLog("cannot load the title image " + corrupt)) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("cannot load the title image /nonexistent/title.xpm")) << wm->Log();
    // The title bars fall back to their colours.
    Window a = MapWindow(100, 100, 300, 200, "plain");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    const Box f = FrameBox(a), t = Title(a);
    EXPECT_TRUE(WaitPixel(f.x + t.x + t.width / 2, f.y + t.y + 2, kTitleActive)) << Shot("noimg");
}

// The key colour of a part's look in the shipped theme: looks A active,
// I inactive, O hover, P pressed, Q hover over an inactive window.
unsigned long Key(int part, char look) {
    const std::string looks = "AIOPQ";
    return static_cast<unsigned long>(
        (0x30 + part * 8) << 16 | (0x40 + static_cast<int>(looks.find(look)) * 0x28) << 8 | 0x90);
}

class ShippedThemeTest : public FrameLookTest {
protected:
    void SetUp() override {
        FrameLookTest::SetUp();
        tree->UseShippedTheme();
    }
    // The frame child holding the root point, in root coordinates.
    Window PartAt(Window client, int rx, int ry, Box* out) {
        const Window frame = FrameOf(client);
        const Box f = FrameBox(client);
        Window root, par, *kids = nullptr, found = 0;
        unsigned n = 0;
        XQueryTree(x->dpy(), frame, &root, &par, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || a.map_state != IsViewable) continue;
            if (rx >= f.x + a.x && rx < f.x + a.x + a.width && ry >= f.y + a.y &&
                ry < f.y + a.y + a.height) {
                found = kids[i];
                *out = Box{f.x + a.x, f.y + a.y, a.width, a.height};
            }
        }
        if (kids) XFree(kids);
        return found;
    }
    // The rightmost child of the title bar (the close button), root
    // coordinates.
    Box Close(Window client) {
        const Box c = ClientBox(client);
        Box t;
        Window title = PartAt(client, c.x + c.width / 2, c.y - 8, &t);
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        Box best{-1, -1, 0, 0};
        XQueryTree(x->dpy(), title, &root, &par, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.map_state == IsViewable &&
                t.x + a.x > best.x)
                best = Box{t.x + a.x, t.y + a.y, a.width, a.height};
        }
        if (kids) XFree(kids);
        return best;
    }
    void ExpectKeys(Window client, char look, const std::string& what) {
        const Box f = FrameBox(client), c = ClientBox(client);
        const int mx = f.x + f.width / 2, my = f.y + f.height / 2;
        struct Probe {
            int px, py, part;
        };
        const Probe probes[] = {{f.x + 1, my, 0},
                                {f.x + f.width - 2, my, 1},
                                {mx, f.y + 1, 2},
                                {mx, f.y + f.height - 2, 3},
                                {mx, c.y - 8, 8}};
        for (const Probe& p : probes)
            EXPECT_TRUE(WaitPixel(p.px, p.py, Key(p.part, look)))
                << what << " part " << p.part << ": " << std::hex << Pixel(p.px, p.py) << " not "
                << Key(p.part, look) << " " << Shot(what);
        const Box b = Close(client);
        EXPECT_TRUE(WaitPixel(b.x + b.width / 2, b.y + b.height / 2, Key(12, look)))
            << what << " close " << std::hex << Pixel(b.x + b.width / 2, b.y + b.height / 2) << " "
            << Shot(what);
    }
};

TEST_F(ShippedThemeTest, XtermFramesShowTheKeyColoursOfTheirLook) {
    Start();
    pid_t term = harness::Spawn({"xterm", "-geometry", "40x10+100+100"},
                                {{"DISPLAY", xvfb->display()}}, "/dev/null", "/dev/null");
    ASSERT_GT(term, 0);
    Window t = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (t = FindClient(*x, "xterm")) != 0 && FrameMapped(t); },
                           std::chrono::seconds(20)));
    Window other = MapWindow(600, 100, 300, 200, "other");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(t));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == t; }));
    ExpectKeys(t, 'A', "themed-active");
    ExpectKeys(other, 'I', "themed-inactive");
    // The corners are shaped by their masks: the outer pixel is cut away.
    {
        const Box f = FrameBox(t);
        Box cb;
        Window corner = PartAt(t, f.x + 1, f.y + 1, &cb);
        ASSERT_NE(corner, 0u);
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(x->dpy(), corner, ShapeBounding, &count, &ordering);
        auto in = [&](int px, int py) {
            for (int i = 0; i < count; ++i)
                if (px >= r[i].x && py >= r[i].y && px < r[i].x + r[i].width &&
                    py < r[i].y + r[i].height)
                    return true;
            return false;
        };
        EXPECT_FALSE(in(0, 0)) << count << " rectangles";
        EXPECT_TRUE(in(cb.width / 2, cb.height / 2));
        if (r) XFree(r);
    }

    // Hover over the inactive window's close button: the hover look over an
    // inactive window; held: the pressed look.
    const Box b = Close(other);
    const std::string bx = std::to_string(b.x + b.width / 2),
                      by = std::to_string(b.y + b.height / 2);
    Xdotool({"mousemove", bx, by});
    EXPECT_TRUE(WaitPixel(b.x + b.width / 2, b.y + b.height / 2, Key(12, 'Q'))) << Shot("hover");
    Xdotool({"mousedown", "1"});
    EXPECT_TRUE(WaitPixel(b.x + b.width / 2, b.y + b.height / 2, Key(12, 'P'))) << Shot("held");
    Xdotool({"mousemove", "50", "700", "mouseup", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(FrameMapped(other));
    // Released off the button: the face of a button the pointer is not over
    // (the press focused the window).
    EXPECT_EQ(ActiveWindow(), other);
    EXPECT_TRUE(WaitPixel(b.x + b.width / 2, b.y + b.height / 2, Key(12, 'A')))
        << std::hex << Pixel(b.x + b.width / 2, b.y + b.height / 2) << " " << Shot("released-off");
    kill(term, SIGTERM);
}

// Themed parts exposed again show their pictures (their backgrounds).
TEST_F(ShippedThemeTest, ExposedPartsShowTheirPicturesAgain) {
    Start();
    Window a = MapWindow(100, 100, 300, 200, "alpha");
    Window b = MapWindow(500, 100, 300, 200, "beta");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    ExpectKeys(a, 'A', "before");
    for (Window w : {a, b}) ExposeParts(w);
    ExpectKeys(a, 'A', "exposed-active");
    ExpectKeys(b, 'I', "exposed-inactive");
}

}  // namespace

// A client that renames its window sees the new name in its title bar: the
// text is drawn again after each change of WM_NAME and of _NET_WM_NAME.
TEST_F(FrameLookTest, ARenamedWindowShowsItsNewTitle) {
    Start();
    Window a = MapWindow(100, 100, 500, 150, "ab");
    Send("ZORWM_WINDOW_SET_FOCUS " + std::to_string(a));
    ASSERT_TRUE(x->WaitFor([&] { return ActiveWindow() == a; }));
    ASSERT_TRUE(harness::WaitIdle(*x));
    int shortText = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (shortText = TextPixels(a, 0x00ff00)) > 10; }))
        << Shot("rename-short");
    XStoreName(x->dpy(), a, "a much longer title than the one before");
    x->Sync();
    int longText = 0;
    EXPECT_TRUE(x->WaitFor([&] { return (longText = TextPixels(a, 0x00ff00)) > shortText * 4; }))
        << shortText << " " << longText << " " << Shot("rename-wm-name");
    const std::string utf8 = "ab";
    XChangeProperty(x->dpy(), a, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    x->Sync();
    EXPECT_TRUE(x->WaitFor([&] {
        const int n = TextPixels(a, 0x00ff00);
        return n > 10 && n < longText / 2;
    })) << longText
        << " " << TextPixels(a, 0x00ff00) << " " << Shot("rename-net-wm-name");
}

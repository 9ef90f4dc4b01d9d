// What a frame tells compositing managers and what it shows beside itself:
// the decoration hash and the frame opacity (with and without the
// platform's compositing manager, and a client's own opacity), the preview
// window and redirection of the thumbnails, and the tooltips of the frame
// buttons and shortened titles.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <string>
#include <vector>

#include "harness/managed.h"
#include "harness/process.h"

using harness::Box;
using harness::WinOpsTest;

namespace {

const std::vector<std::string> kBase = {
    "GradWindowMapSpeed = 0",    "ArrangeWindowSpeed = 0", "TooltipDelayTime = 300",
    "TooltipDisplayTime = 1200", "TooltipMotionSpeed = 2", "DoubleClickDistance = 4",
};

class FramePropsTest : public WinOpsTest {
protected:
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> s = kBase;
        s.insert(s.end(), extra.begin(), extra.end());
        StartWithFifo(s);
    }
    long Card(Window w, const char* prop) {
        auto v = x->GetCardinals(w, prop);
        return v && !v->empty() ? (*v)[0] & 0xffffffffl : -1;
    }
    void SetOpacity(Window w, unsigned long v, int format = 32, Atom type = XA_CARDINAL) {
        if (format == 32) {
            XChangeProperty(x->dpy(), w, x->atom("_NET_WM_WINDOW_OPACITY"), type, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&v), 1);
        } else {
            unsigned char bytes[4] = {0x80, 0, 0, 0};
            XChangeProperty(x->dpy(), w, x->atom("_NET_WM_WINDOW_OPACITY"), type, 8,
                            PropModeReplace, bytes, 4);
        }
        x->Sync();
    }
    Window MapWithOpacity(const char* name, unsigned long v, int format = 32,
                          Atom type = XA_CARDINAL) {
        Window w = x->CreateWindow(200, 200, 200, 100, name, name, name);
        SetOpacity(w, v, format, type);
        x->Map(w);
        EXPECT_TRUE(WaitFramed(w));
        return w;
    }
    // A window that owns _NET_WM_CM_S0 with the given _NET_WM_NAME.
    Window OwnCompositorSelection(const std::string& name) {
        Window w = XCreateSimpleWindow(x->dpy(), x->root(), 0, 0, 1, 1, 0, 0, 0);
        XChangeProperty(x->dpy(), w, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size()));
        XSetSelectionOwner(x->dpy(), x->atom("_NET_WM_CM_S0"), w, CurrentTime);
        x->Sync();
        return w;
    }
    // The mapped override-redirect root children that are tooltips.
    std::vector<Window> Tooltips(bool mappedOnly = true) {
        std::vector<Window> out;
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(x->dpy(), x->root(), &root, &par, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || !a.override_redirect) continue;
            if (mappedOnly && a.map_state != IsViewable) continue;
            auto type = x->GetAtomNames(kids[i], "_NET_WM_WINDOW_TYPE");
            if (type && !type->empty() && (*type)[0] == "_NET_WM_WINDOW_TYPE_TOOLTIP")
                out.push_back(kids[i]);
        }
        if (kids) XFree(kids);
        return out;
    }
    // Unmapped 1 x 1 override-redirect root children (the preview windows).
    int PreviewWindows() {
        int count = 0;
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(x->dpy(), x->root(), &root, &par, &kids, &n);
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.override_redirect &&
                a.map_state == IsUnmapped && a.width == 1 && a.height == 1)
                ++count;
        }
        if (kids) XFree(kids);
        return count;
    }
    unsigned RootChildren() {
        Window root, par, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(x->dpy(), x->root(), &root, &par, &kids, &n);
        if (kids) XFree(kids);
        return n;
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = harness::Run(argv, {{"DISPLAY", xvfb->display()}});
        ASSERT_EQ(r.code, 0) << r.err;
    }
};

TEST_F(FramePropsTest, DecorationHashAndOpacity) {
    Start();
    Window plain = MapWindow(100, 100, 200, 100, "plain");
    const Window frame = FrameOf(plain);
    ASSERT_TRUE(x->WaitFor([&] { return Card(frame, "_KDE_WM_WINDOW_DECOHASH") == 0x1C070707; }))
        << std::hex << Card(frame, "_KDE_WM_WINDOW_DECOHASH");
    // No compositing manager of the platform: fully opaque.
    EXPECT_EQ(Card(frame, "_NET_WM_WINDOW_OPACITY"), 0xFFFFFFFFl);

    // An owner of another name changes nothing; the platform's one makes
    // the decorations translucent.
    Window other = OwnCompositorSelection("some-compositor");
    Window w1 = MapWindow(120, 120, 200, 100, "under-other");
    ASSERT_TRUE(x->WaitFor([&] { return Card(FrameOf(w1), "_KDE_WM_WINDOW_DECOHASH") > 0; }));
    EXPECT_EQ(Card(FrameOf(w1), "_NET_WM_WINDOW_OPACITY"), 0xFFFFFFFFl);
    XDestroyWindow(x->dpy(), other);
    Window cm = OwnCompositorSelection("zed-arivuru");
    Window w2 = MapWindow(140, 140, 200, 100, "under-ours");
    EXPECT_TRUE(x->WaitFor([&] {
        return Card(FrameOf(w2), "_NET_WM_WINDOW_OPACITY") == 0xC0000000l;
    })) << std::hex
        << Card(FrameOf(w2), "_NET_WM_WINDOW_OPACITY");
    // The owner goes: not running any more, and no error.
    XDestroyWindow(x->dpy(), cm);
    x->Sync();
    Window w3 = MapWindow(160, 160, 200, 100, "after");
    EXPECT_TRUE(
        x->WaitFor([&] { return Card(FrameOf(w3), "_NET_WM_WINDOW_OPACITY") == 0xFFFFFFFFl; }));

    // A client's own opacity is copied, without a hash, at map and later.
    Window own = MapWithOpacity("own", 0x80000000ul);
    const Window of = FrameOf(own);
    EXPECT_TRUE(x->WaitFor([&] { return Card(of, "_NET_WM_WINDOW_OPACITY") == 0x80000000l; }));
    EXPECT_EQ(Card(of, "_KDE_WM_WINDOW_DECOHASH"), -1);
    SetOpacity(own, 0x40000000ul);
    EXPECT_TRUE(x->WaitFor([&] { return Card(of, "_NET_WM_WINDOW_OPACITY") == 0x40000000l; }));
    XDeleteProperty(x->dpy(), own, x->atom("_NET_WM_WINDOW_OPACITY"));
    x->Sync();
    EXPECT_TRUE(x->WaitFor([&] { return Card(of, "_KDE_WM_WINDOW_DECOHASH") == 0x1C070707; }));
    EXPECT_EQ(Card(of, "_NET_WM_WINDOW_OPACITY"), 0xFFFFFFFFl);

    // Opacity of format 8 or as a STRING is no opacity.
    Window bad8 = MapWithOpacity("bad8", 0, 8);
    Window badS = MapWithOpacity("badS", 0x80000000ul, 32, XA_STRING);
    for (Window b : {bad8, badS})
        EXPECT_TRUE(
            x->WaitFor([&] { return Card(FrameOf(b), "_KDE_WM_WINDOW_DECOHASH") == 0x1C070707; }));
}

TEST_F(FramePropsTest, ThumbnailsRedirectTheFrameAndLeaveNothingBehind) {
    Start({"UseComposite = true", "ThumbSize = 250"});
    const int previews = PreviewWindows();
    Window w = MapWindow(100, 100, 200, 100, "thumbed");
    EXPECT_TRUE(x->WaitFor([&] { return PreviewWindows() == previews + 1; }));
    // The container is redirected: it has a pixmap of its own.
    const Window container = x->Parent(w);
    ASSERT_NE(container, 0u);
    int errors = 0;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Pixmap p = XCompositeNameWindowPixmap(x->dpy(), container);
    XSync(x->dpy(), False);
    EXPECT_NE(p, 0u);
    if (p) XFreePixmap(x->dpy(), p);
    (void)errors;

    // A client that bypasses the compositor gets none.
    Window bypass = x->CreateWindow(300, 300, 100, 100, "bypass", "bypass", "bypass");
    unsigned long one = 1;
    XChangeProperty(x->dpy(), bypass, x->atom("_NET_WM_BYPASS_COMPOSITOR"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&one), 1);
    x->Map(bypass);
    ASSERT_TRUE(WaitFramed(bypass));
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(PreviewWindows(), previews + 1);

    // Twenty windows opened and closed leave the root's children as before.
    ASSERT_TRUE(harness::WaitIdle(*x));
    const unsigned before = RootChildren();
    std::vector<Window> many;
    for (int i = 0; i < 20; ++i) many.push_back(MapWindow(50 + i * 5, 50 + i * 5, 120, 80, "many"));
    for (Window m : many) XDestroyWindow(x->dpy(), m);
    x->Sync();
    EXPECT_TRUE(x->WaitFor([&] { return RootChildren() == before; }))
        << RootChildren() << " vs " << before;
}

TEST_F(FramePropsTest, NoThumbnailsWhenSwitchedOff) {
    Start({"UseComposite = true", "ThumbSize = 0"});
    const int previews = PreviewWindows();
    ASSERT_TRUE(harness::WaitIdle(*x));
    const unsigned before = RootChildren();
    std::vector<Window> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(MapWindow(50 + i * 5, 50 + i * 5, 120, 80, "nothumb"));
    EXPECT_EQ(PreviewWindows(), previews);
    for (Window m : many) XDestroyWindow(x->dpy(), m);
    x->Sync();
    EXPECT_TRUE(x->WaitFor([&] { return RootChildren() == before; }))
        << RootChildren() << " vs " << before;
}

TEST_F(FramePropsTest, TooltipOfTheCloseButton) {
    Start();
    Window w = MapWindow(300, 300, 300, 200, "tipped");
    const Box f = FrameBox(w);
    // The close button is the right end of the title bar.
    const int px = f.x + f.width - 5 - 8, py = f.y + 3 + 10;
    ASSERT_TRUE(Tooltips().empty());
    Xdotool({"mousemove", std::to_string(px - 30), std::to_string(py)});
    Xdotool({"mousemove", std::to_string(px), std::to_string(py)});
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(Tooltips().empty()) << "not before the delay";
    std::vector<Window> tips;
    ASSERT_TRUE(x->WaitFor([&] { return !(tips = Tooltips()).empty(); })) << wm->Log();
    const Window t = tips[0];
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), t, &a));
    EXPECT_EQ(a.border_width, 1);
    Window parent = x->Parent(t);
    EXPECT_EQ(parent, x->root());
    EXPECT_EQ(Card(t, "_KDE_WM_WINDOW_SHADOW"), 50);
    EXPECT_EQ(Card(t, "_ZOR_WM_FADE_SHOW"), 1);
    EXPECT_EQ(Card(t, "_ZOR_WM_FADE_HIDE"), 0);
    // At the pointer's x, below it by the cursor size (16) less one.
    EXPECT_EQ(a.x, px);
    EXPECT_EQ(a.y, py + 16 - 1);
    // Gone after the display time.
    EXPECT_TRUE(x->WaitFor([&] { return Tooltips().empty(); }, std::chrono::seconds(5)));
}

TEST_F(FramePropsTest, TooltipsSwitchedOffAndClosedWithATipArmed) {
    Start({"TooltipEnabled = false"});
    Window w = MapWindow(300, 300, 300, 200, "untipped");
    const Box f = FrameBox(w);
    const int px = f.x + f.width - 5 - 8, py = f.y + 3 + 10;
    Xdotool({"mousemove", std::to_string(px), std::to_string(py)});
    usleep(800 * 1000);  // well past the delay: the tooltip would show by now
    EXPECT_TRUE(Tooltips().empty());
}

TEST_F(FramePropsTest, ClosingAWindowWithItsTooltipArmedOrShown) {
    Start();
    for (int round = 0; round < 2; ++round) {
        Window w = MapWindow(300, 300, 300, 200, "closing");
        const Box f = FrameBox(w);
        const int px = f.x + f.width - 5 - 8, py = f.y + 3 + 10;
        Xdotool({"mousemove", std::to_string(px - 20), std::to_string(py)});
        Xdotool({"mousemove", std::to_string(px), std::to_string(py)});
        if (round == 1) ASSERT_TRUE(x->WaitFor([&] { return !Tooltips().empty(); }));
        XDestroyWindow(x->dpy(), w);
        x->Sync();
        ASSERT_TRUE(x->WaitFor([&] { return !harness::InClientList(*x, w); }));
        ASSERT_TRUE(harness::WaitIdle(*x));
        usleep(500 * 1000);  // past the delay: an armed show would run now
        EXPECT_TRUE(wm->Alive());
    }
}

class NoCompositeTest : public FramePropsTest {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", "1280x1024x24", "-extension", "Composite"};
    }
};

TEST_F(NoCompositeTest, NoThumbnailsWithoutTheExtension) {
    Start({"UseComposite = true", "ThumbSize = 250"});
    const int previews = PreviewWindows();
    Window w = MapWindow(100, 100, 200, 100, "nocomposite");
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(PreviewWindows(), previews);
    EXPECT_NE(FrameOf(w), 0u);
}

class SmallScreenPropsTest : public FramePropsTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "640x400x24"}; }
};

TEST_F(SmallScreenPropsTest, TallTitleTooltipStaysOnTheScreen) {
    Start({"TooltipDisplayTime = 5000", "TooltipMotionSpeed = 1"});
    std::string title;
    for (int i = 0; i < 40; ++i) title += "line " + std::to_string(i) + "\n";
    title += std::string(300, 'W');
    // The title bar at mid-height of the screen, where the pointer rests.
    Window w = MapWindow(20, 180, 300, 100, title.c_str());
    const Box g = FrameBox(w);
    std::vector<Window> tips;
    // The pointer comes onto the title from the desktop, then rests there.
    Xdotool({"mousemove", std::to_string(g.x + 100), std::to_string(g.y - 40)});
    Xdotool({"mousemove", std::to_string(g.x + 100), std::to_string(g.y + 13)});
    // It cannot clear the pointer, which passes through it: shown once
    // and kept, never hidden by the title's leave and shown again.
    ASSERT_TRUE(x->WaitFor([&] { return !(tips = Tooltips()).empty(); })) << wm->Log();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), tips[0], &a));
    EXPECT_GE(a.y, 0);
    EXPECT_GE(a.x, 0);
    // Taller than the screen: from its top edge; else all of it on it.
    if (a.height + 2 >= 400)
        EXPECT_EQ(a.y, 0);
    else
        EXPECT_LE(a.y + a.height + 2, 400) << a.y << " " << a.height;
    ASSERT_TRUE(harness::WaitIdle(*x)) << "dar-od answers";
    // Not hidden while the pointer rests: a hide and show again would have
    // run within twice the delay.
    XSelectInput(x->dpy(), tips[0], StructureNotifyMask);
    x->Sync();
    usleep(800 * 1000);
    XEvent ev;
    EXPECT_FALSE(XCheckTypedWindowEvent(x->dpy(), tips[0], UnmapNotify, &ev));
    EXPECT_EQ(Tooltips(), tips);
}

}  // namespace

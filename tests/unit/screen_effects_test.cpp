// Screen dimming and the stepwise map effects, in process against a
// private X server: pixels of the dimmed area, the dim window's properties
// for the compositing manager, and the sizes each effect step gives.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "harness/xvfb.h"
#include "widgets/map_effect.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "widgets/screen_dim.h"
#include "wm/atoms.h"
#include "wm/window_query.h"

namespace {

// Each test gets a private X server and two connections to it. The code under test draws through
// gDisplay and the other globals set here, while client paints the windows and reads pixels and
// properties back as another program would. Requests on the two connections are buffered
// separately, so a test usually calls XSync on gDisplay before it looks through client, or else
// polls.
class ScreenEffects : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb = std::make_unique<harness::Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        gDepth = DefaultDepth(gDisplay, gScreen);
        gVisual = DefaultVisual(gDisplay, gScreen);
        gColormap = DefaultColormap(gDisplay, gScreen);
        ASSERT_TRUE(InternAtoms());
        InitScreenRects();
        // The desktop size is copied from gScreenRect, so InitScreenRects has to run first.
        ZorDesktopWidth = static_cast<int>(gScreenRect.width);
        ZorDesktopHeight = static_cast<int>(gScreenRect.height);
        AllocNamedColors();
        CreateGCs();
        CreateCursors();
        // These globals outlive a test. They are reset because the tests set gCompositorPid and
        // gLightPlatform to choose how DimScreen dims, and a leftover value would send the next
        // test down another path.
        gCompositorPid = 0;
        gLightPlatform = false;
        gRemoteSession = false;
        client = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        // dar-od's traps see the errors of their requests.
        XSetErrorHandler([](Display*, XErrorEvent* e) {
            // The result is not used: an error outside any trap is dropped as well, where Xlib's
            // default handler would end the process. The handler serves all connections of the
            // process, so it covers client too.
            XErrorIsTrapped(e);
            return 0;
        });
    }
    void TearDown() override {
        // Undimming needs the connection, so it comes before XCloseDisplay and while the server
        // still runs.
        UndimScreen();
        // The member stays -1 unless a compositor was started, and kill() with -1 would signal
        // every process it may reach.
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            harness::WaitExit(compositor, std::chrono::seconds(5));
        }
        // Both connections are closed before the server stops, because Xlib treats a lost server
        // as fatal and by default exits the process.
        client.reset();
        FreeGCs();
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        gCompositorPid = 0;
        xvfb.reset();
    }
    // A mapped override-redirect window of one colour.
    Window Paint(int x, int y, unsigned w, unsigned h, unsigned long pixel) {
        // The server itself fills a window with its background pixel, so no Expose event has to be
        // handled here.
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = pixel;
        Window win =
            XCreateWindow(client->dpy(), client->root(), x, y, w, h, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(client->dpy(), win);
        client->Sync();
        // Waits until the pixel one in from the corner shows the colour, so that no test dims a
        // screen that is still being painted. For a window at (0, 0) the probe is (1, 1); a window
        // must therefore be at least 2 x 2 with that point visible.
        EXPECT_TRUE(harness::WaitUntil([&] { return Pixel(x + 1, y + 1) == (pixel & 0xFFFFFF); }));
        return win;
    }
    // Reading from the root window gives what is on the screen there, other windows included.
    unsigned long Pixel(int x, int y) {
        XImage* img = XGetImage(client->dpy(), client->root(), x, y, 1, 1, AllPlanes, ZPixmap);
        // A failed read gives 0x1000000, one bit above the 24 colour bits, so it equals no colour.
        // Its low byte is 0, though, so a test that masks with 0xFF sees it as black.
        unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0x1000000;
        if (img) XDestroyImage(img);
        return p;
    }
    // How many of the 8 x 8 pixels at (x, y) have the value.
    int Count(int x, int y, unsigned long value) {
        int n = 0;
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) n += Pixel(x + dx, y + dy) == value;
        return n;
    }
    // Xlib hands 32-bit items over as longs, sign-extended where long has 64 bits: 0xA0000000
    // would arrive negative, and the mask restores it. A missing property gives an empty vector,
    // so the comparison fails instead of reading nothing.
    std::vector<long> Cardinals(Window w, const char* name) {
        auto v = client->GetCardinals(w, name);
        std::vector<long> out;
        if (v)
            for (long l : *v) out.push_back(l & 0xFFFFFFFFL);
        return out;
    }
    void DarkensAtOnceBlursLaterAndKeepsItsWindow(bool redirected);
    std::unique_ptr<harness::Xvfb> xvfb;
    std::unique_ptr<harness::XClient> client;
    pid_t compositor = -1;
};

TEST_F(ScreenEffects, ModesOutsideOneToThreeDoNothing) {
    Paint(0, 0, 100, 100, 0xFFFFFF);
    const XRectangle r{0, 0, 100, 100};
    EXPECT_FALSE(DimScreen(gRoot, 4, &r));
    EXPECT_FALSE(DimScreen(gRoot, 0, &r));
    // Cut to 16 bits this mode is 4, the same as in the first call, so it is out of range with or
    // without its high part.
    EXPECT_FALSE(DimScreen(gRoot, 65536 + 4, &r));
    XSync(gDisplay, False);
    EXPECT_EQ(Count(10, 10, 0xFFFFFF), 64);
    EXPECT_EQ(gDimWindow, 0u);
}

TEST_F(ScreenEffects, StippleForModeOneAndWhereEffectsAreTooDear) {
    struct Case {
        const char* what;
        int mode;
        XRectangle area;
        bool light;
    };
    // The third area is 2000 x 1400 = 2800000 pixels, just above the limit in its label. The
    // others have 40000, so there the mode or the platform flag alone brings about the stipple.
    const Case cases[] = {
        {"mode 1", 1, {0, 0, 200, 200}, false},
        {"mode 2 on a reduced platform", 2, {0, 0, 200, 200}, true},
        {"mode 3 over 2772000 pixels", 3, {0, 0, 2000, 1400}, false},
    };
    gCompositorPid = 1;  // a compositor would get a dim window
    for (const Case& c : cases) {
        // The stipple is drawn into the pixels on screen, so each case starts on a fresh white
        // window and destroys it afterwards, taking the black dots along.
        Window w = Paint(0, 0, 200, 200, 0xFFFFFF);
        gLightPlatform = c.light;
        EXPECT_TRUE(DimScreen(gRoot, c.mode, &c.area)) << c.what;
        XSync(gDisplay, False);
        EXPECT_EQ(gDimWindow, 0u) << c.what;
        // One pixel in four turns black.
        EXPECT_EQ(Count(16, 16, 0x000000), 16) << c.what;
        // The remaining 64 - 16 = 48 pixels keep their white: the stipple leaves its gaps alone.
        EXPECT_EQ(Count(16, 16, 0xFFFFFF), 48) << c.what;
        XDestroyWindow(client->dpy(), w);
        client->Sync();
    }
}

TEST_F(ScreenEffects, ModeTwoWithoutACompositorGreysInPlace) {
    Paint(0, 0, 100, 100, 0xFF0000);
    Paint(100, 0, 100, 100, 0x00FF00);
    const XRectangle r{0, 0, 200, 100};
    EXPECT_TRUE(DimScreen(gRoot, 2, &r));
    XSync(gDisplay, False);
    EXPECT_EQ(gDimWindow, 0u);
    // One point in the red half and one in the green half. Grey means three equal channels, and
    // the last check rules out plain black.
    for (int x : {10, 150}) {
        const unsigned long p = Pixel(x, 50);
        EXPECT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF) << std::hex << p;
        EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF) << std::hex << p;
        EXPECT_NE(p, 0u);
    }
    // Outside the area nothing changed.
    Paint(300, 0, 50, 50, 0x0000FF);
    EXPECT_EQ(Pixel(310, 10), 0x0000FFu);
}

TEST_F(ScreenEffects, ModeTwoWithACompositorMakesADimWindow) {
    Paint(0, 0, 300, 200, 0xFFFFFF);
    gCompositorPid = 1;
    const XRectangle r{0, 0, 300, 200};
    ASSERT_TRUE(DimScreen(gRoot, 2, &r));
    ASSERT_NE(gDimWindow, 0u);
    const Window dim = gDimWindow;
    // No XSync on gDisplay comes before these reads, so DimScreen has to send its requests by
    // itself.
    EXPECT_EQ(Cardinals(dim, "_KDE_WM_WINDOW_DIM"), std::vector<long>{0x7FFFFFFF});
    // On the property's scale 0xFFFFFFFF is opaque, so this is an opacity of 0.625.
    EXPECT_EQ(Cardinals(dim, "_NET_WM_WINDOW_OPACITY"), std::vector<long>{0xA0000000L});
    EXPECT_EQ(Cardinals(dim, "_KDE_WM_WINDOW_SHADOW"), std::vector<long>{0});
    EXPECT_EQ(Cardinals(dim, "_ZOR_WM_FADE_SHOW"), std::vector<long>{1});
    EXPECT_EQ(Cardinals(dim, "_ZOR_WM_FADE_HIDE"), std::vector<long>{1});
    EXPECT_EQ(Cardinals(dim, "_ZOR_WM_FADE_SHOW_STEP"), std::vector<long>{5});
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(client->dpy(), dim, &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.width, 300);
    // A second dimming replaces the window.
    ASSERT_TRUE(DimScreen(gRoot, 2, &r));
    // Mode 2 gives a new window here, whereas mode 3 keeps its window and draws into it again.
    EXPECT_NE(gDimWindow, dim);
    const Window second = gDimWindow;
    UndimScreen();
    EXPECT_EQ(gDimWindow, 0u);
    XSync(gDisplay, False);
    client->Sync();
    // An unmapped window would still have its properties; their absence shows that the window was
    // destroyed.
    EXPECT_FALSE(client->GetCardinals(second, "_KDE_WM_WINDOW_DIM").has_value());
}

TEST_F(ScreenEffects, ACompositingManagerDarkensTheDimWindow) {
    if (access("/usr/bin/xcompmgr", X_OK) != 0) GTEST_SKIP() << "xcompmgr is not installed";
    // Kept in the fixture, so that TearDown ends the process even when an assertion leaves the
    // test early.
    compositor = harness::Spawn({"/usr/bin/xcompmgr"}, {{"DISPLAY", xvfb->display()}}, "", "");
    ASSERT_GT(compositor, 0);
    // A compositing manager announces itself by owning this selection. Dimming before that could
    // show a window that nobody blends yet.
    ASSERT_TRUE(harness::WaitUntil(
        [&] { return XGetSelectionOwner(client->dpy(), client->atom("_NET_WM_CM_S0")) != 0; }));
    Paint(0, 0, 300, 200, 0xFFFFFF);
    gCompositorPid = compositor;
    const XRectangle r{0, 0, 300, 200};
    ASSERT_TRUE(DimScreen(gRoot, 2, &r));
    EXPECT_TRUE(harness::WaitUntil([&] {
        // The bounds are wide on purpose. A black window of opacity 0.625 over white would leave
        // about 0x5F.
        const unsigned long p = Pixel(150, 100) & 0xFF;
        return p > 0x20 && p < 0xC0;
    })) << std::hex
        << Pixel(150, 100);
}

TEST_F(ScreenEffects, ModeThreeShowsADarkerBlurredCopy) {
    Paint(0, 0, 100, 200, 0xFFFFFF);
    Paint(100, 0, 100, 200, 0x000000);
    const XRectangle r{0, 0, 200, 200};
    ASSERT_TRUE(DimScreen(gRoot, 3, &r));
    ASSERT_NE(gDimWindow, 0u);
    // The server makes the copy: nothing of the screen is read back.
    EXPECT_EQ(gScreenCaptureImage, nullptr);
    XSync(gDisplay, False);
    // Inside the white half: darker. At the border: blurred between the two.
    EXPECT_TRUE(harness::WaitUntil([&] {
        // The point is 60 pixels from the border at x = 100, so it shows the darkening and not the
        // blur of the border.
        const unsigned long inside = Pixel(40, 100) & 0xFF;
        return inside > 0x40 && inside < 0xE0;
    })) << std::hex
        << Pixel(40, 100);
    // Column 100 is the first of the black half. It can only be above 0 if the blur carried some
    // white across.
    const unsigned long edge = Pixel(100, 100) & 0xFF;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, Pixel(40, 100) & 0xFF);
    UndimScreen();
    EXPECT_EQ(gDimWindow, 0u);
    EXPECT_EQ(gScreenCaptureImage, nullptr);
    EXPECT_EQ(gScreenCapturePixmap, 0u);
}

// Mode 3 asked to blur later, on a screen whose windows the server keeps
// off screen (redirected, as for thumbnails) or not.
void ScreenEffects::DarkensAtOnceBlursLaterAndKeepsItsWindow(bool redirected) {
    if (redirected) {
        int event = 0, error = 0;
        // GTEST_SKIP returns from this method only. That is enough, as the tests calling it do
        // nothing afterwards.
        if (!XCompositeQueryExtension(gDisplay, &event, &error)) GTEST_SKIP() << "no Composite";
        // With automatic redirection the server keeps the windows' contents off screen and still
        // paints them to the screen itself, so no compositing manager is needed.
        XCompositeRedirectSubwindows(gDisplay, gRoot, CompositeRedirectAutomatic);
    }
    Paint(0, 0, 100, 200, 0xFFFFFF);
    Paint(100, 0, 100, 200, 0x000000);
    const XRectangle r{0, 0, 200, 200};
    // Darkened in place at once, the edge still sharp.
    ASSERT_TRUE(DimScreen(gRoot, 3, &r, true));
    ASSERT_NE(gDimWindow, 0u);
    const Window dim = gDimWindow;
    XSync(gDisplay, False);
    // 0x99 is 153, or 0.6 of 255. Column 99 touches the border and yet has the same value as
    // column 40, and column 100 is still pure black: nothing is blurred so far.
    EXPECT_NEAR(static_cast<int>(Pixel(40, 100) & 0xFF), 0x99, 2);
    EXPECT_NEAR(static_cast<int>(Pixel(99, 100) & 0xFF), 0x99, 2);
    EXPECT_EQ(Pixel(100, 100), 0u);
    // A window over it meanwhile (the switcher) is not part of the blur.
    const Window cover = Paint(20, 80, 60, 40, 0x00FF00);
    FinishScreenDim();
    XSync(gDisplay, False);
    // The cover lies above the dim window and has to go before the pixel below it can be read.
    XDestroyWindow(client->dpy(), cover);
    client->Sync();
    EXPECT_TRUE(harness::WaitUntil([&] {
        // Red is checked as well as green: had the green cover got into the blur, red would be far
        // below 0x99.
        const unsigned long p = Pixel(40, 100);
        return std::abs(static_cast<int>((p >> 8) & 0xFF) - 0x99) <= 2 &&
               std::abs(static_cast<int>((p >> 16) & 0xFF) - 0x99) <= 2;
    })) << std::hex
        << Pixel(40, 100);
    const unsigned long edge = Pixel(100, 100) & 0xFF;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 0x99u);
    UndimScreen();
    EXPECT_EQ(gDimWindow, 0u);
    // The next dimming draws the screen of now into the same window.
    Paint(0, 0, 100, 200, 0xFF0000);
    ASSERT_TRUE(DimScreen(gRoot, 3, &r, true));
    EXPECT_EQ(gDimWindow, dim);
    FinishScreenDim();
    XSync(gDisplay, False);
    EXPECT_NEAR(static_cast<int>((Pixel(40, 100) >> 16) & 0xFF), 0x99, 2);
    // Green and blue are 0 only if the red window was drawn anew; the earlier white copy would
    // leave 0x99 in them.
    EXPECT_EQ(Pixel(40, 100) & 0xFFFF, 0u);
    EXPECT_FALSE(FinishScreenDim());  // nothing left to do
    UndimScreen();
    XSync(gDisplay, False);
    XWindowAttributes a;
    // The call succeeds, so undimming only unmapped the window and left it for the next use.
    ASSERT_TRUE(XGetWindowAttributes(client->dpy(), dim, &a));
    EXPECT_EQ(a.map_state, IsUnmapped);
}

TEST_F(ScreenEffects, ModeThreeDarkensAtOnceBlursLaterAndKeepsItsWindow) {
    DarkensAtOnceBlursLaterAndKeepsItsWindow(false);
}

TEST_F(ScreenEffects, ModeThreeOverRedirectedWindowsBlursTheWindowItself) {
    DarkensAtOnceBlursLaterAndKeepsItsWindow(true);
}

// Another client destroys the kept dim window: the dimming after the one
// that finds it gone makes a new one.
TEST_F(ScreenEffects, ADestroyedDimWindowIsMadeAnew) {
    Paint(0, 0, 200, 200, 0xFFFFFF);
    const XRectangle r{0, 0, 200, 200};
    ASSERT_TRUE(DimScreen(gRoot, 3, &r));
    const Window dim = gDimWindow;
    UndimScreen();
    XSync(gDisplay, False);
    XDestroyWindow(client->dpy(), dim);
    client->Sync();
    // This is the dimming that meets the dead window, so only its result is checked. The new
    // window is asserted after the next one.
    EXPECT_TRUE(DimScreen(gRoot, 3, &r, true));
    FinishScreenDim();
    UndimScreen();
    XSync(gDisplay, False);
    ASSERT_TRUE(DimScreen(gRoot, 3, &r, true));
    EXPECT_NE(gDimWindow, dim);
    FinishScreenDim();
    XSync(gDisplay, False);
    EXPECT_NEAR(static_cast<int>(Pixel(40, 100) & 0xFF), 0x99, 2);
}

// The window's ConfigureNotify events while an effect runs.
std::vector<XConfigureEvent> Steps(harness::XClient& watcher, Window w) {
    // Sync brings in the events the server has already sent, and the loop then empties the queue
    // without blocking. The watcher must have selected StructureNotifyMask, and gDisplay must be
    // synced first. Some callers drop the result, just to discard old events.
    watcher.Sync();
    std::vector<XConfigureEvent> out;
    XEvent ev;
    while (XCheckTypedWindowEvent(watcher.dpy(), w, ConfigureNotify, &ev))
        out.push_back(ev.xconfigure);
    return out;
}

// Runs the queue's callbacks as they fall due until the window's effect
// has ended.
void RunEffect(Timer& queue, Window w) {
    while (WindowMapEffectRuns(w)) {
        struct timeval next {};
        // Without a pending timeout the loop ends, so an effect that lost its timer makes a later
        // check fail instead of hanging the test.
        if (!queue.CheckTimeout(&next)) break;
        // With no descriptors select is a plain sleep, for the time CheckTimeout put into next.
        select(0, nullptr, nullptr, nullptr, &next);
    }
    XSync(gDisplay, False);
}

TEST_F(ScreenEffects, MapEffectsStepTheSize) {
    Window w = Paint(100, 100, 200, 100, 0xFFFFFF);
    XSelectInput(client->dpy(), w, StructureNotifyMask);
    client->Sync();
    const XRectangle r{100, 100, 200, 100};
    Timer queue;
    // The lambda hides the global function of the same name, which is why calls with an end action
    // are written with ::. It runs the effect to its end before it returns.
    auto AnimateWindowMap = [&](Window win, const XRectangle& rect, bool showing, int effect,
                                int n) {
        ::AnimateWindowMap(win, rect, showing, effect, n, {}, &queue);
        RunEffect(queue, win);
    };

    // The call returns after the first step; the others come from the
    // queue, then the end action.
    bool ended = false;
    ::AnimateWindowMap(
        w, r, true, 1, 5, [&] { ended = true; }, &queue);
    XSync(gDisplay, False);
    EXPECT_EQ(Steps(*client, w).size(), 1u);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(WindowMapEffectRuns(w));
    RunEffect(queue, w);
    EXPECT_TRUE(ended);
    EXPECT_EQ(Steps(*client, w).size(), 4u);
    // Ended early: the last step and the end action at once.
    ended = false;
    ::AnimateWindowMap(
        w, r, false, 1, 5, [&] { ended = true; }, &queue);
    EXPECT_TRUE(EndWindowMapEffect(w, true));
    EXPECT_TRUE(ended);
    XSync(gDisplay, False);
    auto early = Steps(*client, w);
    ASSERT_FALSE(early.empty());
    // Hiding in 5 steps ends at one fifth of the height: 100 / 5 = 20.
    EXPECT_EQ(early.back().height, 20);
    EXPECT_FALSE(EndWindowMapEffect(w, true));
    // The server sends no ConfigureNotify when nothing changes. The window now has height 20,
    // which is also the first step of the next effect, so it is moved to a size that no step uses.
    XMoveResizeWindow(client->dpy(), w, 100, 100, 10, 10);
    client->Sync();
    Steps(*client, w);

    AnimateWindowMap(w, r, true, 1, 5);
    XSync(gDisplay, False);
    std::vector<int> heights;
    for (const XConfigureEvent& e : Steps(*client, w)) heights.push_back(e.height);
    EXPECT_EQ(heights, (std::vector<int>{20, 40, 60, 80, 100}));

    XMoveResizeWindow(client->dpy(), w, 0, 0, 10, 10);
    client->Sync();
    Steps(*client, w);
    AnimateWindowMap(w, r, false, 5, 4);
    XSync(gDisplay, False);
    auto hiding = Steps(*client, w);
    ASSERT_EQ(hiding.size(), 4u);
    EXPECT_EQ(hiding[0].width, 200);
    EXPECT_EQ(hiding[3].width, 50);
    // Step 4 of 4 leaves a quarter of the size, 50 x 25, centred in the rectangle: x is 100 + 75 =
    // 175 and y is 100 + 37 = 137, the half pixel being cut off.
    EXPECT_EQ(hiding[3].x, 100 + (200 - 50) / 2);
    EXPECT_EQ(hiding[3].y, 100 + (100 - 25) / 2);

    // Zoom from the pointer onto the rectangle.
    XWarpPointer(gDisplay, None, gRoot, 0, 0, 0, 0, 500, 500);
    XSync(gDisplay, False);
    AnimateWindowMap(w, r, true, 6, 4);
    XSync(gDisplay, False);
    auto zoom = Steps(*client, w);
    ASSERT_EQ(zoom.size(), 4u);
    // A quarter of the way from the pointer at 500 to the rectangle at 100 is 500 - 400 / 4 = 400,
    // and the width is 200 / 4 = 50. The last step is the rectangle itself.
    EXPECT_EQ(zoom[0].x, 400);
    EXPECT_EQ(zoom[0].y, 400);
    EXPECT_EQ(zoom[0].width, 50);
    EXPECT_EQ(zoom[3].x, 100);
    EXPECT_EQ(zoom[3].y, 100);
    EXPECT_EQ(zoom[3].width, 200);

    // Above 6: at once. No steps: nothing.
    XMoveResizeWindow(client->dpy(), w, 0, 0, 10, 10);
    client->Sync();
    Steps(*client, w);
    AnimateWindowMap(w, r, true, 7, 5);
    XSync(gDisplay, False);
    auto jump = Steps(*client, w);
    ASSERT_EQ(jump.size(), 1u);
    EXPECT_EQ(jump[0].x, 100);
    EXPECT_EQ(jump[0].height, 100);
    for (int n : {0, -3}) {
        // The 5 x 5 rectangle differs from the window's present geometry, so even a single step
        // would produce an event.
        AnimateWindowMap(w, XRectangle{0, 0, 5, 5}, true, 1, n);
        XSync(gDisplay, False);
        EXPECT_TRUE(Steps(*client, w).empty()) << n;
    }
    AnimateWindowMap(w, XRectangle{0, 0, 5, 5}, true, 0, 5);
    XSync(gDisplay, False);
    EXPECT_TRUE(Steps(*client, w).empty());
}

}  // namespace

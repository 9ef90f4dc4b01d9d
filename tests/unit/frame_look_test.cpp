// The frame look's logic on a private X server: the dithered gradients, the
// tooltip's placement, the thumbnail scale and the decoration hash, the
// shortened title, and when a push button clicks.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "harness/fontconfig_env.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "widgets/button.h"
#include "widgets/font_slots.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"
#include "widgets/xft_settings.h"
#include "wm/frame_metrics.h"
#include "wm/gradient.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

namespace {

const char* const kFont = "DejaVu Sans:pixelsize=14:antialias=false:hinting=false";

// Registered while static objects are built, so it is in place before the tests start. Googletest
// owns the object and deletes it.
const auto* const gFontconfig =
    ::testing::AddGlobalTestEnvironment(new harness::FontconfigEnvironment);

// Each test gets its own Xvfb server and points the program's global display, screen, visual and
// colormap at it, because the tested code reads these globals instead of taking parameters.
class FrameLookUnit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        gDisplay = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = RootWindow(gDisplay, gScreen);
        gVisual = DefaultVisual(gDisplay, gScreen);
        gColormap = DefaultColormap(gDisplay, gScreen);
        gDepth = DefaultDepth(gDisplay, gScreen);
        gGC = XCreateGC(gDisplay, gRoot, 0, nullptr);
        // Xlib's default handler ends the process on a protocol error. This one ignores the error,
        // so a bad request shows up as a failed check instead.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    // The GC belongs to the connection and is freed before the display is closed.
    void TearDown() override {
        if (gGC) XFreeGC(gDisplay, gGC);
        gGC = nullptr;
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
    }
    // The components have 16 bits each. XAllocColor fills in pixel and may round the components to
    // what the visual can show, so the tests compare pixel values.
    XColor Rgb(unsigned short r, unsigned short g, unsigned short b) {
        XColor c{};
        c.red = r;
        c.green = g;
        c.blue = b;
        c.flags = DoRed | DoGreen | DoBlue;
        XAllocColor(gDisplay, gColormap, &c);
        return c;
    }
    // Reads one pixel back from the server. Outside the pixmap XGetImage fails and returns null,
    // and the result is then ~0, which does not pass for an expected colour.
    unsigned long PixelAt(Pixmap p, int x, int y) {
        XImage* im = XGetImage(gDisplay, p, x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long v = im ? XGetPixel(im, 0, 0) : ~0ul;
        if (im) XDestroyImage(im);
        return v;
    }
    harness::Xvfb xvfb;
};

TEST_F(FrameLookUnit, GradientPatternLevelsAndRaisedSteps) {
    // The two stops differ in red and green only, and their pixel values are the expected first
    // and last value of the pattern.
    const XColor from = Rgb(0, 0, 0), to = Rgb(0xffff, 0x8000, 0);
    // CreateGradientPattern takes steps by reference and writes back the count it really uses. 40
    // is kept, while 1, 2 and 3 are raised to 4, which gives one level.
    int steps = 40;
    GradientPattern* p = CreateGradientPattern(from, to, steps);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->levels, 13);  // 1456 pixel values: 13 x 28 x 4
    EXPECT_EQ(steps, 40);
    EXPECT_EQ(p->pixels[0], from.pixel);
    // The pattern holds 4 values for each of its 13 x 28 = 364 columns. The last index is 363 * 4
    // + 3 = 1455, the end of the 1456 values.
    EXPECT_EQ(p->pixels[(13 * 28 - 1) * 4 + 3], to.pixel);
    delete p;
    for (int small : {1, 2, 3}) {
        steps = small;
        p = CreateGradientPattern(from, to, steps);
        EXPECT_EQ(steps, 4) << small;
        EXPECT_EQ(p->levels, 1);
        delete p;
    }
}

TEST_F(FrameLookUnit, GradientColumnMapCoversEveryPosition) {
    struct Case {
        int levels, length;
    };
    for (Case c : {Case{13, 1}, Case{13, 7}, Case{13, 100}, Case{1, 28}, Case{2, 1000}}) {
        // Filled with -1, so a position the map fails to write is caught by the lower bound.
        std::vector<int> m(static_cast<size_t>(c.length), -1);
        GradientColumnMap(c.levels, c.length, m.data());
        for (int i = 0; i < c.length; ++i) {
            EXPECT_GE(m[i], 0) << c.levels << "/" << c.length << " at " << i;
            EXPECT_LT(m[i], c.levels * 28);
            // The map need not rise at each step: neighbouring positions may go back by up to 3
            // columns, but not further.
            if (i > 0) EXPECT_GE(m[i], m[i - 1] - 3) << "runs along the gradient";
        }
        // The last position gets the last column whatever the length, so a gradient ends in its
        // upper colour. With length 1 the only position is also the last, and it gets column 13 *
        // 28 - 1 = 363.
        EXPECT_EQ(m.back(), c.levels * 28 - 1);
    }
    std::vector<int> one(1);
    GradientColumnMap(13, 1, one.data());
    EXPECT_EQ(one[0], 13 * 28 - 1);
}

TEST_F(FrameLookUnit, GradientPixmapEndsUniformAndWithoutPattern) {
    const XColor a = Rgb(0x1000, 0x2000, 0x3000), b = Rgb(0xf000, 0xe000, 0xd000);
    int steps = 40;
    GradientPattern* p = CreateGradientPattern(a, b, steps);
    int w = 0, h = 0;
    // The fourth argument picks the direction. A horizontal gradient is as wide as asked and 4
    // rows high, a vertical one 4 columns wide, so the small pixmap can be repeated across the
    // other direction.
    Pixmap px = CreateGradientPixmap(p, 300, gRoot, true, &w, &h);
    ASSERT_NE(px, 0u);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 4);
    // The first position shows the lower stop on the even rows; the last
    // one the upper stop on every row.
    EXPECT_EQ(PixelAt(px, 0, 0), a.pixel);
    EXPECT_EQ(PixelAt(px, 0, 2), a.pixel);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(PixelAt(px, 299, k), b.pixel) << k;
    XFreePixmap(gDisplay, px);
    // Vertical, 4 wide.
    px = CreateGradientPixmap(p, 50, gRoot, false, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(PixelAt(px, 2, 49), b.pixel);
    XFreePixmap(gDisplay, px);
    // The steps setting changes later: the pattern keeps its own count.
    GradTitlebarColors = 400;
    // The size outputs are optional and may be null.
    px = CreateGradientPixmap(p, 77, gRoot, true, nullptr, nullptr);
    EXPECT_EQ(PixelAt(px, 76, 0), b.pixel);
    XFreePixmap(gDisplay, px);
    GradTitlebarColors = 40;
    delete p;

    steps = 10;
    // With equal stops the dithering has nothing to mix, so each sampled pixel is that colour. The
    // row x % 4 runs through 0, 3, 2, 1 as x grows by 3, which covers the four rows.
    p = CreateGradientPattern(a, a, steps);
    px = CreateGradientPixmap(p, 40, gRoot, true, nullptr, nullptr);
    for (int x = 0; x < 40; x += 3) EXPECT_EQ(PixelAt(px, x, x % 4), a.pixel) << x;
    XFreePixmap(gDisplay, px);
    delete p;

    // Without a pattern the caller still gets a usable pixmap, filled with MenuActiveColor, and a
    // message in the log. The colour is set here so that the fill can be recognised.
    MenuActiveColor = b;
    testing::internal::CaptureStderr();
    px = CreateGradientPixmap(nullptr, 20, gRoot, true, nullptr, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(px, 0u);
    EXPECT_EQ(PixelAt(px, 10, 2), b.pixel);
    EXPECT_NE(log.find("Cant create gradient pixmap without pattern!"), std::string::npos) << log;
    XFreePixmap(gDisplay, px);
}

// The placement is worked out from the screen size in globals and the pointer's position alone, so
// this test needs no X server.
TEST(TooltipPlacement, KeepsOffThePointerAndOnTheScreen) {
    ZorDesktopWidth = 1280;
    ZorDesktopHeight = 1024;
    gScreenRect = Rect{0, 0, 1280, 1024};
    // The cursor size is taken from the program instead of being written as a number, so the
    // expected places follow when it changes.
    const int K = gCursorSize;
    struct Case {
        Point p;
        int w, h;
        Point want;
    };
    // At the right edge 1250 + 80 would pass 1280, so x becomes 1280 - 2 - 80 = 1198. The 1300
    // wide tooltip would start at -22 by the same sum and is held at 2 instead. Near the bottom
    // there is no room below 1010, so the tooltip moves above the pointer.
    const Case cases[] = {
        {{100, 100}, 80, 20, {100, 100 + K}},             // below the pointer
        {{1250, 100}, 80, 20, {1280 - 2 - 80, 100 + K}},  // 2 px off the right edge
        {{10, 100}, 1300, 20, {2, 100 + K}},              // never left of 2
        {{100, 1010}, 80, 20, {100, 1024 - 1 - 20 - K}},  // above the pointer at the bottom
    };
    for (const Case& c : cases) {
        Point got = Tooltip::CalcPosition(c.w, c.h, c.p);
        EXPECT_EQ(got.x, c.want.x) << c.p.x << "," << c.p.y;
        EXPECT_EQ(got.y, c.want.y) << c.p.x << "," << c.p.y;
        // The pointer's row must lie outside the tooltip's rows, or the tooltip would cover the
        // spot it explains.
        EXPECT_FALSE(c.p.y >= got.y && c.p.y <= got.y + c.h);
    }
    // A tooltip taller than the screen cannot clear the pointer: the walk
    // ends and the tooltip stays on the screen.
    ZorDesktopWidth = 640;
    ZorDesktopHeight = 400;
    gScreenRect = Rect{0, 0, 640, 400};
    // With the pointer at row 200 of 400 neither side has room for these heights, so the rule of
    // keeping off the pointer has to give way.
    for (int h : {399, 400, 600}) {
        Point got = Tooltip::CalcPosition(200, h, Point{300, 200});
        // The window goes one row above Y, with a border of 1.
        EXPECT_GE(got.y - 1, 0) << h;
        if (h + 2 < 400) EXPECT_LE(got.y - 1 + h + 2, 400) << h;
    }
}

// The scale is a 16.16 fixed point number as XRender uses it, mapping thumbnail pixels back to
// window pixels, so a value above 0x10000 shrinks. 1000 into 250 is 4, or 4 * 65536 = 262144. 400
// into 250 is 1.6, or 104857.6, cut to 104857. A window that fits the box is not enlarged and
// keeps 0x10000.
TEST(ThumbnailNumbers, ScaleBoxAndHash) {
    Lumo l;
    struct Case {
        uint32_t w, h;
        int32_t box;
        int32_t ow, oh;
        int32_t scale;
    };
    const Case cases[] = {
        {100, 50, 250, 100, 50, 0x10000},
        {1000, 500, 250, 250, 125, 262144},
        {500, 1000, 250, 125, 250, 262144},
        {400, 400, 250, 250, 250, 104857},
    };
    for (const Case& c : cases) {
        int32_t out[2] = {};
        l.CalcThumbnailScale(out, c.box, Rect{0, 0, c.w, c.h});
        EXPECT_EQ(out[0], c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(out[1], c.oh) << c.w << "x" << c.h;
        EXPECT_EQ(l.thumbTransform.matrix[0][0], c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(l.thumbTransform.matrix[1][1], c.scale);
        EXPECT_EQ(l.thumbTransform.matrix[2][2], 0x10000);
        EXPECT_EQ(l.thumbTransform.matrix[0][1], 0);
    }
    // The frame metrics are globals shared with other tests, so they are saved here and put back
    // at the end. The checks between are EXPECTs, which do not leave the test early and skip the
    // restoring.
    const int saved[5] = {gFrameTopHeight, gFrameBottomHeight, gFrameLeftWidth, gFrameRightWidth,
                          gTitleBarHeight};
    gFrameTopHeight = 2;
    gFrameBottomHeight = gFrameLeftWidth = gFrameRightWidth = 2;
    gTitleBarHeight = 22;
    l.flags = WF_TITLE | WF_BORDER;
    // The hash packs four sizes into one byte each, the top one highest: 0x18 is 24, the title's
    // 22 plus the frame's 2, and the other three bytes are 2.
    EXPECT_EQ(l.CalcDecoHash(), 0x18020202u);
    // Default metrics (border 1): sides 3 and 5, edges 2 and 3, title 22.
    gFrameTopHeight = 3;
    gFrameBottomHeight = gFrameLeftWidth = gFrameRightWidth = 5;
    l.flags = WF_TITLE | WF_BORDER | WF_BORDER_EDGE;
    // With the edge flag the edges are added: 0x1C is 28 = 22 + 3 + 3 for the top, and the others
    // are 5 + 2 = 7.
    EXPECT_EQ(l.CalcDecoHash(), 0x1C070707u);
    // A sum above 255 is held at 255. Cut to its low byte instead, a tall title could give the
    // same hash as a small one.
    gTitleBarHeight = 300;  // a byte at most 255
    EXPECT_EQ(l.CalcDecoHash() >> 24, 255u);
    // Without flags there is no decoration, so the metrics set above must not count.
    l.flags = 0;
    EXPECT_EQ(l.CalcDecoHash(), 0u);
    gFrameTopHeight = saved[0];
    gFrameBottomHeight = saved[1];
    gFrameLeftWidth = saved[2];
    gFrameRightWidth = saved[3];
    gTitleBarHeight = saved[4];
}

// Adds a title font to the display set up by the base class. The order matters: fonts are created
// after the display is opened and freed before it is closed.
class TitleUnit : public FrameLookUnit {
protected:
    void SetUp() override {
        FrameLookUnit::SetUp();
        std::setlocale(LC_ALL, "C.UTF-8");
        gUtf8Locale = true;
        UseXft = true;
        SetOwnedText(&TitleFont, kFont);
        CreateFonts();
    }
    void TearDown() override {
        FreeFonts();
        std::setlocale(LC_ALL, "C");
        FrameLookUnit::TearDown();
    }
    // The title width that leaves exactly room for text with the window's
    // buttons (control button and three frame buttons).
    uint32_t WidthFor(const std::string& text) {
        // The parts are the measured text with 6 more pixels, the four button widths and 4 pixels
        // besides. If MakeShortTitle changes what it sets aside, this sum must change with it,
        // because the tests rely on it to the pixel.
        return static_cast<uint32_t>(GetTextWidth(FONT_TITLE, text.c_str()) + 6 + gMenuButtonWidth +
                                     gMinimizeButtonWidth + gMaximizeButtonWidth +
                                     gCloseButtonWidth + 4);
    }
};

TEST_F(TitleUnit, ShortTitleWholeAtTheRoomAndShortenedOneByteMore) {
    Lumo l;
    l.flags = WF_TITLE | WF_CTRLBTN | WF_BUTTON1 | WF_BUTTON2 | WF_BUTTON3;
    // The name is malloc memory, so it is made by strdup and released with std::free before it is
    // replaced.
    l.name = strdup("A title of some width");
    // The width fits the title exactly, which must still count as fitting. The next name is one x
    // longer at the same width and must be cut.
    l.titleRect.width = WidthFor(l.name);
    l.MakeShortTitle();
    EXPECT_STREQ(l.shortName, "A title of some width");
    EXPECT_FALSE(l.titleShortened);

    std::free(l.name);
    l.name = strdup("A title of some widthx");
    l.MakeShortTitle();
    EXPECT_LT(std::strlen(l.shortName), std::strlen(l.name));
    EXPECT_TRUE(l.titleShortened);

    // A remote client's title carries the host, and its shortened form is
    // compared with that text.
    std::free(l.name);
    l.name = strdup("Short");
    l.clientMachine = strdup("otherhost");
    l.remote = true;
    l.titleRect.width = 2000;
    l.MakeShortTitle();
    EXPECT_STREQ(l.shortName, "Short @otherhost");
    EXPECT_FALSE(l.titleShortened);
    // One pixel too few for the 16 characters of the text with the host. The name alone has 5, so
    // measuring the cut form against the name could take it for complete.
    l.titleRect.width = WidthFor("Short @otherhost") - 1;
    l.MakeShortTitle();
    EXPECT_TRUE(l.titleShortened) << l.shortName;

    // A huge title is shortened without trouble.
    std::free(l.name);
    // The width from the step before is kept, so 65536 letters must be cut down to what fits
    // there. The extra byte holds the terminator.
    l.name = static_cast<char*>(std::malloc(65537));
    std::memset(l.name, 'W', 65536);
    l.name[65536] = 0;
    l.MakeShortTitle();
    EXPECT_TRUE(l.titleShortened);
    EXPECT_LT(std::strlen(l.shortName), 200u);
}

// A button that counts its clicks.
class CountingButton : public StringButton {
public:
    // The button lies at 10, 10 in its parent and is 60 wide and 20 high. The cases below choose
    // their release points against this size.
    CountingButton(Window parent) : StringButton(parent, Rect{10, 10, 60, 20}, "OK", 0, 1, false) {}
    // The base class acts first, as it would without the counter. Only a call with the value 1
    // counts as a click.
    void OnClick(int value) override {
        StringButton::OnClick(value);
        if (value == 1) ++clicks;
    }
    int clicks = 0;
};

TEST_F(FrameLookUnit, ButtonClicksOnlyForAReleaseInsideInTime) {
    // Runs before the first button is built.
    Button::Initialize();
    Window parent = XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 200, 100, 0, 0, 0);
    CountingButton b(parent);
    // Builds a complete button event without the server, so that position and time can be chosen
    // freely. The root position is 10 more than the local one because the button sits at 10, 10 in
    // a parent at the root's origin.
    auto ev = [&](int type, int x, int y, Time t) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = b.window;
        e.xbutton.root = gRoot;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.x_root = x + 10;
        e.xbutton.y_root = y + 10;
        e.xbutton.time = t;
        e.xbutton.state = Button1Mask;
        e.xbutton.button = Button1;
        return e;
    };
    DoubleClickTime = 400;
    DoubleClickDistance = 4;
    struct Case {
        int x, y;
        Time held;
        int clicks;
    };
    // Held for 50 ms and released inside, the press clicks. Held for 600 ms it is over the limit
    // of 400 set above. At x = 200 and x = -3 the release is outside the 60 pixel wide button, to
    // the right and to the left.
    for (Case c :
         {Case{5, 5, 50, 1}, Case{5, 5, 600, 0}, Case{200, 5, 50, 0}, Case{-3, 5, 50, 0}}) {
        b.clicks = 0;
        XEvent press = ev(ButtonPress, 5, 5, 1000);
        // The qualified call picks Button's own handler and goes past the text button's press
        // loop. OnClick is still virtual, so the click reaches the counter.
        b.Button::OnPress(&press.xbutton);
        EXPECT_EQ(b.pressed, 1);
        XEvent release = ev(ButtonRelease, c.x, c.y, 1000 + c.held);
        b.Button::OnRelease(&release.xbutton);
        EXPECT_EQ(b.clicks, c.clicks) << c.x << " held " << c.held;
        // The release ends the press in each case, whether it clicked or not.
        EXPECT_EQ(b.pressed, 0);
    }
    // The text button's own press loop: a release inside clicks however
    // late; leaving ends the press without a click.
    b.clicks = 0;
    // The pressed state is set by hand, because HandlePressEvent is called directly and no press
    // event comes before it.
    b.pressed = 1;
    XEvent late = ev(ButtonRelease, 5, 5, 99999);
    // True is returned for the release and for the leave below, so it says that the press is over,
    // not that it clicked; clicked and the counter tell the two apart.
    EXPECT_TRUE(b.HandlePressEvent(late));
    EXPECT_EQ(b.clicks, 1);
    EXPECT_TRUE(b.clicked);
    b.clicks = 0;
    b.pressed = 1;
    XEvent leave{};
    leave.xcrossing.type = LeaveNotify;
    leave.xcrossing.window = b.window;
    EXPECT_TRUE(b.HandlePressEvent(leave));
    EXPECT_EQ(b.clicks, 0);
    EXPECT_EQ(b.pressed, 0);
    // Destroying the parent window destroys the button's window with it.
    XDestroyWindow(gDisplay, parent);
}

}  // namespace

// The pixmap and client-side image operations on a private Xvfb, checked
// pixel by pixel, at depths 24 and 16.
#include "harness/picture_fixture.h"
// clang-format off
// clang-format on
#include <algorithm>
#include <cstdlib>

#include "widgets/pixmap_ops.h"

namespace {

using harness::PictureTest;

// Packs the channels without masking, so each value must be at most 255 or it spills into the next
// channel.
unsigned long Rgb(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }

// Columns of a 5 x 3 picture in five colours.
const unsigned long kCols[] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000};

class PixmapOps : public PictureTest {};

TEST_F(PixmapOps, ExpandBothAxesAllModes) {
    // The colour changes along one axis only, so a single pixel of a target line tells which
    // source line it came from.
    Pixmap wide = MakePixmap(5, 3, [](int x, int) { return kCols[x]; });
    Pixmap tall = MakePixmap(3, 5, [](int, int y) { return kCols[y]; });
    struct Case {
        bool vertical;
        // Mode 0 keeps both ends and repeats the middle line: 5 columns to 9 give 2 from each side
        // and column 2 five times. Horizontally, mode 1 repeats the last column and mode 2 moves
        // column 0 to the end and repeats it. Vertically these two modes change places.
        int mode, length;
        std::vector<int> lines;  // source line of each target line
    } cases[] = {
        {false, 0, 9, {0, 1, 2, 2, 2, 2, 2, 3, 4}},
        {false, 0, 3, {0, 3, 4}},
        {false, 1, 8, {0, 1, 2, 3, 4, 4, 4, 4}},
        {false, 2, 8, {1, 2, 3, 4, 0, 0, 0, 0}},
        {false, 1, 2, {0, 1}},
        {false, 2, 2, {3, 4}},
        {true, 0, 9, {0, 1, 2, 2, 2, 2, 2, 3, 4}},
        {true, 1, 7, {1, 2, 3, 4, 0, 0, 0}},  // row 0 goes below and repeats
        {true, 2, 7, {0, 1, 2, 3, 4, 4, 4}},
        {true, 1, 2, {3, 4}},
        {true, 2, 2, {0, 1}},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        Pixmap p = ExpandPixmap(c.vertical ? tall : wide, c.vertical ? 3 : 5, c.vertical ? 5 : 3,
                                c.length, c.vertical, c.mode, gDepth, &w, &h);
        ASSERT_NE(p, 0u);
        EXPECT_EQ(c.vertical ? h : w, c.length);
        for (int i = 0; i < c.length; ++i) {
            // Reads along the middle of the other axis, which is 3 pixels wide, away from its
            // edges.
            unsigned long px = c.vertical ? Pixel(p, 1, i) : Pixel(p, i, 1);
            EXPECT_EQ(px, kCols[c.lines[static_cast<size_t>(i)]])
                << (c.vertical ? "vertical" : "horizontal") << " mode " << c.mode << " to "
                << c.length << " line " << i;
        }
        XFreePixmap(gDisplay, p);
    }
    // Expanding to nothing gives nothing, without a request.
    int w, h;
    // NextRequest is the number of the next request on the connection. If it is unchanged
    // afterwards, the call sent nothing to the server.
    unsigned long before = NextRequest(gDisplay);
    EXPECT_EQ(ExpandPixmap(wide, 5, 3, 0, false, 0, gDepth, &w, &h), 0u);
    EXPECT_EQ(NextRequest(gDisplay), before);
}

TEST_F(PixmapOps, RotateQuarterTurns) {
    // 20 x 10 with a distinct pixel in each corner.
    auto f = [](int x, int y) -> unsigned long {
        if (x == 0 && y == 0) return 0x0000ff;
        if (x == 19 && y == 0) return 0x00ff00;
        if (x == 0 && y == 9) return 0xff0000;
        return 0x808080;
    };
    Pixmap p = MakePixmap(20, 10, f);
    struct {
        // The angles turn anticlockwise. At 90 the source pixel (x, y) lands on (y, 19 - x), so
        // the top-right pixel comes to the top left and (0, 0) goes to (0, 19). At 270 it lands on
        // (9 - y, x).
        int angle, w, h;
        int tlx, tly;  // where the source top-left pixel lands
        unsigned long topLeft;
    } cases[] = {{90, 10, 20, 0, 19, 0x00ff00},
                 {180, 20, 10, 19, 9, 0x808080},
                 {270, 10, 20, 9, 0, 0xff0000},
                 {0, 20, 10, 0, 0, 0x0000ff}};
    for (auto c : cases) {
        int w = 0, h = 0;
        Pixmap r = RotatePixmap(p, 20, 10, c.angle, gDepth, &w, &h);
        ASSERT_NE(r, 0u);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(Pixel(r, 0, 0), c.topLeft) << c.angle;
        EXPECT_EQ(Pixel(r, c.tlx, c.tly), 0x0000ffu) << c.angle;
        XFreePixmap(gDisplay, r);
    }
    int w, h;
    // Angles other than quarter turns give no pixmap.
    EXPECT_EQ(RotatePixmap(p, 20, 10, 45, gDepth, &w, &h), 0u);
}

TEST_F(PixmapOps, StretchAndScale) {
    Pixmap p = MakePixmap(100, 100, [](int x, int) { return x % 2 ? 0xffffffUL : 0UL; });
    int w = 0, h = 0;
    // A target that differs by one pixel is not worth scaling: 101 x 99 comes back as 100 x 100.
    // The result is still a pixmap of its own, which the caller frees while p stays in use.
    Pixmap c = StretchPixmap(gDisplay, p, 100, 100, gDepth, 101, 99, gGC, &w, &h);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    XFreePixmap(gDisplay, c);
    c = StretchPixmap(gDisplay, p, 100, 100, gDepth, 150, 100, gGC, &w, &h);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(w, 150);
    // Target column x shows source column floor(x * 100 / 150).
    for (int x = 0; x < 150; ++x) EXPECT_EQ(Pixel(c, x, 50), (x * 100 / 150) % 2 ? 0xffffffu : 0u);
    XFreePixmap(gDisplay, c);
    // Zero and negative sizes: nothing, and no request at all.
    unsigned long before = NextRequest(gDisplay);
    EXPECT_EQ(StretchPixmapColumns(gDisplay, p, 100, 10, gDepth, 0, gGC), 0u);
    EXPECT_EQ(StretchPixmap(gDisplay, p, 100, 100, gDepth, -3, 10, gGC), 0u);
    EXPECT_EQ(ScalePixmap(p, gDepth, 100, 100, 0, 16, gDepth, 0, 0), 0u);
    EXPECT_EQ(ScalePixmap(p, gDepth, 0, 100, 16, 16, gDepth, 0, 0), 0u);
    EXPECT_EQ(NextRequest(gDisplay), before);

    // A 2 x 2 bitmap to 4 x 4 in two colours.
    Pixmap bits = MakePixmap(
        2, 2, [](int x, int y) { return (x + y) % 2 ? 1UL : 0UL; }, 1);
    // A source of depth 1 is coloured on the way: bits of 1 become the first colour, white, and
    // bits of 0 the second, black.
    Pixmap s = ScalePixmap(bits, 1, 2, 2, 4, 4, gDepth, 0xffffff, 0);
    ASSERT_NE(s, 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(s, x, y), (x / 2 + y / 2) % 2 ? 0xffffffu : 0u) << x << "," << y;
}

TEST_F(PixmapOps, ShadeAndGray) {
    Pixmap p = MakePixmap(4, 4, [](int x, int) { return x < 2 ? Rgb(100, 200, 250) : 0UL; });
    Pixmap up = ShadePixmap(p, 4, 4, gDepth, 0.3);
    ASSERT_NE(up, 0u);
    // Each channel is multiplied by 1.3 and limited to 255: 100 gives 130, while 200 would give
    // 260 and is cut. Without the limit it would spill into the next channel.
    EXPECT_EQ(Pixel(up, 0, 0), Rgb(130, 255, 255));
    EXPECT_EQ(Pixel(up, 3, 3), 0u);
    Pixmap down = ShadePixmap(p, 4, 4, gDepth, -0.5);
    EXPECT_EQ(Pixel(down, 1, 1), Rgb(50, 100, 125));
    // A factor of 1.0 is out of range and gives no pixmap.
    EXPECT_EQ(ShadePixmap(p, 4, 4, gDepth, 1.0), 0u);

    Pixmap bw = MakePixmap(2, 1, [](int x, int) { return x ? 0xffffffUL : 0UL; });
    XImage* img = XGetImage(gDisplay, bw, 0, 0, 2, 1, AllPlanes, ZPixmap);
    GrayXImage(img, 2, 1, 24);
    EXPECT_EQ(XGetPixel(img, 0, 0), 0u);
    // Greying also darkens: white comes out as 122 in each channel. The change is made in the
    // client's image only, so the pixmap is untouched.
    EXPECT_EQ(XGetPixel(img, 1, 0), Rgb(122, 122, 122));
    XDestroyImage(img);
}

TEST_F(PixmapOps, TintSteps) {
    const int W = 400, H = 4;
    Pixmap src = MakePixmap(W, H, [](int, int) { return 0xffffffUL; });
    Pixmap dst = MakePixmap(W, H, [](int, int) { return 0x123456UL; });
    XColor black{};
    // 0 and 0: nothing happens.
    EXPECT_FALSE(TintArea(src, dst, 0, 0, W, H, 0, 0, black));
    EXPECT_EQ(Pixel(dst, 5, 1), 0x123456u);
    // 100 and 100: the plain copy.
    EXPECT_TRUE(TintArea(src, dst, 0, 0, W, H, 100, 100, black));
    EXPECT_EQ(Pixel(dst, 5, 1), 0xffffffu);
    // 0 to 100: the opacity falls from 255 by 6 every 10 columns.
    ASSERT_TRUE(TintArea(src, dst, 0, 0, W, H, 0, 100, black));
    auto expected = [](int a) {
        // The tint is black, so just the white source's share of 255 - a remains. Adding 128 and
        // then t >> 8 before the last shift divides by 255 with rounding: for an opacity of 249, t
        // is 1658 and the channel becomes 6.
        unsigned t = 255u * (255u - a) + 128u;
        unsigned c = (t + (t >> 8)) >> 8;
        return a >= 255 ? 0UL : Rgb(c, c, c);
    };
    std::vector<unsigned long> row = Pixels(dst, W, 1);
    int a = 255;
    for (int x = 0; x < W; ++x) {
        ASSERT_EQ(row[static_cast<size_t>(x)], expected(a)) << "column " << x;
        // The step comes after the column is checked, so columns 0 to 10 have 255 and 11 to 20
        // have 249. With 39 steps in 400 columns the opacity ends at 21.
        if (x >= 1 && x % 10 == 0 && a - 6 >= 0) a -= 6;
    }
    EXPECT_GE(a, 0);
    // Percentages out of range are clamped; d of 1 or 2 divides nothing by 0.
    for (auto [s, e] : {std::pair{-50, 150}, {1, 2}, {99, 100}, {0, 1}}) {
        EXPECT_TRUE(TintArea(src, dst, 0, 0, W, H, s, e, black)) << s << " " << e;
        EXPECT_TRUE(TintArea(src, dst, 0, 0, 3, H, s, e, black)) << s << " " << e;
    }
}

TEST_F(PixmapOps, StippleGC) {
    Pixmap stipple = 0;
    GC gc = CreateStippleGC(gRoot, &stipple);
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(stipple, 0u);
    Pixmap p = MakePixmap(8, 8, [](int, int) { return 0UL; });
    XSetForeground(gDisplay, gc, 0xffffff);
    XFillRectangle(gDisplay, p, gc, 0, 0, 8, 8);
    std::vector<unsigned long> v = Pixels(p, 8, 8);
    // Two bits are set in each of the 8 rows, so a quarter of the 64 pixels is painted.
    EXPECT_EQ(std::count(v.begin(), v.end(), 0xffffffUL), 16);
    EXPECT_EQ(v[0], 0xffffffu);  // 0x11: bits 0 and 4 of row 0
    EXPECT_EQ(v[4], 0xffffffu);
    EXPECT_EQ(v[8 + 2], 0xffffffu);  // 0x44: bits 2 and 6 of row 1
    // The caller owns both the GC and the stipple and has to free each of them.
    XFreeGC(gDisplay, gc);
    XFreePixmap(gDisplay, stipple);
}

class PixmapOps16 : public PictureTest {
protected:
    // Makes the fixture's server start with a 16-bit screen; the test first checks that this depth
    // was really obtained.
    std::string Screen() const override { return "320x240x16"; }
};

TEST_F(PixmapOps16, LayoutsOfFifteenAndSixteenBits) {
    ASSERT_EQ(gDepth, 16);
    unsigned r, g, b;
    ASSERT_TRUE(PixelToRGB8(0xffff, 16, &r, &g, &b));
    // Channels are widened by shifting, with zeros in the low bits: 5 bits of ones give 0xF8 and
    // the 6 green bits give 0xFC, so white does not reach 0xFF.
    EXPECT_EQ(r, 0xF8u);
    EXPECT_EQ(g, 0xFCu);
    EXPECT_EQ(b, 0xF8u);
    EXPECT_EQ(RGB8ToPixel(0xF8, 0xFC, 0xF8, 16), 0xffffu);
    EXPECT_EQ(RGB8ToPixel(0xF8, 0xF8, 0xF8, 15), 0x7fffu);
    // At depth 15 each channel has 5 bits, so 0x7c00 is full red with no green or blue.
    ASSERT_TRUE(PixelToRGB8(0x7c00, 15, &r, &g, &b));
    EXPECT_EQ(r, 0xF8u);
    EXPECT_EQ(g, 0u);
    // Shading is for 24 bits and more only; greying and tinting work here.
    Pixmap p = MakePixmap(3, 2, [](int, int) { return 0xffffUL; });
    EXPECT_EQ(ShadePixmap(p, 3, 2, 16, 0.3), 0u);
    XImage* img = XGetImage(gDisplay, p, 0, 0, 3, 2, AllPlanes, ZPixmap);
    GrayXImage(img, 3, 2, 16);
    // The sum of 748 times 64 is 47872, which divided by 380 gives 125. The division comes last so
    // that little is lost to rounding.
    unsigned grey = (0xF8 + 0xFC + 0xF8) * 64 / 380;
    EXPECT_EQ(XGetPixel(img, 2, 1), RGB8ToPixel(grey, grey, grey, 16));
    XDestroyImage(img);
    XColor red{};
    // XColor channels have 16 bits, so 0xff00 carries the 8-bit value 0xff in its upper byte.
    red.red = 0xff00;
    // Source and target are the same pixmap here. The tint starts at 0 percent of the picture, so
    // the first column is fully red.
    ASSERT_TRUE(TintArea(p, p, 0, 0, 3, 2, 0, 0 + 1, red));
    PixelToRGB8(Pixel(p, 0, 0), 16, &r, &g, &b);
    EXPECT_EQ(r, 0xF8u);
    EXPECT_EQ(g, 0u);
}

}  // namespace

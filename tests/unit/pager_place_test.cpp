// The pager's arithmetic: the page-area size for a requested size and grid,
// the maximised page area, the free pager's place from its configured
// geometry (a negative offset counts from the right or bottom edge), and
// the scaling between the desktop and the page area.
#include <gtest/gtest.h>

// Xlib after the test framework: its macros clash with gtest names.
#include "config/variables.h"
#include "core/geometry.h"
#include "core/screens.h"
#include "shell/pager.h"
#include "shell/pager_geometry.h"

namespace {

TEST(PagerPlace, PageAreaSizeForRequestAndGrid) {
    struct {
        int w, h, columns, rows, dw, dh;
        bool embedded;
        IntPair size;
    } cases[] = {
        // Nothing requested: 102 pixels across, cells in the screen's shape.
        {0, 0, 2, 2, 1600, 1200, false, {102, 76}},
        {0, 0, 2, 2, 1024, 768, false, {102, 76}},
        {0, 0, 3, 1, 1024, 768, false, {102, 25}},
        // A height alone gives the width, and the embedded pager is at
        // least as wide as it is high.
        {0, 40, 1, 2, 1024, 768, true, {40, 40}},
        {0, 40, 1, 2, 1024, 768, false, {26, 40}},
        {200, 150, 2, 2, 1024, 768, false, {200, 150}},
        {200, 0, 4, 1, 1024, 768, false, {200, 37}},
        // Cells never shrink below one pixel: the conversions divide by them.
        {1, 1, 4, 4, 1024, 768, false, {4, 4}},
        {0, 0, 200, 1, 1024, 768, false, {200, 1}},
        // No grid, no area.
        {0, 0, 0, 3, 1024, 768, false, {0, 0}},
        {0, 0, 2, 0, 1024, 768, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " grid " << c.columns << "x"
                                          << c.rows << (c.embedded ? " embedded" : ""));
        const IntPair s = CalcPageAreaSize(c.w, c.h, c.columns, c.rows, c.dw, c.dh, c.embedded);
        EXPECT_EQ(s.first, c.size.first);
        EXPECT_EQ(s.second, c.size.second);
    }
}

TEST(PagerPlace, MaximizedPageAreaFillsTheRoot) {
    const Rect r = CalcMaximizedPageArea(1024, 768, 2, 2, 1024, 768, false);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1018u);
    EXPECT_EQ(r.height, 750u);
    // A wide grid stays in its proportions, centred.
    const Rect w = CalcMaximizedPageArea(1024, 768, 4, 1, 1024, 768, false);
    EXPECT_EQ(w.width, 1018u);
    EXPECT_EQ(w.height, 190u);
    EXPECT_EQ(w.y, (750 - 190) / 2);
    EXPECT_TRUE(IsMaximizedSize(1010, 100, r));
    EXPECT_FALSE(IsMaximizedSize(102, 76, r));
}

TEST(PagerPlace, GeometryOffsetsFromTheirEdges) {
    const Rect screen = gScreenRect;
    const bool useTaskbar = UseTaskbar;
    const bool embedded = EmbeddedPager;
    gScreenRect = {0, 0, 1920, 1080};
    UseTaskbar = false;
    EmbeddedPager = false;
    // The frame is the page area with a 3-pixel border and a title strip.
    struct {
        const char* geometry;
        Rect frame;
    } cases[] = {
        {"200x150+0+0", {0, 0, 206, 169}},
        {"200x150+30+40", {30, 40, 206, 169}},
        {"200x150-0+0", {1714, 0, 206, 169}},
        {"200x150-0-0", {1714, 911, 206, 169}},
        {"200x150+0-0", {0, 911, 206, 169}},
        {"200x150-10-20", {1704, 891, 206, 169}},
        // Size alone: the top left corner.
        {"200x150", {0, 0, 206, 169}},
        // No size: 102 pixels across for the one-page grid.
        {"-0-0", {1812, 1004, 108, 76}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        GeometrySpec g;
        ASSERT_TRUE(ParseGeometry(c.geometry, &g));
        Pager pager(g);
        EXPECT_EQ(pager.frameRect.x, c.frame.x);
        EXPECT_EQ(pager.frameRect.y, c.frame.y);
        EXPECT_EQ(pager.frameRect.width, c.frame.width);
        EXPECT_EQ(pager.frameRect.height, c.frame.height);
    }
    // With a taskbar at the bottom, a negative y counts from the work area.
    GeometrySpec g;
    ASSERT_TRUE(ParseGeometry("100x50-10-10", &g));
    g.x += 1920 - 100;
    g.y += 1080 - 50;
    const Point p = CalcFreePagerPosition(g, Rect{0, 0, 1920, 1040}, 0, 1920, 1080);
    EXPECT_EQ(p.x + 106, 1920 - 10);
    EXPECT_EQ(p.y + 69, 1040 - 10);
    gScreenRect = screen;
    UseTaskbar = useTaskbar;
    EmbeddedPager = embedded;
}

TEST(PagerPlace, DesktopAndPageAreaConvert) {
    // 2 x 2 pages of 1024 x 768 in cells of 51 x 38; a grid whose top-left
    // page is (-1, 0) shifts everything one cell right.
    const PagerScale s{51, 38, 0, 0, 1024, 768};
    const PagerScale shifted{51, 38, -1, 0, 1024, 768};
    struct {
        PagerScale scale;
        Rect desktop;
        Rect pager;
    } cases[] = {
        {s, {0, 0, 1024, 768}, {0, 0, 49, 36}},
        {s, {1024, 768, 400, 300}, {51, 38, 17, 12}},
        {s, {2000, 100, 10, 10}, {99, 4, 1, 1}},  // at least 1 x 1
        {shifted, {0, 0, 1024, 768}, {51, 0, 49, 36}},
        {shifted, {-1024, 0, 1024, 768}, {0, 0, 49, 36}},
    };
    for (const auto& c : cases) {
        const Rect r = DesktopToPagerRect(c.scale, c.desktop);
        EXPECT_EQ(r.x, c.pager.x) << c.desktop.x << "," << c.desktop.y;
        EXPECT_EQ(r.y, c.pager.y) << c.desktop.x << "," << c.desktop.y;
        EXPECT_EQ(r.width, c.pager.width) << c.desktop.x << "," << c.desktop.y;
        EXPECT_EQ(r.height, c.pager.height) << c.desktop.x << "," << c.desktop.y;
    }
    const Point back = PagerToDesktopPoint(s, Point{51, 38});
    EXPECT_EQ(back.x, 1024);
    EXPECT_EQ(back.y, 768);
    const Point backShifted = PagerToDesktopPoint(shifted, Point{51, 0});
    EXPECT_EQ(backShifted.x, 0);
    // A zero cell never divides by zero.
    const Point zero = PagerToDesktopPoint(PagerScale{0, 0, 0, 0, 1024, 768}, Point{5, 5});
    EXPECT_EQ(zero.x, 5 * 1024);
}

}  // namespace

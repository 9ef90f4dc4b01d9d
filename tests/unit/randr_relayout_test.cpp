// Where windows go when the screen changes size, and the screen areas
// beside the primary screen.
#include "core/randr_relayout.h"

#include <gtest/gtest.h>

// Found by the test output for the global Rect.
static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << "x" << r.height << ")";
}

namespace {

// The screen goes from oldW x oldH to newW x newH. The center flag chooses whether the window's
// centre or its top-left corner decides which page it belongs to. The expected frame is given on
// the new page grid, so its second column starts at newW.
struct MoveCase {
    const char* what;
    Rect before;
    uint32_t oldW, oldH, newW, newH;
    bool center;
    Rect after;
};

// Compares position as well as size, so an empty area at the wrong place still fails: {1280, 0, 0,
// 1024} differs from {0, 0, 0, 1024}.
bool Same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(RandrRelayout, WindowsKeepTheirPageAndFitTheNewScreen) {
    // On each axis the old page origin is exchanged for the new one, and the offset inside the
    // page is kept unless the window would stick out. A window 600 wide at 1500 would end at 2100,
    // beyond 1280, so it moves to 1280 - 600 = 680. A width of 1600 cannot fit at all, so the
    // frame is scaled: 1600 x 1280 / 1920 gives 1066 and 100 x 1024 / 1080 gives 94, with
    // fractions dropped.
    const MoveCase cases[] = {
        {"pushed in from the right edge",
         {1500, 100, 600, 400},
         1920,
         1080,
         1280,
         1024,
         true,
         {680, 100, 600, 400}},
        {"larger than the new screen: scaled",
         {100, 100, 1600, 900},
         1920,
         1080,
         1280,
         1024,
         true,
         {66, 94, 1066, 853}},
        {"second page column keeps its column",
         {1920 + 200, 50, 400, 300},
         1920,
         1080,
         1280,
         1024,
         true,
         {1280 + 200, 50, 400, 300}},
        {"second page column pushed in",
         {1920 + 1500, 100, 600, 400},
         1920,
         1080,
         1280,
         1024,
         true,
         {1280 + 680, 100, 600, 400}},
        {"second row",
         {10, 1080 + 900, 300, 200},
         1920,
         1080,
         1280,
         1024,
         true,
         {10, 1024 + 824, 300, 200}},
        {"fits: unchanged", {10, 20, 300, 200}, 1920, 1080, 1280, 1024, true, {10, 20, 300, 200}},
        {"growing screen: unchanged",
         {100, 100, 600, 400},
         1280,
         1024,
         1920,
         1080,
         true,
         {100, 100, 600, 400}},
        {"growing screen: second column moves with the page",
         {1280 + 100, 100, 600, 400},
         1280,
         1024,
         1920,
         1080,
         true,
         {1920 + 100, 100, 600, 400}},
        // Without CenterWindowPos the top-left corner picks the page: a
        // window reaching into the next column still counts on the first.
        {"top-left reference",
         {1800, 100, 600, 400},
         1920,
         1080,
         1280,
         1024,
         false,
         {680, 100, 600, 400}},
        // With the centre it counts on the second page, at offset 0.
        {"centre reference",
         {1800, 100, 600, 400},
         1920,
         1080,
         1280,
         1024,
         true,
         {1280, 100, 600, 400}},
    };
    // A failing row does not stop the loop, so its label is printed to tell the rows apart.
    for (const MoveCase& c : cases) {
        Rect r = RelayoutFrameRect(c.before, c.oldW, c.oldH, c.newW, c.newH, c.center);
        EXPECT_TRUE(Same(r, c.after)) << c.what << ": got " << testing::PrintToString(r)
                                      << ", want " << testing::PrintToString(c.after);
    }
}

TEST(RandrRelayout, ScaledWindowOnlyShrinks) {
    // Wider than the new screen but the screen grew in height: the height
    // is kept, only the width scales.
    Rect r = RelayoutFrameRect({100, 100, 1600, 600}, 1920, 1080, 1280, 1200, true);
    // The position scales on both axes, but a size may not grow: 600 x 1200 / 1080 would be 666,
    // so the height stays at 600.
    EXPECT_EQ(r.x, 66);
    EXPECT_EQ(r.y, 111);  // 100 x 1.1111, truncated
    EXPECT_EQ(r.width, 1066u);
    EXPECT_EQ(r.height, 600u);
}

struct AreaCase {
    const char* what;
    uint32_t W, H, w, h;
    Rect adjacent;
    Rect right, below;
};

TEST(RandrRelayout, ScreenAreasBesideThePrimaryScreen) {
    // An absent area is not all zero: it keeps its place and its other dimension, so a single
    // 1280x1024 screen gives {1280, 0, 0, 1024} on the right. Where the second screen's rectangle
    // is passed in, its own size counts: a 1024x768 screen on the right stays 768 high although
    // the whole area is 1024 high.
    const AreaCase cases[] = {
        {"single screen", 1280, 1024, 1280, 1024, {}, {1280, 0, 0, 1024}, {0, 1024, 1280, 0}},
        {"second screen to the right, same height",
         2560,
         1024,
         1280,
         1024,
         {1280, 0, 1280, 1024},
         {1280, 0, 1280, 1024},
         {0, 1024, 2560, 0}},
        {"second screen to the right, shorter",
         2304,
         1024,
         1280,
         1024,
         {1280, 0, 1024, 768},
         {1280, 0, 1024, 768},
         {0, 1024, 2304, 0}},
        {"second screen below, narrower",
         1280,
         1792,
         1280,
         1024,
         {0, 1024, 1024, 768},
         {1280, 0, 0, 1792},
         {0, 1024, 1024, 768}},
        {"both areas: the one below is only as wide as the primary",
         2560,
         2048,
         1280,
         1024,
         {},
         {1280, 0, 1280, 2048},
         {0, 1024, 1280, 1024}},
    };
    for (const AreaCase& c : cases) {
        ScreenAreas a = ComputeScreenAreas(c.W, c.H, c.w, c.h, c.adjacent);
        EXPECT_TRUE(Same(a.rightOfPrimary, c.right))
            << c.what << ": right " << testing::PrintToString(a.rightOfPrimary);
        EXPECT_TRUE(Same(a.belowPrimary, c.below))
            << c.what << ": below " << testing::PrintToString(a.belowPrimary);
    }
}

}  // namespace

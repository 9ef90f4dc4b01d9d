// The page grid's arithmetic: page numbers and origins, the wrap of a step
// by direction, the corrections of a bad grid, the belt places and the
// on-screen display command.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include "shell/paging.h"

#include "config/variables.h"
#include "core/screens.h"
#include "harness/wm_screen.h"
#include "shell/page_osd.h"

namespace {

// Exercises the page grid on a simulated 1024 x 768 screen, which every test gets from SetUp and
// gives back in TearDown. Most tests build a Paging from a top-left page and a grid size, then
// convert between page numbers, origins and points; a null point makes PageNumberAt use the origin
// member, so tests assign that first. The belt size is a global that SetUp zeroes, so a test that
// needs belts sets it itself. The on-screen display test builds a command without any grid.
class PagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetUpScreen(1024, 768);
        PagingBeltSize = 0;
    }
    void TearDown() override { harness::TearDownScreen(); }
};

struct WrapCase {
    int columns, rows, from, direction, to;
};

// Sideways steps run along the rows, vertical ones down the columns. In a 2 x 2 grid, down from
// page 3 leaves the last column and wraps to page 0, and up from page 1 goes to the bottom of the
// column before it, page 2. With a single row, up and down therefore act like left and right.
TEST_F(PagingTest, StepsWrapInReadingOrder) {
    const WrapCase cases[] = {
        {2, 2, 0, Paging::kLeftward, 3},  {2, 2, 2, Paging::kLeftward, 1},
        {2, 2, 1, Paging::kRightward, 2}, {2, 2, 3, Paging::kDownward, 0},
        {2, 2, 1, Paging::kUpward, 2},    {2, 2, 0, Paging::kRightward, 1},
        {2, 2, 0, Paging::kDownward, 2},  {3, 1, 0, Paging::kLeftward, 2},
        {3, 1, 2, Paging::kRightward, 0}, {3, 1, 0, Paging::kUpward, 2},
        {3, 1, 0, Paging::kDownward, 1},  {1, 3, 2, Paging::kDownward, 0},
    };
    for (const WrapCase& c : cases) {
        Paging p(IntPair{0, 0}, IntPair{c.columns, c.rows});
        p.origin = p.PageOrigin(c.from);
        Point t = p.DirectionTarget(c.direction, nullptr);
        // DirectionTarget returns an origin, not a page number; storing it lets PageNumberAt turn
        // it back into a number.
        p.origin = t;
        EXPECT_EQ(p.PageNumberAt(nullptr), c.to)
            << c.columns << "x" << c.rows << " from " << c.from << " dir " << c.direction;
    }
}

TEST_F(PagingTest, PageOriginsAndNumbers) {
    Paging p(IntPair{0, 0}, IntPair{2, 2});
    // Numbers outside the grid are held at its ends: -1 gives the first page, 4 and 99 the last.
    struct {
        int page;
        Point origin;
    } cases[] = {{-1, {0, 0}},     {0, {0, 0}},      {1, {1024, 0}},
                 {3, {1024, 768}}, {4, {1024, 768}}, {99, {1024, 768}}};
    for (const auto& c : cases) EXPECT_EQ(p.PageOrigin(c.page), c.origin) << c.page;
    // A point is truncated to its page; the origin rounds to the nearest.
    Point inside{1500, 10};
    EXPECT_EQ(p.PageNumberAt(&inside), 1);
    Point below{10, 800};
    EXPECT_EQ(p.PageNumberAt(&below), 2);
    // 600 is past half of 1024, so the origin counts as column 1, where truncation would give 0.
    // Below, 400 stays in column 0 while 500, past half of 768, rounds to row 1, hence page 2.
    p.origin = Point{600, 0};
    EXPECT_EQ(p.PageNumberAt(nullptr), 1);
    p.origin = Point{400, 500};
    EXPECT_EQ(p.PageNumberAt(nullptr), 2);
    // Column 5 is held at 1 and row -3 at 0, which makes page 1; wrapping them would give another
    // page.
    EXPECT_EQ(p.PageNumber(5, -3), 1);
}

// Page 0 is the grid's top-left page, not the one at the desktop's zero point, which is page 1
// here. A point at -1100, left of the whole grid, still counts as page 0.
TEST_F(PagingTest, TopLeftPageShiftsTheGrid) {
    Paging p(IntPair{-1, 0}, IntPair{3, 1});
    EXPECT_EQ(p.FirstOrigin(), (Point{-1024, 0}));
    EXPECT_EQ(p.LastOrigin(), (Point{1024, 0}));
    Point left{-1100, 10};
    EXPECT_EQ(p.PageNumberAt(&left), 0);
    p.origin = p.FirstOrigin();
    EXPECT_EQ(p.PageNumberAt(nullptr), 0);
    p.origin = Point{0, 0};
    EXPECT_EQ(p.PageNumberAt(nullptr), 1);
}

struct BadGrid {
    IntPair topLeft, size;
    int columns, rows;
    IntPair fixedTopLeft;
};

// A zero or negative count in either direction drops the grid to 1 x 1, even if the other count is
// good. The grid must also contain page (0, 0): a top-left of 1, or of -2 with two columns, would
// leave it out and is moved to 0, while (-1, -1) with 2 x 2 still covers it and stays.
TEST_F(PagingTest, BadGridsAreCorrected) {
    const BadGrid cases[] = {
        {{0, 0}, {0, 3}, 1, 1, {0, 0}},  {{0, 0}, {0, 2}, 1, 1, {0, 0}},
        {{0, 0}, {2, 0}, 1, 1, {0, 0}},  {{0, 0}, {-4, -4}, 1, 1, {0, 0}},
        {{1, 0}, {2, 2}, 2, 2, {0, 0}},  {{0, 3}, {2, 2}, 2, 2, {0, 0}},
        {{-2, 0}, {2, 2}, 2, 2, {0, 0}}, {{-1, -1}, {2, 2}, 2, 2, {-1, -1}},
        {{0, 0}, {5, 5}, 5, 5, {0, 0}},
    };
    for (const BadGrid& c : cases) {
        Paging p(c.topLeft, c.size);
        EXPECT_EQ(p.columns, c.columns) << c.size.first << "x" << c.size.second;
        EXPECT_EQ(p.rows, c.rows);
        EXPECT_EQ(p.topLeftPage.first, c.fixedTopLeft.first);
        EXPECT_EQ(p.topLeftPage.second, c.fixedTopLeft.second);
        EXPECT_GE(p.PageCount(), 1);
        // Nothing divides by a missing column.
        Point q{5000, 5000};
        // 5000 lies below even the five-row grid, which ends at 5 x 768 = 3840, so the number has
        // to be limited to the page count.
        EXPECT_GE(p.PageNumberAt(&q), 0);
        EXPECT_LT(p.PageNumberAt(&q), p.PageCount());
    }
    Paging off(IntPair{0, 0}, IntPair{1, 1});
    EXPECT_TRUE(off.IsOff());
    EXPECT_EQ(off.PageOrigin(3), (Point{0, 0}));
}

TEST_F(PagingTest, BeltPlaces) {
    PagingBeltSize = 4;
    Paging p(IntPair{0, 0}, IntPair{1, 1});  // no X: the rectangles only
    PagingBeltSize = 4;
    // Order: bottom, top, left, right, then the corners bottom left, bottom right, top left, top
    // right. The sides stop 4 px short at both ends (1024 - 8 = 1016, 768 - 8 = 760), so no belt
    // overlaps a corner and each point belongs to one belt at most.
    const Rect expected[] = {{4, 764, 1016, 4}, {4, 0, 1016, 4}, {0, 4, 4, 760},
                             {1020, 4, 4, 760}, {0, 764, 4, 4},  {1020, 764, 4, 4},
                             {0, 0, 4, 4},      {1020, 0, 4, 4}};
    for (int i = 0; i < Paging::kBeltCount; ++i) {
        EXPECT_EQ(p.GetBeltRect(i), expected[i]) << i;
        const Point corner{expected[i].x, expected[i].y};
        EXPECT_EQ(p.BeltIndexAt(corner), i);
    }
    // An index past the last belt gives an empty rectangle.
    EXPECT_EQ(p.GetBeltRect(8), Rect{});
    PagingBeltSize = 0;
}

TEST_F(PagingTest, OsdCommand) {
    OsdCommand osd;
    // The page is counted from 0 but shown from 1. The same osd is reused below, so each
    // successful call must replace the earlier arguments, not append to them.
    ASSERT_TRUE(BuildPageOsdCommand("osd_cat --color=darkred --font=-*-x-*", 1, &osd));
    const std::vector<std::string> argv{"osd_cat", "--color=darkred", "--font=-*-x-*",
                                        "--pos=middle", "--align=center"};
    EXPECT_EQ(osd.argv, argv);
    EXPECT_EQ(osd.input, "Desktop 2\n");
    // A placed display keeps its own place; other programs get nothing added.
    ASSERT_TRUE(BuildPageOsdCommand("osd_cat -p top", 0, &osd));
    EXPECT_EQ(osd.argv.size(), 3u);
    // Quotes group words as in a shell, but variables are not expanded: $HOME arrives literally.
    ASSERT_TRUE(BuildPageOsdCommand("my-osd 'two words' $HOME", 3, &osd));
    EXPECT_EQ(osd.argv, (std::vector<std::string>{"my-osd", "two words", "$HOME"}));
    EXPECT_EQ(osd.input, "Desktop 4\n");
    EXPECT_FALSE(BuildPageOsdCommand("", 0, &osd));
    EXPECT_FALSE(BuildPageOsdCommand("   ", 0, &osd));
    EXPECT_FALSE(BuildPageOsdCommand(nullptr, 0, &osd));
}

}  // namespace

// The geometry of interactive moves and resizes: snapping to windows and
// work-area edges with their resistance, and resize steps in whole size
// increments within the size hints and clear of the taskbar.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xutil.h>

#include <climits>
#include <vector>

#include "core/rect.h"
#include "wm/move_resize.h"
#include "wm/resize_increments.h"
#include "wm/snapping.h"

namespace {

// Checks the geometry of window moves and resizes on plain rectangles. SnapRect and
// RoundResizeRect both change the rectangle passed by pointer, so each table loop copies its start
// value first and compares the copy with the expected one. Resize tests fill an XSizeHints, turn
// it into limits with ResizeLimitsFromHints and pass those on together with the drag's anchor and
// pointer. The work area and the neighbour below are shared by the snapping tests, whose expected
// coordinates are worked out from their edges.
const Rect kWorkArea{0, 0, 1000, 1000};
const Rect kNeighbour{100, 100, 200, 200};  // right edge 300, bottom edge 300

// x and y are the expected position after snapping. The size has no expected value of its own
// because snapping should only move a window.
struct SnapCase {
    const char* what;
    Rect start;
    SnapDistances d;
    int x, y;
};

TEST(SnapRect, Table) {
    // In order: the pull range of other windows, the pull range of the work-area edges, and how
    // far a window may be pushed past such an edge and still be held there. A zero switches off
    // that one effect, which the cases with {0, 5, 50} and {5, 5, 0} rely on.
    const SnapDistances all{5, 5, 50};
    // Two cases use {5, 0, 0} because their expected 0 is also a work-area edge: a window at x -3
    // would be brought to 0 by that edge as well, hiding a broken pull to the neighbour. The
    // window 1020 high shows which edge wins: lining its bottom up with 1000 would put its top at
    // -20, yet the top has to end at 0.
    const SnapCase cases[] = {
        {"4 px right of the neighbour's right edge lands on it",
         {304, 150, 100, 100},
         all,
         300,
         150},
        {"6 px right of it stays", {306, 150, 100, 100}, all, 306, 150},
        {"no vertical overlap: no pull", {304, 400, 100, 100}, all, 304, 400},
        {"right side 3 px left of the neighbour's left edge",
         {-3, 150, 100, 100},
         {5, 0, 0},
         0,
         150},
        {"top 3 px below the neighbour's bottom", {150, 303, 100, 100}, all, 150, 300},
        {"bottom 4 px above the neighbour's top, left sides aligned too",
         {103, -4, 100, 100},
         {5, 0, 0},
         100,
         0},
        {"window snapping off", {304, 150, 100, 100}, {0, 5, 50}, 304, 150},
        {"4 px from the work area's left edge", {4, 500, 100, 100}, all, 0, 500},
        {"4 px from its right edge", {896, 500, 100, 100}, all, 900, 500},
        {"4 px from its bottom edge", {500, 896, 100, 100}, all, 500, 900},
        {"49 px past the left edge stays at it", {-49, 500, 100, 100}, all, 0, 500},
        {"50 px past it moves on", {-50, 500, 100, 100}, all, -50, 500},
        {"30 px past the right edge comes back", {930, 500, 100, 100}, all, 900, 500},
        {"49 px above the top stays at it", {500, -49, 100, 100}, all, 500, 0},
        {"taller than the work area, pushed past the bottom: at the top",
         {500, 10, 100, 1020},
         all,
         500,
         0},
        {"resistance off", {-49, 500, 100, 100}, {5, 5, 0}, -49, 500},
        {"coordinates at the ends of the range do not overflow",
         {INT_MAX, INT_MIN, 0xFFFFFFFFu, 0xFFFFFFFFu},
         all,
         INT_MAX,
         INT_MIN},
    };
    for (const SnapCase& c : cases) {
        Rect r = c.start;
        SnapRect(&r, &kNeighbour, 1, kWorkArea, c.d);
        EXPECT_EQ(r.x, c.x) << c.what;
        EXPECT_EQ(r.y, c.y) << c.what;
        EXPECT_EQ(r.width, c.start.width) << c.what;
    }
}

// The y of 150 matters: the window must overlap both obstacles vertically, or neither would pull
// it sideways.
TEST(SnapRect, ObstaclesPullInListOrder) {
    // Two right edges 4 px apart: each pull starts where the last one left
    // the window, so the later obstacle has the last word.
    const Rect two[] = {{100, 100, 200, 200}, {96, 100, 200, 200}};
    // From 301 the edge at 300 pulls by 1 px, and from there the edge at 296 is 4 px away, within
    // the range of 5, so the window ends at 296.
    Rect r{301, 150, 100, 100};
    SnapRect(&r, two, 2, kWorkArea, SnapDistances{5, 0, 0});
    EXPECT_EQ(r.x, 296);
    const Rect reversed[] = {two[1], two[0]};
    // Reset to the same start, because the first call moved r. With the list reversed the edge at
    // 300 comes last, and it is in range whether or not the edge at 296, exactly 5 px away, has
    // pulled first.
    r = Rect{301, 150, 100, 100};
    SnapRect(&r, reversed, 2, kWorkArea, SnapDistances{5, 0, 0});
    EXPECT_EQ(r.x, 300);
}

// Gives both axes the same values, so minW, maxW and base also bound the height. The flags member
// stays 0: the cases expect the fields to count without their flag bits. The default maximum,
// 32767, is also the ceiling that the clamping test expects.
XSizeHints Hints(int inc, int minW = 0, int maxW = 32767, int base = 0) {
    XSizeHints h{};
    h.width_inc = h.height_inc = inc;
    h.min_width = h.min_height = minW;
    h.max_width = h.max_height = maxW;
    h.base_width = h.base_height = base;
    return h;
}

// The anchor lies on the side that stays put and the pointer is where the drag has got to; their
// distance along a dragged axis is the requested frame size, decoration included.
struct StepCase {
    const char* what;
    int dirs;
    XSizeHints hints;
    Rect frame;
    Point anchor, pointer;
    Rect expected;
};

TEST(RoundResizeRect, Table) {
    // What the frame adds to the client in width and height. Hints apply to the client, so it is
    // taken off before rounding and added back afterwards.
    const Point deco{10, 30};
    const Rect f{0, 0, 108, 128};  // client 98 x 98 = 14 increments of 7
    // Sizes round to the nearest increment: a frame 119 wide has a client of 109, nearest to 16 x
    // 7 = 112, so the frame becomes 122; at 118 the client's 108 goes down to 105 and the frame to
    // 115. For left and top drags the origin follows from the kept edge: 108 - 122 = -14. Limits
    // also reach an axis that is not dragged, so a maximum of 50 makes the frame 60 x 80 in a drag
    // of one side.
    const StepCase cases[] = {
        {"right: 11 px wider grows by 14",
         kResizeRight,
         Hints(7),
         f,
         {0, 0},
         {119, 0},
         {0, 0, 122, 128}},
        {"right: 10 px wider grows by 7",
         kResizeRight,
         Hints(7),
         f,
         {0, 0},
         {118, 0},
         {0, 0, 115, 128}},
        {"bottom: 11 px lower grows by 14",
         kResizeBottom,
         Hints(7),
         f,
         {0, 0},
         {0, 139},
         {0, 0, 108, 142}},
        {"left: the right edge stays",
         kResizeLeft,
         Hints(7),
         f,
         {108, 0},
         {-11, 0},
         {-14, 0, 122, 128}},
        {"top: the bottom edge stays",
         kResizeTop,
         Hints(7),
         f,
         {0, 128},
         {0, -10},
         {0, -7, 108, 135}},
        {"corner: both sides",
         kResizeBottom | kResizeRight,
         Hints(1),
         f,
         {0, 0},
         {200, 300},
         {0, 0, 200, 300}},
        {"no hints: never below 1 x 1 of client, even past the anchor",
         kResizeRight | kResizeBottom,
         Hints(1),
         f,
         {0, 0},
         {-50, -50},
         {0, 0, 11, 31}},
        {"left past the anchor: the minimum, the right edge kept",
         kResizeLeft,
         Hints(1, 30),
         f,
         {108, 0},
         {300, 0},
         {68, 0, 40, 128}},
        {"a base size above the minimum holds past the anchor",
         kResizeRight,
         Hints(1, 5, 32767, 20),
         f,
         {0, 0},
         {-40, 0},
         {0, 0, 30, 128}},
        {"never above the maximum",
         kResizeRight | kResizeBottom,
         Hints(1, 0, 50),
         f,
         {0, 0},
         {900, 900},
         {0, 0, 60, 80}},
        {"top beyond the maximum keeps the bottom (both axes capped)",
         kResizeTop,
         Hints(1, 0, 50),
         f,
         {0, 128},
         {0, -900},
         {0, 48, 60, 80}},
        {"minimum above the maximum: the maximum",
         kResizeRight,
         Hints(1, 80, 50),
         f,
         {0, 0},
         {5, 0},
         {0, 0, 60, 80}},
        {"increments 0 and below count as 1",
         kResizeRight,
         Hints(-4),
         f,
         {0, 0},
         {150, 0},
         {0, 0, 150, 128}},
    };
    for (const StepCase& c : cases) {
        Rect r = c.frame;
        // The null last argument leaves out the taskbar, so these results depend on the hints and
        // the pointer alone.
        RoundResizeRect(&r, c.dirs, c.anchor, c.pointer, deco, ResizeLimitsFromHints(c.hints),
                        nullptr);
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_EQ(r.height, c.expected.height) << c.what;
    }
}

// Hints are set by client programs and can hold any int. Increments below 1 become 1, a negative
// base becomes 0, and a maximum of -1 opens up to the full 32767 instead of shrinking the window.
// The minimum of 99999 must not end above the maximum.
TEST(RoundResizeRect, HostileHintsAreClamped) {
    XSizeHints h{};
    h.width_inc = INT_MIN;
    h.height_inc = 0;
    h.base_width = INT_MAX;
    h.base_height = -7;
    h.min_width = 99999;
    h.max_width = -1;
    h.max_height = INT_MAX;
    const ResizeLimits l = ResizeLimitsFromHints(h);
    EXPECT_EQ(l.incWidth, 1);
    EXPECT_EQ(l.incHeight, 1);
    EXPECT_EQ(l.baseWidth, 32767);
    EXPECT_EQ(l.baseHeight, 0);
    EXPECT_EQ(l.maxWidth, 32767);
    EXPECT_EQ(l.maxHeight, 32767);
    EXPECT_LE(l.minWidth, l.maxWidth);
    // A pointer at the far end of the range: no overflow, sizes stay in X's range.
    Rect r{0, 0, 100, 100};
    // The two axes test opposite extremes: x asks for a huge width, while y lies far above the
    // anchor and asks for a negative height. The checks are bounds, not exact sizes.
    RoundResizeRect(&r, kResizeRight | kResizeBottom, Point{0, 0}, Point{INT_MAX, INT_MIN},
                    Point{10, 30}, l, nullptr);
    EXPECT_LE(r.width, 65534u);
    EXPECT_GE(r.height, 1u);
}

TEST(RoundResizeRect, TaskbarCutsTheDraggedEdgeInWholeIncrements) {
    TaskbarClearance tb;
    tb.active = true;
    tb.position = 0;  // bottom
    tb.taskbar = Rect{0, 950, 1000, 50};
    tb.workArea = Rect{0, 0, 1000, 950};
    const Point deco{10, 30};
    Rect r{0, 0, 108, 128};
    // The pointer asks for a height of 1000, but the work area ends at 950. That leaves 950 - 30 =
    // 920 for the client, and 131 x 7 = 917 is the largest whole step that fits, so the frame
    // stops 3 px short of the bar.
    RoundResizeRect(&r, kResizeBottom, Point{0, 0}, Point{0, 1000}, deco,
                    ResizeLimitsFromHints(Hints(7)), &tb);
    EXPECT_EQ(r.height, 30u + 917u);  // 920 cut to 131 increments of 7

    // The cut never goes below the minimum.
    Rect low{0, 940, 108, 128};
    // Only 10 px remain between the window's top at 940 and the bar, less than the decoration
    // alone. The minimum of 50 plus 30 wins, although the frame then reaches down to 1020, over
    // the bar.
    RoundResizeRect(&low, kResizeBottom, Point{0, 940}, Point{0, 1100}, deco,
                    ResizeLimitsFromHints(Hints(1, 50)), &tb);
    EXPECT_EQ(low.height, 80u);

    // A taskbar on the right stops a right drag.
    tb.position = 3;
    tb.taskbar = Rect{950, 0, 50, 1000};
    tb.workArea = Rect{0, 0, 950, 1000};
    Rect wide{0, 0, 108, 128};
    RoundResizeRect(&wide, kResizeRight, Point{0, 0}, Point{990, 0}, deco,
                    ResizeLimitsFromHints(Hints(1)), &tb);
    EXPECT_EQ(wide.width, 950u);
}

// Directions are bit masks. 5, 6, 9 and 10 each join one of the bits 1 and 2 with one of 4 and 8
// and give a corner. Masks that name no side or corner, such as 0, 3 (both bits of one pair), 15
// and -1, fall back to the fleur.
TEST(ResizeDirectionCursor, EachSideAndCorner) {
    // 1 sb_h_double_arrow, 2 sb_v_double_arrow, 3..6 the corners, 8 fleur.
    const int table[][2] = {{kResizeLeft, 1}, {kResizeRight, 1},
                            {kResizeTop, 2},  {kResizeBottom, 2},
                            {5, 3},           {9, 4},
                            {6, 5},           {10, 6},
                            {0, 8},           {3, 8},
                            {15, 8},          {-1, 8}};
    for (const auto& row : table) EXPECT_EQ(ResizeDirectionCursor(row[0]), row[1]) << row[0];
}

}  // namespace

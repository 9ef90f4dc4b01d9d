// The taskbar's geometry rules: the button icon size, the thickness of a
// bar of several rows, the edge rectangles and work areas, the task-button
// grid, the room left for a title, the run-time thickness clamp and the
// font step that a thickness change gives the taskbar fonts.
#include <gtest/gtest.h>

#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "harness/wm_screen.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "shell/taskbar_height.h"
#include "shell/taskbar_rebuild.h"
#include "shell/taskbar_sizes.h"

namespace {

// InitTaskbarButtonSizes derives the icon size from TaskbarButtonHeight by steps: 16 up to height
// 25, 22 up to 35, 32 up to 50, 48 up to 65 and 64 from 66 on. The cases sit on both sides of each
// step, so a boundary moved by one pixel fails here.
TEST(TaskbarGeometry, ButtonIconSizeFollowsTheButtonHeight) {
    const int saved = TaskbarButtonHeight;
    const struct {
        int height, icon;
    } cases[] = {{16, 16}, {25, 16}, {26, 22}, {35, 22}, {36, 32}, {45, 32},
                 {50, 32}, {51, 48}, {65, 48}, {66, 64}, {200, 64}};
    for (const auto& c : cases) {
        TaskbarButtonHeight = c.height;
        InitTaskbarButtonSizes();
        EXPECT_EQ(gTaskButtonIconSize, c.icon) << c.height;
        EXPECT_EQ(gTaskButtonHeight, c.height);
    }
    TaskbarButtonHeight = saved;
    // Restoring the setting is not enough: the derived globals would still hold the sizes for
    // height 200 and reach later tests.
    InitTaskbarButtonSizes();
}

// The first row has its own thickness and further rows add theirs while the sum stays within half
// the screen. Twenty rows on 768 stop at seven: 51 + 6 * 48 = 339, since an eighth gives 387 >
// 384. The first row is kept even beyond half, then capped at the screen size.
TEST(TaskbarGeometry, ThicknessKeepsWholeRowsWithinHalfTheScreen) {
    const struct {
        int first, row, rows, screen, want;
    } cases[] = {
        {54, 51, 3, 300, 105},  // 156 > 150: two rows
        {51, 48, 1, 768, 51},   {51, 48, 3, 768, 147},
        {51, 48, 20, 768, 339}, {51, 48, 0, 768, 51},  // no rows count as one
        {51, 48, 1, 40, 40},                           // never beyond the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskbarThickness(c.first, c.row, c.rows, c.screen), c.want)
            << c.first << "+" << c.rows << "x" << c.row << " on " << c.screen;
}

// Positions index both tables: 0 bottom, 1 top, 2 left, 3 right. Bottom and top bars take the
// first thickness (51), left and right the second (55), and each work area is the screen minus its
// bar, as in 768 - 51 = 717.
TEST(TaskbarGeometry, EdgeRectanglesAndTheWorkAreaTheyLeave) {
    Rect r[4];
    TaskbarEdgeRects(1024, 768, 51, 55, r);
    const Rect want[4] = {{0, 717, 1024, 51}, {0, 0, 1024, 51}, {0, 0, 55, 768}, {969, 0, 55, 768}};
    const Rect area[4] = {
        {0, 0, 1024, 717}, {0, 51, 1024, 717}, {55, 0, 969, 768}, {0, 0, 969, 768}};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(r[p].x, want[p].x) << p;
        EXPECT_EQ(r[p].y, want[p].y) << p;
        EXPECT_EQ(r[p].width, want[p].width) << p;
        EXPECT_EQ(r[p].height, want[p].height) << p;
        const int t = p < 2 ? 51 : 55;
        Rect a = TaskbarWorkArea(p, 1024, 768, t);
        EXPECT_EQ(a.x, area[p].x) << p;
        EXPECT_EQ(a.y, area[p].y) << p;
        EXPECT_EQ(a.width, area[p].width) << p;
        EXPECT_EQ(a.height, area[p].height) << p;
        // The hidden bar keeps a 2-pixel strip.
        Rect hidden = TaskbarWorkArea(p, 1024, 768, 2);
        // A bar shortens one dimension and leaves the other, so the sum checks all four edges with
        // one formula: 1024 + 766 or 1022 + 768.
        EXPECT_EQ(hidden.width + hidden.height, 1024u + 768u - 2u) << p;
    }
    // A position that names no edge gives an empty area, not the whole screen.
    Rect none = TaskbarWorkArea(7, 1024, 768, 51);
    EXPECT_EQ(none.width, 0u);
    EXPECT_EQ(none.height, 0u);
}

// Each button's share of the line includes a 3-pixel gap. With 1000 windows the share stops at 4
// pixels, so a line of 994 holds 248 buttons of width 1, fewer than there are windows.
TEST(TaskbarGeometry, TaskButtonGrid) {
    const struct {
        bool horizontal;
        int thickness, length, n;
        int rows, perLine, columns, width;
    } cases[] = {
        {true, 51, 800, 5, 1, 5, 0, 157},         // min(160, 157); 800 / 160
        {true, 51, 800, 20, 1, 20, 0, 37},        // 800 / 20 - 3
        {true, 147, 800, 20, 3, 7, 0, 111},       // 3 rows of 7: 800 / 7 - 3
        {false, 150, 300, 9, 6, 0, 2, 69},        // (150 - 5) / 2 - 3
        {true, 51, 994, 1000, 1, 994 / 4, 0, 1},  // many windows: 1-pixel buttons
    };
    for (const auto& c : cases) {
        TaskGrid g = ComputeTaskGrid(c.horizontal, c.thickness, c.length, 160, 45, c.n);
        EXPECT_EQ(g.rows, c.rows) << c.n;
        // perLine belongs to horizontal bars and columns to vertical ones; the 0 in the other
        // column of the table is a filler and is not compared.
        if (c.horizontal) {
            EXPECT_EQ(g.perLine, c.perLine) << c.n;
        } else {
            EXPECT_EQ(g.columns, c.columns) << c.n;
        }
        EXPECT_EQ(g.width, c.width) << c.n;
    }
}

// The room is the button width less the icon and 10 pixels: 160 - 32 - 10 = 118. It can go
// negative, as 20 - 16 - 10 = -6, so a caller has to test for less than 1.
TEST(TaskbarGeometry, TitleRoomAfterTheIcon) {
    EXPECT_EQ(TaskButtonTitleWidth(160, 32), 118);
    EXPECT_EQ(TaskButtonTitleWidth(160, 0), 134);  // no icon counts 16
    EXPECT_LT(TaskButtonTitleWidth(20, 16), 1);    // no title at all
}

// SetHeight changes the height of a bottom bar and the width of a left one, held between 1 and the
// screen's size in that direction. The bottom bar must also move its y so that it still ends at
// the screen edge: 768 - 1 = 767.
TEST(TaskbarGeometry, RunTimeThicknessStaysOnTheScreen) {
    harness::SetUpScreen(1024, 768);
    const int savedPosition = TaskbarPosition;
    for (int p : {0, 2}) {
        TaskbarPosition = p;
        // A new bar for each position, destroyed at the end of the pass and so before
        // TearDownScreen.
        Taskbar bar;
        bar.SetHeight(0);
        const Rect& r = bar.CurrentRect();
        EXPECT_EQ(p == 0 ? r.height : r.width, 1u) << p;
        if (p == 0) {
            EXPECT_EQ(r.y, 767);
        }
        bar.SetHeight(-5000);
        EXPECT_EQ(p == 0 ? bar.CurrentRect().height : bar.CurrentRect().width, 1u);
        bar.SetHeight(100000);
        EXPECT_EQ(p == 0 ? bar.CurrentRect().height : bar.CurrentRect().width,
                  p == 0 ? 768u : 1024u);
        if (p == 0) {
            EXPECT_EQ(bar.CurrentRect().y, 0);
        }
        bar.SetHeight(20);  // outside 21..280: only the thickness changes
        EXPECT_EQ(p == 0 ? bar.CurrentRect().height : bar.CurrentRect().width, 20u);
    }
    TaskbarPosition = savedPosition;
    harness::TearDownScreen();
}

// ApplyTaskbarHeight accepts 21 to 280 inclusive and ignores other values instead of clamping
// them. The button is 4 pixels lower than the bar, and the tray icon fits the button icon steps:
// bar 64, button 60, icon 48.
TEST(TaskbarHeight, AThicknessWithinRangeSetsTheSizesOutsideItNone) {
    const int height = TaskbarHeight, button = TaskbarButtonHeight, tray = TrayIconSize;
    const int rows = TaskbarRows, base = gBaseTaskbarHeight, baseButton = gBaseTaskbarButtonHeight;
    const bool changed = gTaskbarHeightChanged;
    // Rows start at 0 so that the 1 expected below must come from ApplyTaskbarHeight.
    TaskbarHeight = 51, TaskbarButtonHeight = 45, TrayIconSize = 22, TaskbarRows = 0;
    gTaskbarHeightChanged = false;
    for (int h : {20, 281, -7}) ApplyTaskbarHeight(h);
    EXPECT_EQ(TaskbarHeight, 51);
    EXPECT_FALSE(gTaskbarHeightChanged);
    const struct { int h, tray; } cases[] = {{21, 16}, {64, 48}, {280, 64}};
    for (const auto& c : cases) {
        ApplyTaskbarHeight(c.h);
        EXPECT_EQ(TaskbarHeight, c.h);
        EXPECT_EQ(TaskbarButtonHeight, c.h - 4);
        EXPECT_EQ(gBaseTaskbarHeight, c.h);
        EXPECT_EQ(gBaseTaskbarButtonHeight, c.h - 4);
        EXPECT_EQ(TrayIconSize, c.tray) << c.h;
        EXPECT_EQ(TaskbarRows, 1);
        EXPECT_TRUE(gTaskbarHeightChanged);
    }
    // The globals are put back one by one; ApplyTaskbarHeight would derive the button, tray and
    // base sizes anew and set the changed flag.
    TaskbarHeight = height, TaskbarButtonHeight = button, TrayIconSize = tray, TaskbarRows = rows;
    gTaskbarHeightChanged = changed;
    gBaseTaskbarHeight = base, gBaseTaskbarButtonHeight = baseButton;
}

}  // namespace

namespace {

// Neighbouring icon sizes differ by one font step, with the sign giving the direction. From 16 to
// 64 there are four sizes to climb, yet the step is 3.
TEST(TaskbarHeight, FontStepFollowsTheIconSize) {
    const struct {
        int from, to, step;
    } cases[] = {{16, 22, 1}, {22, 16, -1}, {22, 32, 1},  {16, 64, 3},
                 {32, 32, 0}, {48, 32, -1}, {64, 16, -3}, {32, 48, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TaskbarFontStep(c.from, c.to), c.step) << c.from << "->" << c.to;
}

// The number after the hyphen is stepped and whatever follows the colon is kept. A name without a
// usable size gives an empty string, and a size that would drop below 1 stays at 1.
TEST(TaskbarHeight, SteppedFontNamesAndTheJoinedSetting) {
    EXPECT_EQ(StepTaskbarFontName("Sans-10", 1), "Sans-11");
    EXPECT_EQ(StepTaskbarFontName("Sans-10:bold", 1), "Sans-11:bold");
    EXPECT_EQ(StepTaskbarFontName("DejaVu Sans-12:weight=bold", -2), "DejaVu Sans-10:weight=bold");
    EXPECT_EQ(StepTaskbarFontName("Sans", 1), "");
    EXPECT_EQ(StepTaskbarFontName("Sans-0", 1), "");
    EXPECT_EQ(StepTaskbarFontName("", 1), "");
    EXPECT_EQ(StepTaskbarFontName(nullptr, 1), "");
    EXPECT_EQ(StepTaskbarFontName("Sans-2", -3), "Sans-1");  // no wrapped size
    EXPECT_EQ(JoinTaskbarFonts("Sans-10", "Sans-10:bold", "Mono-9", true, 1),
              "Sans-11\tSans-11:bold\tMono-10\t");
    // Each field ends in a tab even when empty, so the fields keep their places: bold is switched
    // off, and "Sans" has no size to step.
    EXPECT_EQ(JoinTaskbarFonts("Sans-10", "Sans-10:bold", "Sans", false, 1), "Sans-11\t\t\t");
}

}  // namespace

namespace {

// The two diagonals split the screen into triangles, numbered like the taskbar positions. At y 100
// the falling one is at 1023 * 100 / 767 = 133, so x 126 is left and 140 is top. Dividing 767 by
// 1023 first would give 0 in integers.
TEST(TaskbarGeometry, ScreenTrianglesGiveTheEdgeUnderThePoint) {
    // 1024x768: W' 1023, H' 767; the slopes are multiplied first.
    const struct {
        int x, y, edge;
    } cases[] = {{512, 760, 0},
                 {512, 5, 1},
                 {5, 384, 2},
                 {1020, 384, 3},
                 // At y 100 the diagonals cross x 133 and 890.
                 {140, 100, 1},
                 {126, 100, 2},
                 {883, 100, 1},
                 {897, 100, 3},
                 // Corners, the middle and the bottom row count as bottom.
                 {0, 0, 0},
                 {1023, 767, 0},
                 {512, 384, 0},
                 {0, 767, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenTriangle(c.x, c.y, 1024, 768), c.edge) << c.x << "," << c.y;
    // On a 1x1 screen W' and H' are both 0, so the slopes have no meaning; the answer is still
    // bottom.
    EXPECT_EQ(ScreenTriangle(5, 5, 1, 1), 0);
}

}  // namespace

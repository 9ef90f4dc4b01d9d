// Cascade positions and the grid of the matrix tiling.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/arrange_geometry.h"

#include <vector>

#include "wm/own_page.h"

namespace {

TEST(ArrangeGeometry, CascadeWalksDiagonalsWithinTheUpperLeftQuarter) {
    const Rect wa{0, 0, 1000, 700};
    CascadeCursor c;
    StartCascade(&c, wa);
    std::vector<Point> seen;
    for (int i = 0; i < 60; ++i) {
        seen.push_back(c.pos);
        NextCascadePosition(&c, 22, wa);
    }
    EXPECT_EQ(seen[0], (Point{0, 0}));
    EXPECT_EQ(seen[1], (Point{22, 22}));
    // 15 steps of 22 stay within 350; the 17th window starts a new diagonal.
    EXPECT_EQ(seen[15], (Point{330, 330}));
    EXPECT_EQ(seen[16], (Point{22, 0}));
    EXPECT_EQ(seen[17], (Point{44, 22}));
    EXPECT_EQ(seen[32], (Point{44, 0}));
    for (const Point& p : seen) {
        EXPECT_LE(p.x, 500);
        EXPECT_LE(p.y, 350);
    }
}

TEST(ArrangeGeometry, CascadeStartsAgainWhenADiagonalWouldPassTheMiddle) {
    // A narrow area: the diagonal starts soon pass the middle at 100.
    const Rect wa{50, 30, 200, 1000};
    CascadeCursor c;
    StartCascade(&c, wa);
    EXPECT_EQ(c.pos, (Point{50, 30}));
    std::vector<Point> starts;
    for (int i = 0; i < 200; ++i) {
        NextCascadePosition(&c, 40, wa);
        if (c.pos.y == 30) starts.push_back(c.pos);
    }
    ASSERT_GE(starts.size(), 4u);
    // Diagonals start at 90 and 130; the next start, 170, is past the
    // middle at 150, so the walk begins at the corner again.
    EXPECT_EQ(starts[0], (Point{90, 30}));
    EXPECT_EQ(starts[1], (Point{130, 30}));
    EXPECT_EQ(starts[2], (Point{50, 30}));
    EXPECT_EQ(starts[3], (Point{90, 30}));
}

TEST(ArrangeGeometry, MatrixGrid) {
    struct Case {
        int n, cols, rows;
    } cases[] = {{1, 1, 1},  {2, 2, 1},  {3, 3, 1},  {4, 2, 2},  {5, 3, 2},  {6, 3, 2},
                 {7, 4, 2},  {8, 4, 2},  {9, 3, 3},  {10, 4, 3}, {11, 4, 3}, {12, 4, 3},
                 {13, 5, 3}, {16, 4, 4}, {17, 5, 4}, {25, 5, 5}, {0, 0, 0}};
    for (const Case& c : cases) {
        int rows = -1, cols = -1;
        MatrixGridSize(c.n, &rows, &cols);
        EXPECT_EQ(cols, c.cols) << c.n;
        EXPECT_EQ(rows, c.rows) << c.n;
        EXPECT_GE(rows * cols, c.n);
    }
}

TEST(ArrangeGeometry, PageOfACoordinateUsesFloorDivision) {
    struct Case {
        int32_t coordinate, expected;
    } cases[] = {{0, 0},      {1919, 0},      {1920, 1920},   {3841, 3840},
                 {-1, -1920}, {-1920, -1920}, {-1921, -3840}, {-3840, -3840}};
    for (const Case& c : cases)
        EXPECT_EQ(PageOriginOf(c.coordinate, 1920), c.expected) << c.coordinate;
    EXPECT_EQ(PageOriginOf(100, 0), 0);
}

}  // namespace

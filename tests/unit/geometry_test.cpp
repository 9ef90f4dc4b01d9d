// Rectangle tests, the double click, geometry strings, the page of a
// rectangle, the window constraint and the gravity rules of ConfigureRequest.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include "core/geometry.h"

#include <climits>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/screens.h"
#include "harness/wm_screen.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "wm/configure_request.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"
#include "wm/placement.h"

namespace {

class GeometryTest : public ::testing::Test {
protected:
    // Borders, title and gap start at 0, so ConstrainWindowRect has no decoration tolerance and
    // the plain tests reckon with the 1024 x 768 area alone. Settings that a test changes, such as
    // UsePager or FitWindowsToScreen, are set afresh here for the next one.
    void SetUp() override {
        harness::SetUpScreen(1024, 768);
        CenterWindowPos = true;
        UsePager = true;
        FitWindowsToScreen = true;
        DoubleClickTime = 400;
        DoubleClickDistance = 5;
        gFrameTopHeight = gFrameBottomHeight = gFrameLeftWidth = gFrameRightWidth = 0;
        gTitleBarHeight = 0;
        gTitleGap = 0;
        gPager = new Pager;
        gPaging = new Paging(IntPair{0, 0}, IntPair{1, 1});
    }
    // Deleting null does nothing, so a test may delete gPaging itself if it then sets it to null.
    // gTitleGap goes back to 3, not to the 0 of SetUp.
    void TearDown() override {
        harness::TearDownScreen();
        delete gPager;
        gPager = nullptr;
        delete gPaging;
        gPaging = nullptr;
        gTitleGap = 3;
    }
};

// Right and bottom edges are excluded: x runs from 10 to 109, as 10 + 100 = 110 is already
// outside. A rectangle contains itself, but one that is 101 wide ends at 111 and no longer fits.
TEST_F(GeometryTest, RectanglesAreHalfOpen) {
    Rect r{10, 20, 100, 50};
    EXPECT_TRUE(PointInRect(Point{10, 20}, r));
    EXPECT_FALSE(PointInRect(Point{110, 20}, r));
    EXPECT_FALSE(PointInRect(Point{10, 70}, r));
    EXPECT_TRUE(PointInRect(Point{109, 69}, r));
    // Sharing an edge is no overlap; one pixel in common is.
    EXPECT_FALSE(RectsOverlap(r, Rect{110, 20, 10, 10}));
    EXPECT_FALSE(RectsOverlap(r, Rect{10, 70, 10, 10}));
    EXPECT_TRUE(RectsOverlap(r, Rect{109, 69, 10, 10}));
    EXPECT_TRUE(RectInRect(Rect{10, 20, 100, 50}, r));
    EXPECT_FALSE(RectInRect(Rect{10, 20, 101, 50}, r));
    // Negative positions compare as signed values.
    EXPECT_TRUE(RectsOverlap(Rect{-50, -50, 60, 60}, Rect{0, 0, 10, 10}));
}

// The last argument picks the axis: true compares x with the left and right edges, false compares
// y with top and bottom. 95 is 5 before the left edge and gives -1, 155 is 5 past the right edge
// at 150 and gives +1, and 300 is near neither.
TEST_F(GeometryTest, RectSideNearPoint) {
    Rect r{100, 0, 50, 50};
    EXPECT_EQ(GetRectSideNearPoint(Point{95, 10}, r, 10, 10, true), -1);
    EXPECT_EQ(GetRectSideNearPoint(Point{155, 10}, r, 10, 10, true), +1);
    EXPECT_EQ(GetRectSideNearPoint(Point{300, 10}, r, 10, 10, true), 0);
    EXPECT_EQ(GetRectSideNearPoint(Point{120, -5}, r, 10, 10, false), -1);
}

// The gap is an unsigned 32-bit difference. From 0xFFFFFF00 to 0x80 it is 0x180 = 384 ms, within
// the 400; from 1400 back to 1000 it is about 4.29 billion and fails. A gap of exactly 400 passes
// both the normal and the slow test.
TEST_F(GeometryTest, DoubleClick) {
    const Point p{100, 100};
    EXPECT_TRUE(IsDoubleClick(1000, 1400, p, p, false));
    EXPECT_FALSE(IsDoubleClick(1000, 1401, p, p, false));
    // The slow test takes 400 to 2000 ms.
    EXPECT_FALSE(IsDoubleClick(1000, 1399, p, p, true));
    EXPECT_TRUE(IsDoubleClick(1000, 1400, p, p, true));
    EXPECT_TRUE(IsDoubleClick(1000, 3000, p, p, true));
    EXPECT_FALSE(IsDoubleClick(1000, 3001, p, p, true));
    // Server time wraps around.
    EXPECT_TRUE(IsDoubleClick(0xFFFFFF00u, 0x80u, p, p, false));
    // A second press earlier than the first is a huge gap, not a negative one.
    EXPECT_FALSE(IsDoubleClick(1400, 1000, p, p, false));
    // The square is [p - D, p + D).
    EXPECT_TRUE(IsDoubleClick(1000, 1100, p, Point{104, 104}, false));
    EXPECT_TRUE(IsDoubleClick(1000, 1100, p, Point{95, 95}, false));
    EXPECT_FALSE(IsDoubleClick(1000, 1100, p, Point{105, 100}, false));
    EXPECT_FALSE(IsDoubleClick(1000, 1100, p, Point{100, 94}, false));
}

// A gravity of 0 means counted from the left or top, -2 from the right or bottom, -1 not given. It
// alone tells -0 from +0, as x is 0 for both. The spec is reused between calls, so a width of 0
// after 640x480 shows that a missing size is reset, not kept.
TEST_F(GeometryTest, ParseGeometry) {
    GeometrySpec g;
    ASSERT_TRUE(ParseGeometry("200x100-0+10", &g));
    EXPECT_EQ(g.width, 200u);
    EXPECT_EQ(g.height, 100u);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.xGravity, -2);
    EXPECT_EQ(g.y, 10);
    EXPECT_EQ(g.yGravity, 0);
    ASSERT_TRUE(ParseGeometry("640x480", &g));
    EXPECT_EQ(g.xGravity, -1);
    EXPECT_EQ(g.yGravity, -1);
    EXPECT_EQ(g.x, 0);
    ASSERT_TRUE(ParseGeometry("+5-7", &g));
    EXPECT_EQ(g.width, 0u);
    EXPECT_EQ(g.x, 5);
    EXPECT_EQ(g.y, -7);
    EXPECT_EQ(g.yGravity, -2);
    EXPECT_FALSE(ParseGeometry("", &g));
    EXPECT_FALSE(ParseGeometry(nullptr, &g));
    EXPECT_FALSE(ParseGeometry("1x1", nullptr));
}

// Pages are numbered row x columns + column, taken from the centre of the rectangle. {1000, 10,
// 200, 100} starts on the first page, but its centre 1100 is past 1024, so it is on page 1. {9000,
// 9000} is held to the last row and column: 1 x 2 + 1 = 3.
TEST_F(GeometryTest, PageAtPoint) {
    EXPECT_EQ(GetPageAtPoint(Rect{5000, 5000, 10, 10}), 0);  // one page
    gPaging->columns = 2;
    gPaging->rows = 2;
    EXPECT_EQ(GetPageAtPoint(Rect{1100, 10, 100, 100}), 1);
    EXPECT_EQ(GetPageAtPoint(Rect{10, 800, 100, 100}), 2);
    // The centre decides: a window mostly on the second column.
    EXPECT_EQ(GetPageAtPoint(Rect{1000, 10, 200, 100}), 1);
    // Beyond the grid is clamped to it.
    EXPECT_EQ(GetPageAtPoint(Rect{9000, 9000, 10, 10}), 3);
    // Without a Paging object the answer is 0, even for a rectangle that was on page 1 above.
    delete gPaging;
    gPaging = nullptr;
    EXPECT_EQ(GetPageAtPoint(Rect{1100, 10, 100, 100}), 0);
}

struct ConstrainCase {
    const char* what;
    Rect in;
    bool pager;
    Rect out;
};

// The position is settled for the new size: {5, 0, 1010, 300} grows to 1024 and no longer fits at
// 5, so x becomes 0. A width of 1043, 19 over, snaps to 1024; 1044, 20 over, is kept with a pager,
// and x is then 0 rather than 1024 - 1044 = -20, as the left edge wins. Past the right edge, x
// becomes 1024 - 300 = 724.
TEST_F(GeometryTest, ConstrainWindowRectSnapsSizes) {
    const ConstrainCase cases[] = {
        {"19 pixels narrower is widened", {5, 0, 1010, 300}, true, {0, 0, 1024, 300}},
        {"19 pixels wider is narrowed", {5, 0, 1043, 300}, true, {0, 0, 1024, 300}},
        {"20 pixels wider stays with a pager", {5, 0, 1044, 300}, true, {0, 0, 1044, 300}},
        {"20 pixels wider is cut without pager", {5, 0, 1044, 300}, false, {0, 0, 1024, 300}},
        {"past the right edge comes back", {900, 10, 300, 300}, true, {724, 10, 300, 300}},
        {"past the bottom comes back", {10, 600, 300, 300}, true, {10, 468, 300, 300}},
        {"left of the area is pulled in", {-50, 10, 300, 300}, true, {0, 10, 300, 300}},
        {"height snaps too", {0, 0, 300, 750}, true, {0, 0, 300, 768}},
    };
    for (const ConstrainCase& c : cases) {
        UsePager = c.pager;
        Rect r = c.in;
        ASSERT_TRUE(ConstrainWindowRect(&r, nullptr)) << c.what;
        EXPECT_EQ(r.x, c.out.x) << c.what;
        EXPECT_EQ(r.y, c.out.y) << c.what;
        EXPECT_EQ(r.width, c.out.width) << c.what;
        EXPECT_EQ(r.height, c.out.height) << c.what;
    }
}

// A refusal returns false and leaves the rectangle as it was. Refused are a position as far out as
// -20000, a null rectangle, the root record, a record with a strut, and a plain rectangle while
// there is no root record.
TEST_F(GeometryTest, ConstrainWindowRectRefuses) {
    Rect far{-20000, 10, 100, 100};
    EXPECT_FALSE(ConstrainWindowRect(&far, nullptr));
    EXPECT_EQ(far.x, -20000);
    EXPECT_FALSE(ConstrainWindowRect(nullptr, nullptr));
    Rect r{10, 10, 100, 100};
    EXPECT_FALSE(ConstrainWindowRect(&r, gRootLumo));
    Lumo dock;
    dock.strutRects[2] = Rect{0, 0, 1024, 30};
    EXPECT_FALSE(ConstrainWindowRect(&r, &dock));
    Lumo* root = gRootLumo;
    gRootLumo = nullptr;
    EXPECT_FALSE(ConstrainWindowRect(&r, nullptr));
    gRootLumo = root;
    EXPECT_EQ(r.x, 10);
}

// A null record counts as a decorated window. The tolerance is 4 + 4 = 8: 520 + 500 leaves 4
// pixels at the right and moves to 1024 - 500 = 524, while 500 + 500 leaves 24 and stays. Filling
// goes up to 1024 + 19 + 8 = 1051, so 1050 is cut to 1024 and 1052 is kept.
TEST_F(GeometryTest, ConstrainWindowRectSnapsToEdgesWithDecorations) {
    gFrameLeftWidth = gFrameRightWidth = 4;  // decoration width 8
    gFrameTopHeight = gFrameBottomHeight = 4;
    gTitleBarHeight = 20;
    gTitleGap = 3;
    // Closer to the right edge than the decoration width: flush right.
    Rect r{520, 100, 500, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_EQ(r.x, 524);
    // Farther away: stays.
    r = Rect{500, 100, 500, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_EQ(r.x, 500);
    // At the left edge and up to 19 pixels plus the decoration wider than
    // the area: fills the width.
    r = Rect{0, 100, 1050, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_EQ(r.width, 1024u);
    r = Rect{0, 100, 1052, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_EQ(r.width, 1052u);
    // A window without title and border has no decoration tolerance.
    Lumo bare;
    // With no flags the tolerance is 0, so the same gap of 4 that moved the first rectangle leaves
    // this one at 520.
    bare.flags = 0;
    r = Rect{520, 100, 500, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, &bare));
    EXPECT_EQ(r.x, 520);
}

// Both axes of every snap, for decorations whose width and height differ
// (borders 2 left, 3 right, 5 top, 7 bottom and a 23-pixel title: 5 wide,
// 35 high), and for a window with a title but no borders (0 wide, 23 high).
TEST_F(GeometryTest, ConstrainWindowRectSnapsBothAxesWithTheirOwnDecorationSize) {
    gFrameLeftWidth = 2;
    gFrameRightWidth = 3;
    gFrameTopHeight = 5;
    gFrameBottomHeight = 7;
    gTitleBarHeight = 20;
    gTitleGap = 3;
    Lumo titleOnly;
    titleOnly.flags = WF_TITLE;
    // An edge pulls when the gap is less than the decoration size: 600 + 420 leaves 4, under 5,
    // and moves to 604; 599 leaves 5 and stays. Filling goes up to area + 19 + decoration: 1024 +
    // 19 + 5 = 1048, 768 + 19 + 35 = 822, and for the title alone 768 + 19 + 23 = 810.
    const struct {
        const char* what;
        Lumo* lumo;
        Rect in, out;
    } cases[] = {
        {"right edge nearer than the width", nullptr, {600, 100, 420, 300}, {604, 100, 420, 300}},
        {"right edge just the width away", nullptr, {599, 100, 420, 300}, {599, 100, 420, 300}},
        {"bottom edge nearer than the height", nullptr, {100, 440, 300, 300}, {100, 468, 300, 300}},
        {"bottom edge just the height away", nullptr, {100, 433, 300, 300}, {100, 433, 300, 300}},
        {"width filled within the width", nullptr, {0, 100, 1048, 300}, {0, 100, 1024, 300}},
        {"width past the fill", nullptr, {0, 100, 1049, 300}, {0, 100, 1049, 300}},
        {"height filled within the height", nullptr, {100, 0, 300, 822}, {100, 0, 300, 768}},
        {"height past the fill", nullptr, {100, 0, 300, 823}, {100, 0, 300, 823}},
        {"no border: right edge not pulled",
         &titleOnly,
         {600, 100, 420, 300},
         {600, 100, 420, 300}},
        {"title: bottom edge nearer than it",
         &titleOnly,
         {100, 446, 300, 300},
         {100, 468, 300, 300}},
        {"title: bottom edge just it away", &titleOnly, {100, 445, 300, 300}, {100, 445, 300, 300}},
        {"title: height filled within it", &titleOnly, {100, 0, 300, 810}, {100, 0, 300, 768}},
        {"title: height past the fill", &titleOnly, {100, 0, 300, 811}, {100, 0, 300, 811}},
    };
    for (const auto& c : cases) {
        Rect r = c.in;
        ASSERT_TRUE(ConstrainWindowRect(&r, c.lumo)) << c.what;
        EXPECT_EQ(r, c.out) << c.what << ": " << r.x << "," << r.y << " " << r.width << "x"
                            << r.height;
    }
}

// In the right-hand area its own limits count: 1500 + 400 passes 1824, so x is 1424, and 400 + 300
// passes 600, so y is 300. The second rectangle reaches from 700 to 1100 across both areas, yet is
// held to the primary: x = 1024 - 400 = 624, y = 768 - 300 = 468.
TEST_F(GeometryTest, ConstrainWindowRectUsesTheScreenRightOfThePrimary) {
    gScreenRect = Rect{0, 0, 1824, 768};
    gAreaRightOfPrimary = Rect{1024, 0, 800, 600};
    Rect r{1500, 400, 400, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_EQ(r.x, 1424);
    EXPECT_EQ(r.y, 300);
    // A window on the primary screen keeps to the work area.
    r = Rect{700, 500, 400, 300};
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_EQ(r.x, 624);
    EXPECT_EQ(r.y, 468);
}

TEST_F(GeometryTest, ScreenRectsWithoutXinerama) {
    std::vector<Rect> rects = GetScreenRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(GetXineramaBoundingRect(), Rect{});
}

// The index is the X gravity value. An entry counts halves of the added border size: 0 keeps the
// left or top edge in place, -1 centres, -2 keeps the right or bottom edge. StaticGravity at 10
// has the same entry as CenterGravity at 5.
TEST(GravityTable, Entries) {
    const GravityOffset expected[11] = {{-1, -1}, {0, 0},  {-1, 0},  {-2, 0},  {0, -1}, {-1, -1},
                                        {-2, -1}, {0, -2}, {-1, -2}, {-2, -2}, {-1, -1}};
    for (int g = 0; g <= 10; ++g) {
        EXPECT_EQ(gGravityTable[g].x, expected[g].x) << g;
        EXPECT_EQ(gGravityTable[g].y, expected[g].y) << g;
    }
}

// The borders add 4 across and 2 + 2 + 22 = 26 down. NorthWest puts the frame's corner at the
// point asked for; SouthEast shifts it by the full amount, to 96 and 74. Static keeps the client
// there, so the frame starts at 100 - 2 = 98 and 100 - 24 = 76, and a bw of 1 adds 1 to both. The
// page origin is added to client and frame.
TEST_F(GeometryTest, ConfigureRequestGravity) {
    // Borders left 2, right 2, top 2, bottom 2, title 22, edge 0.
    XConfigureRequestEvent e{};
    e.value_mask = CWX | CWY;
    e.x = 100;
    e.y = 100;
    struct Case {
        int gravity;
        int32_t bw;
        Point origin;
        Point frame;
    } cases[] = {
        {NorthWestGravity, 0, {0, 0}, {100, 100}},
        {StaticGravity, 0, {0, 0}, {98, 76}},
        {StaticGravity, 1, {0, 0}, {99, 77}},
        {SouthEastGravity, 0, {0, 0}, {96, 74}},
        {NorthWestGravity, 0, {1024, 768}, {1124, 868}},
    };
    for (const Case& c : cases) {
        Rect client{}, frame{};
        ApplyConfigureRequestGeometry(&e, gGravityTable[c.gravity], c.bw, 2, 2, 2, 2, 22, false,
                                      c.origin, &client, &frame);
        EXPECT_EQ(frame.x, c.frame.x) << c.gravity;
        EXPECT_EQ(frame.y, c.frame.y) << c.gravity;
        EXPECT_EQ(client.x, 100 + c.origin.x) << c.gravity;
    }
    // Far off-screen positions stay exactly as asked, without page origin.
    e.x = -10000;
    e.y = -50;
    Rect client{}, frame{};
    ApplyConfigureRequestGeometry(&e, gGravityTable[NorthWestGravity], 0, 2, 2, 2, 2, 22, false,
                                  Point{1024, 0}, &client, &frame);
    EXPECT_EQ(frame.x, -10000);
    // The axes are judged separately: x is left alone as far off-screen, while y is still fitted
    // in the same call.
    EXPECT_EQ(frame.y, 0);  // -50 becomes 0 while windows are fitted
    // One pixel nearer is an ordinary position again: -9999 + 1024 = -8975 lies left of the page,
    // so the frame moves to the page's edge at 1024.
    e.x = -9999;
    ApplyConfigureRequestGeometry(&e, gGravityTable[NorthWestGravity], 0, 2, 2, 2, 2, 22, false,
                                  Point{1024, 0}, &client, &frame);
    EXPECT_EQ(frame.x, 1024);
    FitWindowsToScreen = false;
    ApplyConfigureRequestGeometry(&e, gGravityTable[NorthWestGravity], 0, 2, 2, 2, 2, 22, false,
                                  Point{0, 0}, &client, &frame);
    EXPECT_EQ(frame.x, -9999);
    EXPECT_EQ(frame.y, -50);
    // Sizes add the borders.
    e.value_mask = CWWidth | CWHeight;
    e.width = 300;
    e.height = 200;
    ApplyConfigureRequestGeometry(&e, gGravityTable[NorthWestGravity], 0, 2, 2, 2, 2, 22, false,
                                  Point{0, 0}, &client, &frame);
    // 300 + 2 + 2 across and 200 + 2 + 2 + 22 down; the client keeps the size asked for.
    EXPECT_EQ(frame.width, 304u);
    EXPECT_EQ(frame.height, 226u);
    EXPECT_EQ(client.width, 300u);
}

// Numbers a client can send in a client message or a property, at the
// ends of the 32-bit range: no overflow (the sanitizer build would stop),
// and what comes out is within X's ranges.
TEST_F(GeometryTest, ExtremeClientNumbersStayWithinXsRanges) {
    const int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -32769,        -1,
                                 0,         32768,         INT32_MAX - 1, INT32_MAX};
    for (int32_t v : kExtremes) {
        XConfigureRequestEvent e{};
        e.value_mask = CWX | CWY | CWWidth | CWHeight;
        e.x = e.y = e.width = e.height = v;
        for (int gravity : {NorthWestGravity, StaticGravity, SouthEastGravity}) {
            Rect client{}, frame{};
            ApplyConfigureRequestGeometry(&e, gGravityTable[gravity], 0, 2, 2, 2, 2, 22, false,
                                          Point{1024, 768}, &client, &frame);
            EXPECT_GE(client.width, 1u) << v;
            EXPECT_LE(frame.width, static_cast<uint32_t>(kMaxXSize)) << v;
            EXPECT_LE(frame.height, static_cast<uint32_t>(kMaxXSize)) << v;
            EXPECT_GE(frame.x, kMinXCoordinate - 64) << v;
            EXPECT_LE(frame.x, kMaxXCoordinate + 1024) << v;
            Rect fitted = frame;
            // A refusal is allowed here, as for a position too far left; the size is checked when
            // the rectangle was accepted.
            if (ConstrainWindowRect(&fitted, nullptr)) {
                EXPECT_GE(fitted.width, 1u) << v;
                EXPECT_LE(fitted.width, static_cast<uint32_t>(kMaxXSize)) << v;
            }
        }
    }
    // Here x + width can pass the 32-bit range. For low it is INT32_MIN + UINT32_MAX = 2147483647,
    // so low covers the screen and overlaps, while huge starts far right of 100 and does not. A
    // sum that wrapped around could turn these answers over.
    const Rect huge{INT32_MAX - 5, INT32_MAX - 5, UINT32_MAX, UINT32_MAX};
    const Rect low{INT32_MIN, INT32_MIN, UINT32_MAX, UINT32_MAX};
    EXPECT_FALSE(RectsOverlap(huge, Rect{0, 0, 100, 100}));
    EXPECT_TRUE(RectsOverlap(low, Rect{0, 0, 100, 100}));
    EXPECT_FALSE(RectInRect(huge, Rect{0, 0, 100, 100}));
    Rect r = huge;
    ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
    EXPECT_LE(r.width, static_cast<uint32_t>(kMaxXSize));
    EXPECT_LE(r.height, static_cast<uint32_t>(kMaxXSize));
    // This value does not fit 32 bits, so it must stay 64-bit up to the clamp.
    EXPECT_EQ(ClampXCoordinate(int64_t{1} << 40), kMaxXCoordinate);
    EXPECT_EQ(ClampXSize(-5), 1);
    EXPECT_EQ(ClampXSize(70000, 1, 30000), 30000);
}

// Struts that close the whole work area leave a window its least size: X
// has no empty windows.
TEST_F(GeometryTest, ConstrainWindowRectNeverGivesAnEmptyFrame) {
    gWorkArea = Rect{0, 0, 0, 0};
    // Both settings matter: 300 is more than 19 over an area width of 0, so without a pager it is
    // cut to the area, and the least size of 1 has to hold.
    for (bool pager : {true, false}) {
        UsePager = pager;
        Rect r{10, 10, 300, 200};
        ASSERT_TRUE(ConstrainWindowRect(&r, nullptr));
        EXPECT_GE(r.width, 1u);
        EXPECT_GE(r.height, 1u);
    }
}

// WF_BORDER_EDGE adds 2 to bottom, left and right (6 to 8, 7 to 9, 8 to 10) but not to the top,
// and 2 to the edge value. A title without a theme adds 1 to that value, so both together give 3.
// Without WF_BORDER the plain borders count as 0. The four sizes differ, so swapped sides would
// show.
TEST_F(GeometryTest, FrameBorders) {
    gFrameTopHeight = 5;
    gFrameBottomHeight = 6;
    gFrameLeftWidth = 7;
    gFrameRightWidth = 8;
    gTitleBarHeight = 20;
    struct Case {
        uint32_t flags;
        bool theme;
        uint32_t top, bottom, left, right, title, edge;
    } cases[] = {
        {WF_TITLE | WF_BORDER | WF_BORDER_EDGE, false, 5, 8, 9, 10, 20, 3},
        {WF_BORDER | WF_BORDER_EDGE, false, 5, 8, 9, 10, 0, 2},
        {WF_TITLE | WF_BORDER, false, 5, 6, 7, 8, 20, 1},
        {WF_TITLE | WF_BORDER, true, 5, 6, 7, 8, 20, 0},
        {WF_TITLE, false, 0, 0, 0, 0, 20, 1},
        {WF_BORDER_EDGE, false, 0, 2, 2, 2, 0, 2},
        {0, false, 0, 0, 0, 0, 0, 0},
    };
    // Just a non-null address to stand for a theme. It is no DecorTheme, so GetFrameBorders must
    // not read through it.
    int themeDummy = 0;
    for (const Case& c : cases) {
        gDecorTheme = c.theme ? reinterpret_cast<class DecorTheme*>(&themeDummy) : nullptr;
        Lumo l;
        l.flags = c.flags;
        uint32_t t, b, le, r, ti, ed;
        l.GetFrameBorders(&t, &b, &le, &r, &ti, &ed);
        EXPECT_EQ(t, c.top) << c.flags;
        EXPECT_EQ(b, c.bottom) << c.flags;
        EXPECT_EQ(le, c.left) << c.flags;
        EXPECT_EQ(r, c.right) << c.flags;
        EXPECT_EQ(ti, c.title) << c.flags;
        EXPECT_EQ(ed, c.edge) << c.flags;
    }
    // The dummy ends with this test, so no pointer to it may stay behind.
    gDecorTheme = nullptr;
}

// Here the frame is given and the client follows. Borders take 8 across and 27 + 4 = 31 down,
// leaving 400 x 300. NorthWest gives the frame's corner, with y at 130 - 30 = 100. Static adds
// left and top: 104 and 127. SouthEast adds the full 8 and 31: 108 and 131.
TEST_F(GeometryTest, ClientRectFollowsGravity) {
    gFrameTopHeight = 2;
    gFrameBottomHeight = 2;
    gFrameLeftWidth = 2;
    gFrameRightWidth = 2;
    gTitleBarHeight = 22;
    gWorkArea = Rect{0, 30, 1024, 738};
    Lumo l;
    l.flags = WF_TITLE | WF_BORDER | WF_BORDER_EDGE;  // left 4, top 2 + 22 + 3, bottom 4
    l.sizeHints.flags = PWinGravity;
    l.sizeHints.win_gravity = NorthWestGravity;
    l.SetFrameRect(Rect{100, 130, 408, 331}, true, true);
    EXPECT_EQ(l.clientRect.x, 100);
    EXPECT_EQ(l.clientRect.y, 100);  // relative to the work area
    EXPECT_EQ(l.clientRect.width, 400u);
    EXPECT_EQ(l.clientRect.height, 300u);
    l.sizeHints.win_gravity = StaticGravity;
    l.SetFrameRect(Rect{100, 130, 408, 331}, true, true);
    EXPECT_EQ(l.clientRect.x, 104);
    EXPECT_EQ(l.clientRect.y, 127);
    l.sizeHints.win_gravity = SouthEastGravity;
    l.SetFrameRect(Rect{100, 130, 408, 331}, true, true);
    EXPECT_EQ(l.clientRect.x, 108);
    EXPECT_EQ(l.clientRect.y, 131);
    // A frame too small for its borders keeps a client of at least 1 x 1.
    l.SetFrameRect(Rect{0, 0, 3, 3}, true, true);
    EXPECT_EQ(l.clientRect.width, 1u);
    EXPECT_EQ(l.clientRect.height, 1u);
}

TEST_F(GeometryTest, ConfigureRequestPolicyOnRecords) {
    // Without a display the record's geometry policy still runs.
    Lumo l;
    l.flags = WF_TITLE | WF_BORDER;
    l.frameRect = Rect{50, 60, 300, 200};
    l.state = WS_MAXIMIZED;
    XConfigureRequestEvent e{};
    e.value_mask = CWX | CWY;
    e.x = 400;
    e.y = 300;
    l.HandleConfigureRequest(&e, nullptr);
    EXPECT_EQ(l.frameRect.x, 50);  // maximised windows keep their place
    EXPECT_EQ(l.frameRect.y, 60);

    // Restacking a minimised window brings it back with a warning, where the move of a maximised
    // one was ignored without changing the frame.
    l.state = WS_MINIMIZED;
    e.value_mask = CWStackMode;
    e.detail = Above;
    testing::internal::CaptureStderr();
    l.HandleConfigureRequest(&e, nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Configure request to restack _minimized_ window!"), std::string::npos);
    EXPECT_FALSE(l.state & WS_MINIMIZED);

    // With no state set the move is carried out. Borders and title are 0 here, so the frame lands
    // exactly on the point asked for.
    l.state = 0;
    // The event still holds Above in detail, but without CWStackMode in the mask no restacking is
    // asked for.
    e.value_mask = CWX | CWY;
    e.x = 200;
    e.y = 100;
    l.HandleConfigureRequest(&e, nullptr);
    EXPECT_EQ(l.frameRect.x, 200);
    EXPECT_EQ(l.frameRect.y, 100);
}

}  // namespace

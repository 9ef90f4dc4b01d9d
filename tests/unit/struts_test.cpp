// Struts of docks and panels: the rectangles read from the properties,
// their classification by screen edge and the work area they leave.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/struts.h"

#include <vector>

#include "config/variables.h"
#include "core/screens.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"

namespace {

void ExpectRect(const Rect& r, Rect want, const char* what) {
    EXPECT_EQ(r.x, want.x) << what;
    EXPECT_EQ(r.y, want.y) << what;
    EXPECT_EQ(r.width, want.width) << what;
    EXPECT_EQ(r.height, want.height) << what;
}

TEST(StrutRects, FourValueForm) {
    Rect r[4];
    const long v[4] = {10, 20, 30, 40};
    ASSERT_TRUE(StrutRectsFromValues(v, 4, 1280, 1024, r));
    ExpectRect(r[0], {0, 0, 10, 1024}, "left");
    ExpectRect(r[1], {1260, 0, 20, 1024}, "right");
    ExpectRect(r[2], {0, 0, 1280, 30}, "top");
    ExpectRect(r[3], {0, 984, 1280, 40}, "bottom");
    // Missing values count as 0 and leave their rectangle empty.
    const long top[3] = {0, 0, 25};
    ASSERT_TRUE(StrutRectsFromValues(top, 3, 1280, 1024, r));
    ExpectRect(r[0], {}, "left empty");
    ExpectRect(r[2], {0, 0, 1280, 25}, "top only");
    ExpectRect(r[3], {}, "bottom empty");
}

TEST(StrutRects, PartialForm) {
    Rect r[4];
    const long bottom[12] = {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 100, 900};
    ASSERT_TRUE(StrutRectsFromValues(bottom, 12, 1280, 1024, r));
    ExpectRect(r[3], {100, 994, 800, 30}, "bottom range");
    // A range of length 0 is the whole edge.
    const long whole[12] = {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 500, 500};
    ASSERT_TRUE(StrutRectsFromValues(whole, 12, 1280, 1024, r));
    ExpectRect(r[3], {0, 994, 1280, 30}, "bottom whole");
    const long left[12] = {40, 0, 0, 0, 100, 300};
    ASSERT_TRUE(StrutRectsFromValues(left, 6, 1280, 1024, r));
    ExpectRect(r[0], {0, 100, 40, 200}, "left range");
    const long sides[12] = {0, 50, 20, 0, 0, 0, 10, 610, 200, 1000, 0, 0};
    ASSERT_TRUE(StrutRectsFromValues(sides, 12, 1280, 1024, r));
    ExpectRect(r[1], {1230, 10, 50, 600}, "right range");
    ExpectRect(r[2], {200, 0, 800, 20}, "top range");
}

TEST(StrutRects, OutsideInputIsBounded) {
    Rect r[4];
    // An end below its start: the whole edge, not a wrapped-around length.
    const long crossed[12] = {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 900, 100};
    ASSERT_TRUE(StrutRectsFromValues(crossed, 12, 1280, 1024, r));
    ExpectRect(r[3], {0, 994, 1280, 30}, "end below start");
    // Sizes beyond the desktop, negative values and ranges past the edge.
    const long huge[12] = {100000, -5, 0, 0, -10, 999999};
    ASSERT_TRUE(StrutRectsFromValues(huge, 6, 1280, 1024, r));
    ExpectRect(r[0], {0, 0, 1280, 1024}, "huge left");
    ExpectRect(r[1], {}, "negative right");
    // No values, or more than twelve: no strut.
    const long many[13] = {1, 1, 1, 1};
    EXPECT_FALSE(StrutRectsFromValues(many, 13, 1280, 1024, r));
    for (const Rect& e : r) ExpectRect(e, {}, "too many");
    EXPECT_FALSE(StrutRectsFromValues(many, 0, 1280, 1024, r));
    EXPECT_FALSE(StrutRectsFromValues(nullptr, 4, 1280, 1024, r));
}

TEST(StrutClassification, ByEdgeAndShape) {
    const int W = 1280, H = 1024;
    struct Case {
        Rect r;
        StrutEdge edge;
        const char* what;
    } cases[] = {
        {{0, 0, 1280, 30}, StrutEdge::Top, "top panel"},
        {{0, 0, 30, 1024}, StrutEdge::Left, "left panel"},
        {{0, 0, 40, 40}, StrutEdge::Left, "square at the top-left corner"},
        {{0, 984, 1280, 40}, StrutEdge::Bottom, "bottom panel"},
        {{0, 984, 40, 40}, StrutEdge::Left, "square at the bottom-left corner"},
        {{0, 300, 40, 100}, StrutEdge::Left, "left, middle"},
        {{1240, 0, 40, 1024}, StrutEdge::Right, "right panel"},
        {{1200, 0, 80, 30}, StrutEdge::Top, "wide at the top-right corner"},
        {{1240, 984, 40, 40}, StrutEdge::Right, "square at the bottom-right corner"},
        {{1240, 300, 40, 10}, StrutEdge::Right, "right, middle"},
        {{300, 0, 100, 30}, StrutEdge::Top, "top, middle"},
        {{300, 994, 100, 30}, StrutEdge::Bottom, "bottom, middle"},
        {{300, 300, 100, 30}, StrutEdge::Ignored, "touches no edge"},
        {{0, 0, 0, 30}, StrutEdge::Ignored, "empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyStrut(c.r, W, H), c.edge) << c.what;
}

TEST(WorkArea, StrutsTakeTheirEdge) {
    const int W = 1280, H = 1024;
    const Rect screen{0, 0, 1280, 1024};
    struct Case {
        std::vector<Rect> struts;
        Rect area;
        const char* what;
    } cases[] = {
        {{{0, 0, 1280, 30}}, {0, 30, 1280, 994}, "top panel"},
        {{{0, 0, 30, 1024}}, {30, 0, 1250, 1024}, "left panel"},
        {{{0, 994, 1280, 30}}, {0, 0, 1280, 994}, "bottom panel"},
        {{{1250, 0, 30, 1024}}, {0, 0, 1250, 1024}, "right panel"},
        {{{300, 300, 100, 30}}, {0, 0, 1280, 1024}, "no edge"},
        {{{0, 0, 1280, 30}, {0, 994, 1280, 30}}, {0, 30, 1280, 964}, "top and bottom"},
        // Two top panels: the second, higher than the first, takes its whole
        // height off again although the first already covers 30 rows.
        {{{0, 0, 1280, 30}, {0, 0, 1280, 40}}, {0, 40, 1280, 954}, "two top panels"},
        // A lower top panel after a higher one reserves nothing more.
        {{{0, 0, 1280, 40}, {0, 0, 1280, 30}}, {0, 40, 1280, 984}, "lower second panel"},
        {{{0, 0, 30, 1024}, {0, 0, 50, 1024}}, {50, 0, 1200, 1024}, "two left panels"},
    };
    for (const Case& c : cases) {
        Rect a = screen;
        for (const Rect& s : c.struts) ApplyStrutToArea(&a, s, W, H);
        ExpectRect(a, c.area, c.what);
    }
    // A candidate that already starts below a top strut still loses the
    // strut's whole height.
    Rect a{0, 20, 1280, 1004};
    ApplyStrutToArea(&a, Rect{0, 0, 1280, 30}, W, H);
    ExpectRect(a, {0, 30, 1280, 974}, "candidate below 0");
    // Struts larger than the screen leave an empty area, not a huge one.
    a = screen;
    ApplyStrutToArea(&a, Rect{0, 0, 1280, 1024}, W, H);
    ApplyStrutToArea(&a, Rect{0, 0, 1280, 1000}, W, H);
    EXPECT_EQ(a.height, 0u);
}

TEST(WorkArea, FromTheWindowList) {
    gScreenRect = Rect{0, 0, 1280, 1024};
    List<Lumo> windows;
    Lumo panel, plain, reset;
    panel.strutRects[2] = Rect{0, 0, 1280, 30};
    panel.strutRects[0] = Rect{0, 0, 30, 1024};
    reset.ResetStruts();  // counts as a strut window, reserves nothing
    EXPECT_TRUE(reset.HasStrut());
    EXPECT_FALSE(plain.HasStrut());
    windows.InsertTail(&plain);
    windows.InsertTail(&panel);
    windows.InsertTail(&reset);
    Rect a = ComputeWorkArea(gScreenRect, windows, 1280, 1024);
    ExpectRect(a, {30, 30, 1250, 994}, "top and left");
    windows.Clear(false, false);
}

}  // namespace

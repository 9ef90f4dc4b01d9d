// The place of the pager on the screen from its configured geometry: a
// negative offset counts from the right or bottom edge.
#include <gtest/gtest.h>

// Xlib after the test framework: its macros clash with gtest names.
#include "core/geometry.h"
#include "core/screens.h"
#include "shell/pager.h"

namespace {

TEST(PagerPlace, GeometryOffsetsFromTheirEdges) {
    const Rect screen = gScreenRect;
    gScreenRect = {0, 0, 1920, 1080};
    struct {
        const char* geometry;
        Rect place;
    } cases[] = {
        {"200x150+0+0", {0, 0, 200, 150}},
        {"200x150+30+40", {30, 40, 200, 150}},
        {"200x150-0+0", {1720, 0, 200, 150}},
        {"200x150-0-0", {1720, 930, 200, 150}},
        {"200x150+0-0", {0, 930, 200, 150}},
        {"200x150-10-20", {1710, 910, 200, 150}},
        // Size alone: the top left corner.
        {"200x150", {0, 0, 200, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        GeometrySpec g;
        ASSERT_TRUE(ParseGeometry(c.geometry, &g));
        Pager pager(g);
        EXPECT_EQ(pager.rect.x, c.place.x);
        EXPECT_EQ(pager.rect.y, c.place.y);
        EXPECT_EQ(pager.rect.width, c.place.width);
        EXPECT_EQ(pager.rect.height, c.place.height);
    }
    gScreenRect = screen;
}

}  // namespace

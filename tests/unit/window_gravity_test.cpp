// The window gravity between a client on the root and its frame: for every
// gravity the reference point of ICCCM stays where it is, and adopting a
// window puts its frame where the release would give the client back.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/window_gravity.h"

#include <X11/Xutil.h>

#include <cstdlib>

#include "harness/wm_screen.h"
#include "shell/paging.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"

namespace {

class WindowGravity : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetUpScreen(1280, 1024);
        gPaging = new Paging(IntPair{0, 0}, IntPair{1, 1});
        // Uneven borders, so that a mix-up of the sides shows.
        gFrameLeftWidth = 3;
        gFrameRightWidth = 6;
        gFrameBottomHeight = 4;
        gFrameTopHeight = 2;
        gTitleBarHeight = 20;
        l.flags = WF_ALL_DECORATIONS;
    }
    void TearDown() override {
        delete gPaging;
        gPaging = nullptr;
        harness::TearDownScreen();
        gFrameLeftWidth = gFrameRightWidth = gFrameBottomHeight = gFrameTopHeight = 0;
        gTitleBarHeight = 0;
    }
    void SetGravity(int gravity) {
        l.sizeHints.flags = gravity ? PWinGravity : 0;
        l.sizeHints.win_gravity = gravity;
    }
    Lumo l;
};

// 0 keeps the near outer edge, 1 the centre, 2 the far outer edge, 3 the
// client's inside.
struct Anchor {
    int gravity;
    int x, y;
};
const Anchor kAnchors[] = {
    {0, 0, 0},
    {NorthWestGravity, 0, 0},
    {NorthGravity, 1, 0},
    {NorthEastGravity, 2, 0},
    {WestGravity, 0, 1},
    {CenterGravity, 1, 1},
    {EastGravity, 2, 1},
    {SouthWestGravity, 0, 2},
    {SouthGravity, 1, 2},
    {SouthEastGravity, 2, 2},
    {StaticGravity, 3, 3},
};

// Whether the axis keeps its reference point between the client's outer
// span (at c, outer length cl, border bw) and the frame's span (at f, length
// fl, near border n).
bool Kept(int anchor, int c, int cl, int bw, int f, int fl, int n) {
    switch (anchor) {
        case 0:
            return f == c;
        case 1:
            return std::abs((2 * f + fl) - (2 * c + cl)) <= 1;
        case 2:
            return f + fl == c + cl;
        default:
            return f + n == c + bw;
    }
}

TEST_F(WindowGravity, EveryGravityKeepsItsReferencePoint) {
    uint32_t top, bottom, left, right, title, edge;
    const int width = 200, height = 100;
    for (int frameBorder : {0, 1}) {
        for (int bw : {0, 1, 4, 7}) {
            for (const Anchor& a : kAnchors) {
                SCOPED_TRACE(testing::Message() << "gravity " << a.gravity << " border " << bw
                                                << " frame border " << frameBorder);
                SetGravity(a.gravity);
                l.GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
                const int L = static_cast<int>(left) + frameBorder;
                const int R = static_cast<int>(right) + frameBorder;
                const int T = static_cast<int>(top + title + edge) + frameBorder;
                const int B = static_cast<int>(bottom) + frameBorder;
                const Point s = FrameGravityShift(&l, bw, frameBorder);
                const int cx = 300, cy = 400;
                EXPECT_TRUE(Kept(a.x, cx, width + 2 * bw, bw, cx + s.x, width + L + R, L))
                    << "x shift " << s.x;
                EXPECT_TRUE(Kept(a.y, cy, height + 2 * bw, bw, cy + s.y, height + T + B, T))
                    << "y shift " << s.y;
            }
        }
    }
}

TEST_F(WindowGravity, AdoptionPutsTheFrameWhereTheReleaseTakesItFrom) {
    for (const Anchor& a : kAnchors) {
        SCOPED_TRACE(testing::Message() << "gravity " << a.gravity);
        SetGravity(a.gravity);
        l.origBorderWidth = 3;
        PlaceAdoptedFrame(&l, 300, 400, 200, 100);
        const Point s = FrameGravityShift(&l, 3, 0);
        // What the release computes from this frame: the same client corner.
        EXPECT_EQ(l.frameRect.x - s.x, 300);
        EXPECT_EQ(l.frameRect.y - s.y, 400);
        uint32_t top, bottom, left, right, title, edge;
        l.GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
        EXPECT_EQ(l.frameRect.width, 200 + left + right);
        EXPECT_EQ(l.frameRect.height, 100 + top + title + edge + bottom);
    }
    // A frame that would start above or left of the page stays on it.
    SetGravity(StaticGravity);
    l.origBorderWidth = 0;
    PlaceAdoptedFrame(&l, 0, 0, 200, 100);
    EXPECT_EQ(l.frameRect.x, 0);
    EXPECT_EQ(l.frameRect.y, 0);
}

}  // namespace

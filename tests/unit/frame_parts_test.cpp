// The rectangles of a frame's parts: the container holds the client at the
// border offsets, no part gets an empty size, the title buttons move right
// when a button is missing, and a client rectangle becomes the frame
// rectangle by the window gravity.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "config/variables.h"
#include "core/screens.h"
#include "harness/wm_screen.h"
#include "shell/paging.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"

namespace {

class FrameParts : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetUpScreen(1024, 768);
        gPaging = new Paging(IntPair{0, 0}, IntPair{1, 1});
        // The built-in metrics for FrameBorderWidth 1 and a title of 22.
        gFrameLeftWidth = gFrameRightWidth = gFrameBottomHeight = 5;
        gFrameTopHeight = 3;
        gTitleBarHeight = 22;
        l.flags = WF_ALL_DECORATIONS;
    }
    void TearDown() override {
        delete gPaging;
        gPaging = nullptr;
        harness::TearDownScreen();
        gFrameLeftWidth = gFrameRightWidth = gFrameBottomHeight = gFrameTopHeight = 0;
        gTitleBarHeight = 0;
    }
    Lumo l;
    Rect container, title, corners[4], sides[4], edges[4], ctrl, buttons[3];
    void Calc(const Rect& frame) {
        l.CalcFramePos(frame, &container, &title, corners, sides, edges, &ctrl, buttons);
    }
};

TEST_F(FrameParts, ContainerAndTitleOfAFullyDecoratedFrame) {
    Calc(Rect{0, 0, 314, 235});
    EXPECT_EQ(container, (Rect{7, 28, 300, 200}));
    EXPECT_EQ(title, (Rect{5, 3, 304, 22}));
    // Corners: border plus title height; sides between them.
    EXPECT_EQ(corners[0], (Rect{0, 0, 27, 25}));
    EXPECT_EQ(corners[3], (Rect{314 - 27, 235 - 27, 27, 27}));
    EXPECT_EQ(sides[0], (Rect{0, 25, 5, 235 - 25 - 27}));
    EXPECT_EQ(sides[2], (Rect{27, 0, 314 - 54, 3}));
    // The inner edges frame the container.
    EXPECT_EQ(edges[2], (Rect{5, 25, 304, 3}));
    EXPECT_EQ(edges[3], (Rect{5, 235 - 7, 304, 2}));
    // Close at the right end, maximise and minimise before it.
    EXPECT_EQ(buttons[2].x, 304 - 16);
    EXPECT_EQ(buttons[1].x, 304 - 4 - 32);
    EXPECT_EQ(buttons[0].x, 304 - 4 - 48);
    EXPECT_EQ(buttons[0].y, (22 - 14) / 2);
    EXPECT_EQ(ctrl, (Rect{2, 3, 16, 16}));
}

TEST_F(FrameParts, NoPartGetsAnEmptySize) {
    // 10 pixels high with corners of 25 and 27: the sides would be negative.
    Calc(Rect{0, 0, 40, 10});
    for (const Rect* r : {&container, &sides[0], &sides[1], &edges[0], &edges[1]}) {
        EXPECT_GE(r->width, 1u);
        EXPECT_GE(r->height, 1u);
    }
    EXPECT_EQ(sides[0].height, 1u);
}

TEST_F(FrameParts, ButtonsMoveRightWhenOneIsMissing) {
    l.flags = WF_ALL_DECORATIONS & ~WF_BUTTON3;
    Calc(Rect{0, 0, 314, 235});
    EXPECT_EQ(buttons[1].x, 304 - 16) << "maximise where close would be";
    EXPECT_EQ(buttons[0].x, 304 - 4 - 32);
    l.flags = WF_ALL_DECORATIONS & ~(WF_BUTTON3 | WF_BUTTON2);
    Calc(Rect{0, 0, 314, 235});
    EXPECT_EQ(buttons[0].x, 304 - 16);
}

TEST_F(FrameParts, FrameRectangleFollowsTheGravity) {
    l.sizeHints.flags = PWinGravity;
    l.sizeHints.win_gravity = NorthWestGravity;
    l.CalcFrameRect(Rect{100, 50, 300, 200}, true, false, true);
    EXPECT_EQ(l.frameRect, (Rect{100, 50, 314, 235}));
    // Static gravity: the client stays where it is, the frame goes around it.
    l.sizeHints.win_gravity = StaticGravity;
    l.origBorderWidth = 1;
    l.CalcFrameRect(Rect{100, 50, 300, 200}, true, false, true);
    EXPECT_EQ(l.frameRect.x, 100 - (7 - 1));
    EXPECT_EQ(l.frameRect.y, 50 + 1 - 28);
    // Never left of or above the page.
    l.CalcFrameRect(Rect{2, 2, 300, 200}, true, false, true);
    EXPECT_EQ(l.frameRect.x, 0);
    EXPECT_EQ(l.frameRect.y, 0);
}

}  // namespace

// Placement of new windows: the free-spot scan, the cascade cursor and its
// documented quirks, centring and the window list's order.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xutil.h>

#include <vector>

#include "config/variables.h"
#include "core/screens.h"
#include "harness/wm_screen.h"
#include "shell/paging.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"

namespace {

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetUpScreen(1024, 768);
        SmartPlacement = true;
        gTitleBarHeight = 20;
        gFrameTopHeight = gFrameBottomHeight = gFrameLeftWidth = gFrameRightWidth = 4;
        gDesktop.cascadeX = gDesktop.cascadeY = 0;
    }
    void TearDown() override {
        gDesktop.windows.Clear(false, false);
        for (Lumo* l : owned) delete l;
        harness::TearDownScreen();
        gDesktop.cascadeX = gDesktop.cascadeY = 0;
    }
    // A managed, mapped window with this frame.
    Lumo* Add(const Rect& frame, bool mapped = true) {
        Lumo* l = new Lumo;
        l->frameRect = frame;
        l->mapped = mapped;
        owned.push_back(l);
        gDesktop.windows.InsertTail(l);
        return l;
    }
    Point Place(int w, int h, Point offset = {}, bool centre = false) {
        Point p;
        gDesktop.PlaceWindow(&p, Point{w, h}, offset, centre);
        return p;
    }
    // Places and manages the window where it was placed.
    Point PlaceAndAdd(int w, int h) {
        Point p = Place(w, h);
        Add(Rect{p.x, p.y, static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
        return p;
    }
    std::vector<Lumo*> owned;
};

TEST_F(PlacementTest, FreeSpotsRowByRow) {
    EXPECT_EQ(PlaceAndAdd(400, 300), (Point{0, 0}));
    EXPECT_EQ(PlaceAndAdd(400, 300), (Point{400, 0}));
    // 800 + 400 does not stay below the right limit: next row.
    EXPECT_EQ(PlaceAndAdd(400, 300), (Point{0, 300}));
    EXPECT_EQ(PlaceAndAdd(400, 300), (Point{400, 300}));
}

TEST_F(PlacementTest, ReachingTheRightLimitCountsAsNotFitting) {
    EXPECT_EQ(PlaceAndAdd(512, 200), (Point{0, 0}));
    EXPECT_EQ(PlaceAndAdd(512, 200), (Point{0, 200}));
    EXPECT_EQ(PlaceAndAdd(511, 200), (Point{512, 0}));
}

TEST_F(PlacementTest, MinimisedAndUnmappedWindowsLeaveTheirSpotFree) {
    Lumo* a = Add(Rect{0, 0, 400, 300});
    a->state = WS_MINIMIZED;
    Add(Rect{0, 0, 400, 300}, false);
    EXPECT_EQ(Place(400, 300), (Point{0, 0}));
}

TEST_F(PlacementTest, NoSpotAdvancesTheCursorPastTheWindowOnIt) {
    // A second window of the same size finds no spot right of or below the
    // first: the cursor advances by title height plus top border.
    EXPECT_EQ(PlaceAndAdd(600, 500), (Point{0, 0}));
    EXPECT_EQ(PlaceAndAdd(600, 500), (Point{24, 24}));
    EXPECT_EQ(gDesktop.cascadeX, 24);
    EXPECT_EQ(gDesktop.cascadeY, 24);
    EXPECT_EQ(PlaceAndAdd(600, 500), (Point{48, 48}));
}

TEST_F(PlacementTest, NoWindowOnTheCursorLeavesItWhereItIs) {
    Add(Rect{100, 100, 600, 500});
    EXPECT_EQ(PlaceAndAdd(600, 500), (Point{0, 0}));
    EXPECT_EQ(gDesktop.cascadeX, 0);
    // The next one finds that window on the cursor and advances it.
    EXPECT_EQ(PlaceAndAdd(600, 500), (Point{24, 24}));
}

TEST_F(PlacementTest, CascadeCountsTheBordersTwice) {
    // 24 + 1000 fits into 1024, but the border widths are added to the frame
    // width again (1032 > 1024): the cursor goes back to the left.
    EXPECT_EQ(PlaceAndAdd(1000, 700), (Point{0, 0}));
    EXPECT_EQ(PlaceAndAdd(1000, 700), (Point{0, 24}));
    EXPECT_EQ(gDesktop.cascadeX, 0);
    EXPECT_EQ(gDesktop.cascadeY, 24);
}

TEST_F(PlacementTest, CascadeComparesOffsetsWithAbsoluteEdges) {
    // With the work area below a 100-pixel panel, the bottom limit is the
    // area's absolute bottom (768) although the cursor is an offset from its
    // top: a cursor of 200 with a 520-high frame is kept and the frame ends
    // at 820, below the screen.
    gWorkArea = Rect{0, 100, 1024, 668};
    gDesktop.cascadeY = 200;
    SmartPlacement = false;
    EXPECT_EQ(Place(300, 520), (Point{0, 300}));
    EXPECT_EQ(gDesktop.cascadeY, 200);
    EXPECT_EQ(Place(300, 541), (Point{0, 100}));
    EXPECT_EQ(gDesktop.cascadeY, 0);
}

TEST_F(PlacementTest, OversizedFramesGoToTheCascadeWithoutScan) {
    gDesktop.cascadeX = 50;
    gDesktop.cascadeY = 30;
    Add(Rect{0, 0, 100, 100});
    // At least the root width less 5: cascadeX resets, the scan is skipped.
    EXPECT_EQ(Place(1019, 300), (Point{0, 30}));
    EXPECT_EQ(gDesktop.cascadeX, 0);
    EXPECT_EQ(gDesktop.cascadeY, 30);
    // One pixel narrower is scanned and finds the free row below.
    EXPECT_EQ(Place(1018, 300), (Point{0, 100}));
}

TEST_F(PlacementTest, WithoutSmartPlacementEveryWindowLandsOnTheCursor) {
    SmartPlacement = false;
    EXPECT_EQ(PlaceAndAdd(400, 300), (Point{0, 0}));
    EXPECT_EQ(PlaceAndAdd(400, 300), (Point{0, 0}));
    EXPECT_EQ(Place(400, 300, Point{1024, 0}), (Point{1024, 0}));
    gWorkArea = Rect{0, 30, 1024, 738};
    EXPECT_EQ(Place(400, 300, Point{0, 768}), (Point{0, 798}));
    EXPECT_EQ(gDesktop.cascadeX, 0);
    EXPECT_EQ(gDesktop.cascadeY, 0);
}

TEST_F(PlacementTest, PageOffsetShiftsTheScan) {
    Add(Rect{1024, 0, 400, 300});
    EXPECT_EQ(Place(400, 300, Point{1024, 0}), (Point{1424, 0}));
}

TEST_F(PlacementTest, CentredWindowsIgnoreWhatLiesThere) {
    Add(Rect{0, 0, 1024, 768});
    gWorkArea = Rect{0, 30, 1024, 738};
    EXPECT_EQ(Place(200, 100, Point{}, true), (Point{412, 364}));
    EXPECT_EQ(Place(201, 101, Point{1024, 0}, true), (Point{1436, 364}));
    EXPECT_EQ(gDesktop.cascadeX, 0);
}

TEST_F(PlacementTest, FindWindowKeepsTheManagedOrder) {
    Lumo* a = Add(Rect{0, 0, 10, 10});
    Lumo* b = Add(Rect{0, 0, 10, 10});
    a->client = 0x100;
    b->client = 0x200;
    EXPECT_EQ(gDesktop.FindWindow(0x200, false), b);
    EXPECT_EQ(gDesktop.FindWindow(0x300, false), nullptr);
    EXPECT_EQ(gDesktop.windows.head->item, a);
    EXPECT_EQ(gDesktop.windows.tail->item, b);
}

TEST_F(PlacementTest, AdoptedWindowsGetTheirInitialState) {
    ClickToFocus = true;
    ThumbSize = 0;
    // The pages exist before any window is adopted.
    Paging paging(IntPair{0, 0}, IntPair{1, 1});
    Paging* savedPaging = gPaging;
    gPaging = &paging;
    // Iconic in its WM_STATE: minimised, last in the unmapped list.
    Lumo* iconic = new Lumo;
    owned.push_back(iconic);
    iconic->flags = 0;
    gDesktop.AdoptWindow(iconic, IconicState);
    EXPECT_TRUE(iconic->state & WS_MINIMIZED);
    EXPECT_EQ(gFocusMgr.unmapped.tail->item, iconic);
    // Input hint false: never focused; otherwise shown and focused.
    Lumo* passive = new Lumo;
    owned.push_back(passive);
    passive->flags = 0;
    passive->wmHints = XAllocWMHints();
    passive->wmHints->flags = InputHint;
    passive->wmHints->input = False;
    gDesktop.AdoptWindow(passive, NormalState);
    EXPECT_TRUE(passive->HasFlag(WF_NO_FOCUS));
    EXPECT_TRUE(passive->shown);
    EXPECT_NE(gFocusLumo, passive);  // a window that takes no input is not focused
    Lumo* maxi = new Lumo;
    owned.push_back(maxi);
    maxi->flags = WF_INIT_MAXIMIZE;
    gDesktop.AdoptWindow(maxi, NormalState);
    EXPECT_TRUE(maxi->state & WS_MAXIMIZED);
    // The window list keeps the order of adoption.
    ASSERT_EQ(gDesktop.windows.count, 3);
    EXPECT_EQ(gDesktop.windows.head->item, iconic);
    EXPECT_EQ(gDesktop.windows.tail->item, maxi);
    // A window to close at once is not kept.
    Lumo* closing = new Lumo;
    closing->flags = WF_CLOSE_SOON;
    gDesktop.AdoptWindow(closing, NormalState);
    EXPECT_EQ(gDesktop.windows.count, 3);
    gFocusMgr.unmapped.Clear(false, false);
    gFocusLumo = nullptr;
    gPaging = savedPaging;
}

TEST_F(PlacementTest, CountWindowsOnPage) {
    UsePager = false;
    TransientNotMinimizable = true;
    Lumo* a = Add(Rect{0, 0, 10, 10});
    a->flags = 0;
    Lumo* b = Add(Rect{0, 0, 10, 10}, false);
    b->flags = 0;
    b->state = WS_MINIMIZED;
    Lumo* c = Add(Rect{0, 0, 10, 10});
    c->flags = WF_NO_TBUTTON;
    Lumo* d = Add(Rect{0, 0, 10, 10});
    d->flags = WF_TRANSIENT;
    Lumo* e = Add(Rect{0, 0, 10, 10}, false);
    e->flags = 0;
    EXPECT_EQ(gDesktop.CountWindowsOnPage(), 2);
    TransientNotMinimizable = false;
    EXPECT_EQ(gDesktop.CountWindowsOnPage(), 3);
    TransientNotMinimizable = true;
}

}  // namespace

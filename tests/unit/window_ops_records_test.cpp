// Maximise, minimise, restore, expand and tiling on window records without
// a display: the state word, the saved geometry and flags, the screen area
// a window is maximised in, and the rules the size hints impose.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xutil.h>

#include <vector>

#include "config/variables.h"
#include "core/screens.h"
#include "harness/wm_screen.h"
#include "shell/paging.h"
#include "wm/arrange.h"
#include "wm/desktop.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"

namespace {

// Runs the window operations on bare Lumo records against fixed globals: a 1024x768 screen whose
// work area is 740 high, and set title and frame sizes. The expected rectangles in the tests are
// worked out from these numbers, so changing one here changes them too.
class WindowOpsRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetUpScreen(1024, 768);
        gWorkArea = Rect{0, 0, 1024, 740};
        CenterWindowPos = true;
        UseTaskbar = false;
        UsePager = false;
        ArrangeWindowSpeed = 0;
        gTitleBarHeight = 20;
        gFrameTopHeight = 4;
        gFrameBottomHeight = gFrameLeftWidth = gFrameRightWidth = 4;
        gPaging = new Paging(IntPair{0, 0}, IntPair{1, 1});
    }
    void TearDown() override {
        // The desktop list holds the same pointers as owned, so it is emptied before the records
        // are deleted.
        gDesktop.windows.Clear(false, false);
        for (Lumo* l : owned) delete l;
        delete gPaging;
        gPaging = nullptr;
        harness::TearDownScreen();
    }
    // Makes a mapped window with title and border whose size hints impose no practical limit:
    // steps of 1 pixel and a maximum of 32767. The record stays owned by the fixture and goes to
    // the tail of the desktop list, so the list keeps the order of the Add calls, which the tiling
    // and cascade results follow.
    Lumo* Add(const Rect& frame) {
        Lumo* l = new Lumo;
        l->flags = WF_TITLE | WF_BORDER | WF_BORDER_EDGE;
        l->sizeHints.width_inc = l->sizeHints.height_inc = 1;
        l->sizeHints.max_width = l->sizeHints.max_height = 32767;
        l->SetFrameRect(frame, true, true);
        l->mapped = true;
        owned.push_back(l);
        gDesktop.windows.InsertTail(l);
        return l;
    }
    std::vector<Lumo*> owned;
};

TEST_F(WindowOpsRecordsTest, MaximiseAndRestoreKeepTheOldGeometryAndFlags) {
    Lumo* l = Add(Rect{100, 100, 300, 200});
    // Taken before maximising, which replaces the frame and drops WF_BORDER; the restore has to
    // bring back the client rectangle, the flags and the frame exactly.
    const Rect client = l->clientRect;
    const uint64_t flags = l->flags;
    ASSERT_TRUE(l->MaximizeWindow(false, false, false));
    EXPECT_EQ(l->state, WS_MAXIMIZED);
    EXPECT_EQ(l->frameRect, gWorkArea);
    EXPECT_FALSE(l->HasFlag(WF_BORDER)) << "a maximised window has no border";
    EXPECT_FALSE(l->MaximizeWindow(false, false, false)) << "already maximised";
    ASSERT_TRUE(l->RestoreWindow(false, false, false));
    EXPECT_EQ(l->state, 0u);
    EXPECT_EQ(l->flags, flags);
    EXPECT_EQ(l->clientRect, client);
    EXPECT_EQ(l->frameRect, (Rect{100, 100, 300, 200}));
    EXPECT_FALSE(l->RestoreWindow(false, false, false)) << "nothing to restore";
}

// The two states are separate bits. Minimising adds WS_MINIMIZED to WS_MAXIMIZED, the first
// restore takes away just the minimised bit, and a second restore is needed to get back to the
// 300x200 frame.
TEST_F(WindowOpsRecordsTest, MinimisedMaximisedWindowComesBackMaximised) {
    Lumo* l = Add(Rect{100, 100, 300, 200});
    ASSERT_TRUE(l->MaximizeWindow(false, false, false));
    ASSERT_TRUE(l->MinimizeWindow(false, false, false));
    EXPECT_EQ(l->state, WS_MAXIMIZED | WS_MINIMIZED);
    ASSERT_TRUE(l->RestoreWindow(false, false, false));
    EXPECT_EQ(l->state, WS_MAXIMIZED);
    EXPECT_EQ(l->frameRect, gWorkArea);
    ASSERT_TRUE(l->RestoreWindow(false, false, false));
    EXPECT_EQ(l->frameRect, (Rect{100, 100, 300, 200}));
    // Maximising a minimised window shows it maximised.
    ASSERT_TRUE(l->MinimizeWindow(false, false, false));
    ASSERT_TRUE(l->MaximizeWindow(false, false, false));
    EXPECT_EQ(l->state, WS_MAXIMIZED);
}

TEST_F(WindowOpsRecordsTest, RefusedForTheRootStrutsAndWindowsWithoutTaskButton) {
    EXPECT_FALSE(gRootLumo->MaximizeWindow(false, false, false));
    EXPECT_FALSE(gRootLumo->MinimizeWindow(false, false, false));
    EXPECT_FALSE(gRootLumo->ExpandWindow(15, false));
    Lumo* noButton = Add(Rect{0, 0, 100, 100});
    // This flag alone must block minimising. The state is checked besides the return value, so
    // that a refusal cannot leave a half-made change.
    noButton->SetFlags(WF_NO_TBUTTON);
    EXPECT_FALSE(noButton->MinimizeWindow(false, false, false));
    EXPECT_EQ(noButton->state, 0u);
    Lumo* panel = Add(Rect{0, 0, 1024, 30});
    // One filled strut rectangle makes the window a strut. That is asserted first, so the two
    // refusals below are known to have this cause.
    panel->strutRects[2] = Rect{0, 0, 1024, 30};
    ASSERT_TRUE(panel->HasStrut());
    EXPECT_FALSE(panel->MinimizeWindow(false, false, false));
    EXPECT_FALSE(panel->MaximizeWindow(false, false, false));
    EXPECT_EQ(panel->state, 0u);
}

TEST_F(WindowOpsRecordsTest, AWindowOnTheRightScreenIsMaximisedThere) {
    // A second screen right of the primary: the root spans both.
    gScreenRect = Rect{0, 0, 1824, 768};
    // The second area begins where the primary ends, at x 1024, and is 800 wide, which gives the
    // root width of 1824. It is lower than the root, 600 against 768, so a window maximised to the
    // wrong area shows up in the height too.
    gAreaRightOfPrimary = Rect{1024, 0, 800, 600};
    Lumo* l = Add(Rect{1300, 100, 300, 200});
    EXPECT_EQ(l->GetScreenArea(), 1);
    ASSERT_TRUE(l->MaximizeWindow(false, false, false));
    EXPECT_EQ(l->frameRect, gAreaRightOfPrimary);
    // On another page than the visible one it is the same screen area.
    Lumo* far = Add(Rect{1824 * 2 + 1300, 100, 300, 200});
    // The window's x is 2 * 1824 + 1300 = 4948. Less two whole root widths it is 1300, the same
    // place as the first window.
    EXPECT_EQ(far->GetScreenArea(), 1);
    Lumo* primary = Add(Rect{100, 100, 300, 200});
    EXPECT_EQ(primary->GetScreenArea(), 0);
}

TEST_F(WindowOpsRecordsTest, ExpandRightTouchesTheNearestOverlappingWindow) {
    // This window covers y 100 to 200 and its right edge starts at 300. Of the others, the one at
    // x 600 covers y 150 to 250 and so stands in the way, while the one at x 400 ends at y 50 and
    // does not.
    Lumo* l = Add(Rect{100, 100, 200, 100});
    Add(Rect{600, 150, 100, 100});  // overlaps vertically
    Add(Rect{400, 0, 50, 50});      // wholly above
    Lumo* hidden = Add(Rect{350, 100, 50, 50});
    hidden->state = WS_MINIMIZED;  // minimised windows do not count
    ASSERT_TRUE(l->ExpandWindow(2, false));
    EXPECT_EQ(l->frameRect.x, 100);
    // The right edge moves from 300 to 600, so the width grows from 200 to 500 and touches the
    // neighbour without a gap. The left edge and the height stay as they were.
    EXPECT_EQ(l->frameRect.x + static_cast<int32_t>(l->frameRect.width), 600);
    EXPECT_EQ(l->frameRect.height, 100u);
    // A window off every screen area is not expanded.
    Lumo* off = Add(Rect{5000, 5000, 100, 100});
    gPaging->origin = Point{0, 0};
    EXPECT_FALSE(off->ExpandWindow(15, false));
}

TEST_F(WindowOpsRecordsTest, TilingCentresAWindowThatCannotFillItsColumn) {
    // Three windows share a width of 1200, so a column is 400 wide. The panel takes no column
    // because it has a strut.
    gWorkArea = Rect{0, 0, 1200, 740};
    const Rect page{0, 0, 1200, 740};
    Lumo* a = Add(Rect{10, 10, 100, 100});
    Lumo* b = Add(Rect{20, 20, 100, 100});
    b->sizeHints.max_width = 300;
    Lumo* c = Add(Rect{30, 30, 100, 100});
    Lumo* panel = Add(Rect{0, 700, 1200, 40});
    panel->strutRects[3] = Rect{0, 700, 1200, 40};
    TileWindowsHorz(&gDesktop.windows, true, page);
    EXPECT_EQ(a->frameRect, (Rect{0, 0, 400, 740}));
    const uint32_t bw = 300 + 2 * (4 + 2);  // maximum width and the side borders
    EXPECT_EQ(b->frameRect.width, bw);
    // bw is 312, which leaves 88 of the 400 pixels free. Half of that goes to the left, so the
    // window starts at 400 + 44 = 444.
    EXPECT_EQ(b->frameRect.x, static_cast<int32_t>(400 + (400 - bw) / 2));
    EXPECT_EQ(c->frameRect.x, static_cast<int32_t>(400 + bw));
    EXPECT_EQ(panel->frameRect, (Rect{0, 700, 1200, 40})) << "struts are never moved";
}

TEST_F(WindowOpsRecordsTest, CascadeUsesTheTitleStep) {
    gWorkArea = Rect{0, 0, 1000, 700};
    std::vector<Lumo*> w;
    for (int i = 0; i < 3; ++i) w.push_back(Add(Rect{300, 300, 200, 150}));
    // The sticky window sits between the other two, so the test also shows that a skipped window
    // uses up no step: the third one lands at one step, not two.
    w[1]->SetFlags(WF_STICKY);
    const Rect page{0, 0, 1000, 700};
    OverlapWindows(&gDesktop.windows, false, page);
    // The title bar height plus the top frame height, 24 with the values of SetUp.
    const int s = 20 + 4;
    EXPECT_EQ(w[0]->frameRect, (Rect{0, 0, 200, 150}));
    EXPECT_EQ(w[1]->frameRect, (Rect{300, 300, 200, 150})) << "sticky: left alone on the page";
    EXPECT_EQ(w[2]->frameRect, (Rect{s, s, 200, 150}));
}

}  // namespace

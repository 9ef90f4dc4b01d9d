// Cascading and tiling real windows inside the work area, the page flavours
// that leave sticky windows alone, and windows with struts that are never
// moved.
#include <X11/Xatom.h>

#include <algorithm>

#include "harness/winops.h"

using harness::Box;
using harness::SizeHints;
using harness::ToString;
using harness::WinOpsTest;

namespace {

// Each test maps its windows, records the boxes it needs, sends one command and then polls the
// frame boxes, because the window manager moves them in its own process. The expected places are
// computed from the work area, not written as fixed pixels.
class ArrangeTest : public WinOpsTest {
protected:
    void SetUp() override {
        WinOpsTest::SetUp();
        // No move effect: the frames are at their places at once.
        StartWithFifo({"ArrangeWindowSpeed = 0"});
    }
    // A panel reserving 40 pixels at the top of the screen.
    Window MapPanel() {
        Window p = x->CreateWindow(0, 0, 1280, 40, "panel", "panel", "panel");
        // The order is left, right, top, bottom, so the third value reserves the top edge. The
        // array is of long because Xlib reads format 32 data as longs, also where a long has 64
        // bits.
        long strut[4] = {0, 0, 40, 0};
        XChangeProperty(x->dpy(), p, x->atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(strut), 4);
        x->Map(p);
        EXPECT_TRUE(x->WaitFor([&] { return FrameMapped(p); }));
        // Waiting for the new top edge keeps a test from computing its expected boxes from the
        // work area as it was before the panel.
        EXPECT_TRUE(x->WaitFor([&] { return WorkArea().y == 40; })) << ToString(WorkArea());
        return p;
    }
    std::vector<Window> MapWindows(int n, const char* prefix) {
        std::vector<Window> w;
        for (int i = 0; i < n; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            // Each window differs in place and width: number 2 opens at 340,320 and is 220 wide.
            // The index in the title lets a test name one window in a command, as with "page2".
            w.push_back(MapWindow(300 + 20 * i, 300 + 10 * i, 200 + 10 * i, 150, name.c_str()));
        }
        return w;
    }
    // The edges count as inside, so a frame that exactly fills the area passes.
    bool Inside(const Box& b, const Box& area) {
        return b.x >= area.x && b.y >= area.y && b.x + b.width <= area.x + area.width &&
               b.y + b.height <= area.y + area.height;
    }
};

TEST_F(ArrangeTest, CascadeStepsDiagonallyFromTheWorkAreaCorner) {
    Window panel = MapPanel();
    const Box panelBox = FrameBox(panel);
    std::vector<Window> w = MapWindows(3, "casc");
    std::vector<Box> sizes;
    // Taken before the cascade, since only the position may change: width and height are compared
    // with these afterwards.
    for (Window c : w) sizes.push_back(FrameBox(c));
    const Box wa = WorkArea();
    Send("ZORWM_OVERLAP");
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(w[0]).x == wa.x && FrameBox(w[0]).y == wa.y; }))
        << ToString(FrameBox(w[0])) << " work area " << ToString(wa);
    const Box second = FrameBox(w[1]);
    // The step is measured, not assumed: whatever the second frame moved right it must have moved
    // down too, and the third must lie at twice that. A second frame 25 right and 25 down puts the
    // third at 50,50 from the corner.
    const int step = second.x - wa.x;
    EXPECT_GT(step, 0);
    EXPECT_EQ(second.y - wa.y, step);
    EXPECT_TRUE(x->WaitFor([&] {
        return FrameBox(w[2]).x == wa.x + 2 * step && FrameBox(w[2]).y == wa.y + 2 * step;
    })) << ToString(FrameBox(w[2]));
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(FrameBox(w[i]).width, sizes[i].width);
        EXPECT_EQ(FrameBox(w[i]).height, sizes[i].height);
    }
    EXPECT_EQ(FrameBox(panel), panelBox);
}

TEST_F(ArrangeTest, TilingFillsTheWorkAreaInColumnsRowsAndAGrid) {
    Window panel = MapPanel();
    const Box panelBox = FrameBox(panel);
    std::vector<Window> w = MapWindows(5, "tile");
    const Box wa = WorkArea();

    Send("ZORWM_TILE_HORZ");
    // The division drops the remainder: a width of 1280 gives columns of 256 exactly, while a
    // height of 984 gives rows of 196 and leaves 4 pixels below the last one.
    const int colW = wa.width / 5;
    for (int i = 0; i < 5; ++i) {
        const Box want{wa.x + i * colW, wa.y, colW, wa.height};
        std::string last;
        EXPECT_TRUE(WaitFrameBox(w[i], want, &last))
            << i << ": " << last << " want " << ToString(want);
    }

    Send("ZORWM_TILE_VERT");
    const int rowH = wa.height / 5;
    for (int i = 0; i < 5; ++i) {
        const Box want{wa.x, wa.y + i * rowH, wa.width, rowH};
        std::string last;
        EXPECT_TRUE(WaitFrameBox(w[i], want, &last))
            << i << ": " << last << " want " << ToString(want);
    }

    // Five windows: three columns, two rows; the last one spans the two
    // remaining cells of the second row.
    Send("ZORWM_TILE_MATRIX");
    // At a width of 1280 a cell is 426 wide, so the last window gets 852 and ends 2 pixels short
    // of the right edge.
    const int cw = wa.width / 3, ch = wa.height / 2;
    const Box cells[5] = {{wa.x, wa.y, cw, ch},
                          {wa.x + cw, wa.y, cw, ch},
                          {wa.x + 2 * cw, wa.y, cw, ch},
                          {wa.x, wa.y + ch, cw, ch},
                          {wa.x + cw, wa.y + ch, 2 * cw, ch}};
    for (int i = 0; i < 5; ++i) {
        std::string last;
        EXPECT_TRUE(WaitFrameBox(w[i], cells[i], &last))
            << i << ": " << last << " want " << ToString(cells[i]);
        EXPECT_TRUE(Inside(FrameBox(w[i]), wa));
    }
    EXPECT_EQ(FrameBox(panel), panelBox);
}

TEST_F(ArrangeTest, AWindowWithAMaximumSizeIsCentredInItsColumn) {
    const Box wa = WorkArea();
    Window a = MapWindow(100, 100, 200, 150, "cola");
    Window b = MapWindow(150, 150, 200, 150, "colb", SizeHints{300, 0});
    Window c = MapWindow(200, 200, 200, 150, "colc");
    Send("ZORWM_TILE_HORZ");
    const int colW = wa.width / 3;
    std::string last;
    ASSERT_TRUE(WaitFrameBox(a, Box{wa.x, wa.y, colW, wa.height}, &last)) << last;
    // The limit holds for the client, not its frame, so the client's width is awaited first and
    // the centring is then worked out from the frame's width.
    ASSERT_TRUE(x->WaitFor([&] { return ClientBox(b).width == 300; })) << ToString(ClientBox(b));
    const Box fb = FrameBox(b);
    // With a work area 1280 wide from x 0 and a frame of 314, the cell starts at 426, the spare
    // 112 pixels are halved and the frame stands at 482. The third window then starts at 740, not
    // at 852.
    EXPECT_EQ(fb.x, wa.x + colW + (colW - fb.width) / 2);
    // The next column starts the narrow frame's width after the cell's start.
    EXPECT_TRUE(x->WaitFor([&] { return FrameBox(c).x == wa.x + colW + fb.width; }))
        << ToString(FrameBox(c));
}

TEST_F(ArrangeTest, PageFlavoursLeaveStickyWindowsAlone) {
    std::vector<Window> w = MapWindows(3, "page");
    Send("ZORWM_TOGGLE_STICKY page2");
    // The state must have arrived before the tiling is sent, or the window could still be counted
    // as an ordinary one.
    ASSERT_TRUE(x->WaitFor([&] { return HasState(w[2], "_NET_WM_STATE_STICKY"); }));
    const Box stickyBox = FrameBox(w[2]);
    const Box wa = WorkArea();
    Send("ZORWM_TILE_HORZ_INSCR");
    // Two windows share the width, since the sticky one gets no column.
    const int colW = wa.width / 2;
    std::string last;
    ASSERT_TRUE(WaitFrameBox(w[0], Box{wa.x, wa.y, colW, wa.height}, &last)) << last;
    ASSERT_TRUE(WaitFrameBox(w[1], Box{wa.x + colW, wa.y, colW, wa.height}, &last)) << last;
    // Checked once both others are in place, when the tiling has visibly run; earlier, an unmoved
    // box would prove nothing.
    EXPECT_EQ(FrameBox(w[2]), stickyBox);

    Send("ZORWM_MINIMIZE_ALL_INSCR");
    ASSERT_TRUE(x->WaitFor([&] { return !FrameMapped(w[0]) && !FrameMapped(w[1]); }));
    EXPECT_TRUE(FrameMapped(w[2]));
    Send("ZORWM_RESTORE_ALL_INSCR");
    ASSERT_TRUE(x->WaitFor([&] { return FrameMapped(w[0]) && FrameMapped(w[1]); }));

    // The "all" flavour takes the sticky window too.
    Send("ZORWM_TILE_HORZ");
    // Now three windows share the width and the sticky one takes the last column: at 1280 it
    // starts at 852 and is 426 wide.
    const int third = wa.width / 3;
    EXPECT_TRUE(WaitFrameBox(w[2], Box{wa.x + 2 * third, wa.y, third, wa.height}, &last)) << last;
}

TEST_F(ArrangeTest, CloseAllAsksEveryWindowOnThePage) {
    harness::ChildClient a(xvfb->display(), "closea", true);
    harness::ChildClient b(xvfb->display(), "closeb", true);
    // Both clients must be found before the command goes out, as a window that appears later could
    // miss the request.
    ASSERT_TRUE(x->WaitFor([&] {
        return harness::FindClient(*x, "closea") && harness::FindClient(*x, "closeb");
    })) << wm->Log();
    Send("ZORWM_CLOSE_ALL_INSCR");
    EXPECT_TRUE(harness::WaitUntil([&] {
        return a.deleteMessages() == 1 && b.deleteMessages() == 1;
    })) << a.deleteMessages()
        << " " << b.deleteMessages();
    // Asked, not killed.
    EXPECT_EQ(a.WaitExit(100), -1);
}

}  // namespace

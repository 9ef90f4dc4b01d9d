// The frame of a shaped client: its bounding shape is the client's shape
// joined with the title bar and the borders, and it follows the frame when
// the window is resized, before the client sends a shape of its own.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/extensions/shape.h>

using harness::Box;
using harness::ToString;
using harness::WinOpsTest;

namespace {

class FrameShapeTest : public WinOpsTest {
protected:
    void SetUp() override {
        WinOpsTest::SetUp();
        StartWithFifo();
        int event = 0, error = 0;
        ASSERT_TRUE(XShapeQueryExtension(x->dpy(), &event, &error));
    }
    // The bounding box of the frame's bounding shape, relative to the
    // frame; an empty box when the frame has no bounding shape of its own.
    Box FrameShapeBox(Window client) {
        Box b;
        const Window frame = FrameOf(client);
        if (!frame) return b;
        Bool bShaped = False, cShaped = False;
        int bx, by, cx, cy;
        unsigned bw, bh, cw, ch;
        if (!XShapeQueryExtents(x->dpy(), frame, &bShaped, &bx, &by, &bw, &bh, &cShaped, &cx, &cy,
                                &cw, &ch) ||
            !bShaped)
            return b;
        return Box{bx, by, static_cast<int>(bw), static_cast<int>(bh)};
    }
    // Whether the point (relative to the frame) lies in the frame's bounding
    // shape.
    bool InFrameShape(Window client, int px, int py) {
        const Window frame = FrameOf(client);
        if (!frame) return false;
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(x->dpy(), frame, ShapeBounding, &count, &ordering);
        bool in = false;
        for (int i = 0; i < count && !in; ++i)
            in = px >= r[i].x && py >= r[i].y && px < r[i].x + r[i].width &&
                 py < r[i].y + r[i].height;
        if (r) XFree(r);
        return in;
    }
};

TEST_F(FrameShapeTest, ShapedFrameFollowsAResize) {
    // The client is shaped before it is mapped: its whole area less a notch
    // at the top-left.
    Window w = x->CreateWindow(100, 100, 200, 150, "shaped", "shaped", "Shaped");
    XRectangle parts[2] = {{20, 0, 180, 20}, {0, 20, 200, 130}};
    XShapeCombineRectangles(x->dpy(), w, ShapeBounding, 0, 0, parts, 2, ShapeSet, Unsorted);
    x->Map(w);
    ASSERT_TRUE(WaitFramed(w)) << wm->Log();
    auto fits = [&](const Box& shape) {
        const Box f = FrameBox(w);
        return shape == Box{0, 0, f.width, f.height};
    };
    ASSERT_TRUE(x->WaitFor([&] { return fits(FrameShapeBox(w)); }))
        << "shape " << ToString(FrameShapeBox(w)) << " frame " << ToString(FrameBox(w)) << "\n"
        << wm->Log();
    const Box small = FrameBox(w);
    const Box client = ClientBox(w);
    const int cx = client.x - small.x, cy = client.y - small.y;
    // The notch is cut out of the frame at the client's place.
    EXPECT_FALSE(InFrameShape(w, cx + 5, cy + 5));
    EXPECT_TRUE(InFrameShape(w, cx + 25, cy + 5));

    // The client asks for a larger size (a ConfigureRequest) and keeps its
    // shape: the frame's shape grows with the frame, the borders and title
    // bar included.
    XResizeWindow(x->dpy(), w, 320, 240);
    XFlush(x->dpy());
    ASSERT_TRUE(x->WaitFor([&] { return ClientBox(w).width == 320; }))
        << ToString(ClientBox(w)) << "\n"
        << wm->Log();
    ASSERT_TRUE(x->WaitFor([&] { return fits(FrameShapeBox(w)); }))
        << "shape " << ToString(FrameShapeBox(w)) << " frame " << ToString(FrameBox(w));
    const Box big = FrameBox(w);
    EXPECT_GT(big.width, small.width);
    EXPECT_GT(big.height, small.height);
    // The bottom-right corner of the grown frame is border, inside the shape;
    // the client's notch is still cut out.
    EXPECT_TRUE(InFrameShape(w, big.width - 1, big.height - 1));
    EXPECT_FALSE(InFrameShape(w, cx + 5, cy + 5));
}

}  // namespace

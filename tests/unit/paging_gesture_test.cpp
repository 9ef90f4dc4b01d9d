// Strokes of the rubber band on the free desktop and the functions they run.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include "shell/paging_gesture.h"

#include "functions/function_numbers.h"

namespace {

struct Stroke {
    Rect band;
    Point from;
    uint32_t function;
};

TEST(PagingGesture, StrokesPageOrToggleThePager) {
    const Stroke cases[] = {
        // Flat and wide: left or right by the side the drag went to.
        {{100, 200, 300, 40}, {400, 200}, ZORWM_RIGHT_PAGING},
        {{100, 200, 300, 40}, {100, 200}, ZORWM_LEFT_PAGING},
        // Large and square: the full-screen pager.
        {{100, 100, 300, 300}, {100, 100}, ZORWM_TOGGLE_FULLSCREEN_PAGER},
        {{100, 100, 300, 399}, {100, 100}, ZORWM_TOGGLE_FULLSCREEN_PAGER},
        // Tall and narrow: down when the drag went up, else up.
        {{100, 100, 40, 300}, {100, 400}, ZORWM_DOWN_PAGING},
        {{100, 100, 40, 300}, {100, 100}, ZORWM_UP_PAGING},
        // Wide but taller than a flat stroke and not square.
        {{0, 0, 250, 120}, {250, 0}, ZORWM_RIGHT_PAGING},
        // Too short, too small or too large for any stroke.
        {{100, 100, 90, 40}, {100, 100}, 0},
        {{100, 100, 50, 50}, {100, 100}, 0},
        {{0, 0, 800, 400}, {0, 0}, ZORWM_TOGGLE_FULLSCREEN_PAGER},
        {{0, 0, 350, 800}, {0, 0}, ZORWM_TOGGLE_FULLSCREEN_PAGER},
        {{0, 0, 0, 0}, {0, 0}, 0},
    };
    for (const Stroke& c : cases)
        EXPECT_EQ(PagingGestureFunction(c.band, c.from, 100, 300), c.function)
            << c.band.x << "," << c.band.y << " " << c.band.width << "x" << c.band.height;
}

TEST(PagingGesture, TheBandStaysOffTheTaskbar) {
    const Rect band{100, 600, 200, 200};
    // Bottom bar at y 720: the band ends at its top.
    Rect r = ClipBandToTaskbar(band, 0, Rect{0, 720, 1024, 48}, Rect{0, 0, 1024, 720});
    EXPECT_EQ(r.y, 600);
    EXPECT_EQ(r.height, 120u);
    // Top bar: the band starts at the work area.
    r = ClipBandToTaskbar(Rect{100, 10, 50, 100}, 1, Rect{0, 0, 1024, 48}, Rect{0, 48, 1024, 720});
    EXPECT_EQ(r.y, 48);
    EXPECT_EQ(r.height, 62u);
    // Left and right bars.
    r = ClipBandToTaskbar(Rect{10, 100, 100, 50}, 2, Rect{0, 0, 48, 768}, Rect{48, 0, 976, 768});
    EXPECT_EQ(r.x, 48);
    EXPECT_EQ(r.width, 62u);
    r = ClipBandToTaskbar(Rect{900, 100, 100, 50}, 3, Rect{976, 0, 48, 768}, Rect{0, 0, 976, 768});
    EXPECT_EQ(r.width, 76u);
    // Inside the work area nothing changes.
    r = ClipBandToTaskbar(Rect{100, 100, 50, 50}, 0, Rect{0, 720, 1024, 48}, Rect{0, 0, 1024, 720});
    EXPECT_EQ(r.height, 50u);
}

}  // namespace

// The start menu's opening slide runs from the main loop: while it slides
// dar-od answers other clients and takes the keyboard, and it ends where
// and as a menu opened without the slide stands.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/managed.h"

namespace {

using Clock = std::chrono::steady_clock;

class MenuSlideTest : public TaskbarTest {
protected:
    // A start menu of n entries, sliding at the top speed: a menu as high
    // as the screen takes some seconds.
    void StartWithEntries(int n, int speed) {
        const std::string menu = tree->system() + "/startmenu";
        harness::Run({"rm", "-rf", menu});
        harness::Run({"mkdir", "-p", menu});
        for (int i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d", i);
            harness::WriteFile(menu + "/e" + name + ".desktop",
                               std::string("[Desktop Entry]\nType=Application\nName=Entry ") +
                                   name + "\nExec=true\n");
        }
        Start(0, {"StartMenuMapSpeed = " + std::to_string(speed)});
    }
    static long Ms(Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }
    std::vector<unsigned long> Picture(const Box& b) {
        return harness::PixelsOf(*x, x->root(), b.x, b.y, b.width, b.height);
    }
};

TEST_F(MenuSlideTest, EscapeClosesAndClientsAreServedWhileItSlides) {
    StartWithEntries(40, 100);
    // Escape right after the map closes it at once, in its slide.
    Send("ZORWM_POPUP_START_MENU");
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    EXPECT_LT(Geometry(menu).height, 600) << "the slide was over before the Escape";
    Xdo({"key", "Escape"});
    auto t0 = Clock::now();
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); }, std::chrono::seconds(3)))
        << Shot("slide-escape");
    EXPECT_LT(Ms(Clock::now() - t0), 1000);
    // Another client's request is answered within a few frames.
    Send("ZORWM_POPUP_START_MENU");
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    t0 = Clock::now();
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_LT(Ms(Clock::now() - t0), 300) << "the loop waited on the slide";
    EXPECT_LT(Geometry(menu).height, 600) << "the slide was over before the request";
}

TEST_F(MenuSlideTest, TheSlideEndsAsTheMenuShowsWithoutIt) {
    StartWithEntries(3, 0);
    // The menu opened without the slide.
    Send("ZORWM_POPUP_START_MENU");
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    const Box still = Geometry(menu);
    const std::vector<unsigned long> before = Picture(still);
    Send("ZORWM_POPDOWN_ALL_MENU");
    ASSERT_TRUE(x->WaitFor([&] { return Menus().empty(); }));
    // With the slide it ends in the same place, drawn the same.
    Send("ZORWM_UPDATE_VAL StartMenuMapSpeed 60");
    Send("ZORWM_POPUP_START_MENU");
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(menu) == still; }, std::chrono::seconds(5)))
        << harness::ToString(Geometry(menu)) << " " << harness::ToString(still);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(before == Picture(still)) << Shot("slide-end");
}

// Openings, closings, reloads and presses in any order while menus slide:
// dar-od lives, ends with at most one start menu open, and it stands as a
// menu opened without the slide.
TEST_F(MenuSlideTest, ABurstOfOpeningsAndReloadsDuringSlides) {
    StartWithEntries(40, 100);
    const char* const lines[] = {"ZORWM_POPUP_START_MENU", "ZORWM_UPDATE_STARTMENU",
                                 "ZORWM_POPDOWN_ALL_MENU", "ZORWM_POPUP_START_MENU",
                                 "ZORWM_POPUP_START_MENU"};
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        Send(lines[(seed >> 16) % 5]);
        if (i % 7 == 0) Xdo({"mousemove", "40", std::to_string(300 + i), "click", "1"});
        if (i % 11 == 0) Xdo({"key", "Down"});
    }
    Send("ZORWM_POPDOWN_ALL_MENU");
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << Shot("slide-burst");
    Send("ZORWM_POPUP_START_MENU");
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(menu).height == 768; }, std::chrono::seconds(8)))
        << harness::ToString(Geometry(menu));
}

}  // namespace

// A menu item's SVG or PNG icon is decoded when the menu first shows it:
// after the start dar-od has not loaded the SVG loader; once the desktop
// menu opens, the icon's pixels are there, at the size laid out before.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/screen_probe.h"

namespace {

class MenuIconLoadTest : public harness::EwmhTest {
protected:
    // The libraries dar-od has mapped.
    std::string Maps() { return harness::ReadFile("/proc/" + std::to_string(wm->pid()) + "/maps"); }
    // Opens the desktop menu with a right click on the root.
    Window OpenDesktopMenu() {
        harness::Run({"xdotool", "mousemove", "300", "200", "click", "3"},
                     tree->env(xvfb->display()));
        Window menu = 0;
        EXPECT_TRUE(x->WaitFor([&] {
            std::vector<Window> shown = harness::ShownOfType(*x, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
            menu = shown.empty() ? 0 : shown.back();
            return menu != 0;
        })) << wm->Log();
        return menu;
    }
};

TEST_F(MenuIconLoadTest, AnSvgIconIsDecodedWhenTheMenuShowsIt) {
    const std::string icon = tree->home() + "/red.svg";
    ASSERT_TRUE(
        harness::WriteFile(icon,
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                           "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>\n"));
    Start({"MenuColor = #c0c0c0"}, {"[DesktopMenu]", "\"Red\" \"" + icon + "\" \"\" \"true\"",
                                    "\"Plain\" \"\" \"\" \"true\""});
    Idle();
    EXPECT_EQ(Maps().find("svg.so"), std::string::npos) << "the SVG loader is loaded at start";

    const Window menu = OpenDesktopMenu();
    ASSERT_NE(menu, 0u);
    // The first item's icon: red pixels near its left edge.
    EXPECT_TRUE(x->WaitFor([&] {
        for (int px = 2; px < 30; ++px)
            if ((harness::PixelAt(*x, menu, px, 12) & 0xffffff) == 0xff0000) return true;
        return false;
    })) << harness::Screenshot(xvfb->display(), "menu-svg-icon")
        << "\n"
        << wm->Log();
    EXPECT_NE(Maps().find("svg.so"), std::string::npos);
    harness::Run({"xdotool", "key", "Escape"}, tree->env(xvfb->display()));
}

// PNG icons: those close to the item size keep their own size (one a bit
// taller makes every item taller), one far from it is scaled to the item
// size; each is drawn whole at the first opening and the items are laid
// out as with pictures decoded at start.
TEST_F(MenuIconLoadTest, PngIconsAreDrawnAtTheirSizeWhenTheMenuFirstShowsThem) {
    const std::string small = tree->home() + "/small.png", large = tree->home() + "/large.png";
    const std::string taller = tree->home() + "/taller.png";
    for (auto [path, side] : {std::pair{small, 14}, std::pair{large, 40}, std::pair{taller, 19}}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        harness::RunResult r = harness::Run({"convert", "-size", size, "xc:#ff0000", path});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    Start({"MenuColor = #c0c0c0"}, {"[DesktopMenu]", "\"Small\" \"" + small + "\" \"\" \"true\"",
                                    "\"Large\" \"" + large + "\" \"\" \"true\"",
                                    "\"Taller\" \"" + taller + "\" \"\" \"true\""});
    Idle();
    const Window menu = OpenDesktopMenu();
    ASSERT_NE(menu, 0u);
    // The red boxes down the menu's left side: width and height of each.
    auto Boxes = [&] {
        std::vector<std::pair<int, int>> boxes;
        int rows = 0, widest = 0;
        for (int py = 0; py < 96; ++py) {
            int red = 0;
            for (int px = 0; px < 40; ++px) {
                // Scaling leaves a solid red a step off (#fe0101).
                const unsigned long p = harness::PixelAt(*x, menu, px, py);
                red += (p >> 16 & 0xff) >= 0xf0 && (p >> 8 & 0xff) <= 0x10 && (p & 0xff) <= 0x10;
            }
            if (red) ++rows, widest = std::max(widest, red);
            if (!red && rows) boxes.push_back({widest, rows}), rows = widest = 0;
        }
        return boxes;
    };
    const std::vector<std::pair<int, int>> expected = {{14, 14}, {16, 16}, {19, 19}};
    std::vector<std::pair<int, int>> seen;
    EXPECT_TRUE(x->WaitFor([&] { return (seen = Boxes()) == expected; }))
        << seen.size() << " boxes, the first " << (seen.empty() ? 0 : seen[0].first) << "x"
        << (seen.empty() ? 0 : seen[0].second) << ", the last "
        << (seen.empty() ? 0 : seen.back().first) << "x" << (seen.empty() ? 0 : seen.back().second)
        << "\n"
        << harness::Screenshot(xvfb->display(), "menu-png-icons") << "\n"
        << wm->Log();
    harness::Run({"xdotool", "key", "Escape"}, tree->env(xvfb->display()));
}

}  // namespace

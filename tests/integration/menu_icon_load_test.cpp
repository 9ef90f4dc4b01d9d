// A menu item's SVG icon is decoded when the menu first shows it: after the
// start dar-od has not loaded the SVG loader; once the desktop menu opens,
// the icon's pixels are there.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include <X11/Xlib.h>

#include <string>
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

    harness::Run({"xdotool", "mousemove", "300", "200", "click", "3"}, tree->env(xvfb->display()));
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] {
        std::vector<Window> shown = harness::ShownOfType(*x, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
        menu = shown.empty() ? 0 : shown.back();
        return menu != 0;
    })) << wm->Log();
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

}  // namespace

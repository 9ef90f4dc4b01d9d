// What the start leaves until the root objects are made and the desktop is
// drawn: the menus' item pictures (looked up from the main loop) and the
// keymap that setxkbmap makes the server compile. Both come in dar-od's
// log after "Session management started", which is written while the root
// objects are made, before the taskbar maps.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include <string>

#include "harness/ewmh_client.h"
#include "harness/process.h"

namespace {

class StartupOrderTest : public harness::EwmhTest {};

TEST_F(StartupOrderTest, MenuPicturesAndTheKeymapComeAfterTheRootObjects) {
    // A picture that does not load logs its path when it is looked up.
    const std::string broken = tree->home() + "/broken-picture.xpm";
    ASSERT_TRUE(harness::WriteFile(broken, "not a picture\n"));
    Start({}, {"[DesktopMenu]", "\"Broken\" \"" + broken + "\" \"\" \"true\""});
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    for (const std::string& later : {broken, std::string("'setxkbmap' called")}) {
        ASSERT_TRUE(wm->WaitForLog(later)) << later << "\n" << wm->Log();
        const std::string log = wm->Log();
        EXPECT_LT(log.find("Session management started"), log.find(later)) << later << "\n" << log;
    }
}

}  // namespace

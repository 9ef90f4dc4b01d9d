// Start-menu entries run from the menu: the program starts in the entry's
// working folder and the entry joins the recently used programs.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class StartMenuRunTest : public TaskbarTest {};

TEST_F(StartMenuRunTest, AnEntryStartsInItsFolderAndJoinsTheRecentPrograms) {
    const std::string work = tree->root() + "/gamma-work", out = tree->root() + "/gamma-pwd";
    harness::Run({"mkdir", "-p", tree->system() + "/startmenu/recents", work});
    harness::WriteFile(tree->system() + "/startmenu/alpha.desktop",
                       "[Desktop Entry]\nType=Application\nName=Alpha\nExec=true\n");
    harness::WriteFile(tree->system() + "/startmenu/gamma.desktop",
                       "[Desktop Entry]\nType=Application\nName=Gamma\nPath=" + work +
                           "\nExec=sh -c \"pwd > " + out + "\"\n");
    Start(0, {"UseStartButton = true", "NoStartButtonTitle = true", "StartMenuMapSpeed = 0"});
    const Box button = WaitStartButton();
    ASSERT_EQ(button.width, 48) << wm->Log();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    std::vector<Box> rows;
    for (Window c : Children(menu)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && a.height > 20)
            rows.push_back(Geometry(c));
    }
    std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    // The entries come after the folders in name order: Gamma last.
    ASSERT_GE(rows.size(), 2u) << Shot("recents-rows");
    const Box gamma = rows.back();
    Click(gamma.x + 30, gamma.y + static_cast<int>(gamma.height) / 2);
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(out) == work + "\n"; }))
        << harness::ReadFile(out) << Shot("gamma-run");
    const std::string recent = tree->home() + "/.zor/startmenu/recents/gamma.desktop";
    EXPECT_TRUE(harness::WaitUntil([&] { return access(recent.c_str(), F_OK) == 0; }))
        << Shot("recents-run") << wm->Log();
    EXPECT_NE(harness::ReadFile(recent).find("Name=Gamma"), std::string::npos);
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); }));
}

}  // namespace

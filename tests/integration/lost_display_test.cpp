// The X server killed under a busy dar-od (the shipped theme, the taskbar,
// terminals, a menu open): dar-od ends with its log line and code 1, without
// a failed assertion of the font libraries or a sanitizer report.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <signal.h>

#include <string>
#include <vector>

namespace {

class LostDisplayTest : public TaskbarTest {};

TEST_F(LostDisplayTest, AKilledServerEndsDarOdCleanly) {
    tree->UseShippedTheme();
    const std::string rc = tree->system() + "/en.rar-orud";
    std::string text = harness::ReadFile(rc) + "\n[Variables]\n";
    for (const char* s : {"UseTaskbar = true", "TaskbarHeight = 51", "TaskbarButtonHeight = 45",
                          "UseStartButton = true", "GradWindowMapSpeed = 0"})
        text += std::string(s) + "\n";
    ASSERT_TRUE(harness::WriteFile(rc, text));
    // A UTF-8 locale: the fonts are Xft's (fontconfig's), as in a session.
    StartWm({}, {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}});
    WaitKeymapApplied();
    harness::TempDir tmp;
    std::vector<pid_t> terms;
    for (int i = 0; i < 2; ++i)
        terms.push_back(harness::Spawn(
            {"xterm", "-geometry", "40x10+" + std::to_string(100 + 300 * i) + "+100", "-e", "sleep",
             "300"},
            tree->env(xvfb->display()), tmp / "out", tmp / ("err" + std::to_string(i))));
    MapWindow(200, 400, 300, 150, "lost display");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(3, &buttons)) << Shot("lost-start") << wm->Log();
    // The desktop menu and a submenu stay open.
    Click(900, 300, 3);
    ASSERT_TRUE(x->WaitFor([&] { return !Menus().empty(); })) << Shot("lost-menu");
    harness::Run({"xdotool", "key", "--delay", "30", "Down", "Down", "Right"},
                 tree->env(xvfb->display()));
    x.reset();
    ASSERT_EQ(kill(xvfb->pid(), SIGKILL), 0);
    EXPECT_EQ(wm->WaitExit(), 1) << wm->Log();
    const std::string log = wm->Log();
    EXPECT_NE(log.find("Fatal X I/O error catched!"), std::string::npos) << log;
    for (const char* bad : {"Assertion", "Sanitizer", "runtime error"})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
    expectRunningAtEnd = false;
    for (pid_t t : terms) {
        kill(t, SIGKILL);
        harness::WaitExit(t, std::chrono::seconds(10));
    }
}

}  // namespace

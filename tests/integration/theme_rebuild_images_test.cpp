// Theme rebuilds that load pictures through the image library while the
// rebuild's drawing leaves a burst of events for dar-od: a start button with
// an icon file, the theme switched on and off again and again, with two
// terminals on the screen.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using ThemeRebuildImagesTest = TaskbarTest;

// A 16x16 picture of one colour that nothing else on the screen has.
const char* const kIconXpm =
    "/* XPM */\n"
    "static char *icon[] = {\n"
    "\"16 16 1 1\",\n"
    "\"x c #FF00FF\",\n";

constexpr unsigned long kIconColour = 0xff00ff;
constexpr int kWindows = 10;

std::string IconXpm() {
    std::string s = kIconXpm;
    for (int i = 0; i < 16; ++i) s += std::string("\"") + std::string(16, 'x') + "\",\n";
    return s + "};\n";
}

TEST_F(ThemeRebuildImagesTest, AStartButtonIconSurvivesThemeSwitchesWithClientsAround) {
    harness::TempDir tmp;
    const std::string icon = tmp / "start.xpm";
    ASSERT_TRUE(harness::WriteFile(icon, IconXpm()));
    Start(0, {"UseStartButton = true", "StartButtonIcon = \"" + icon + "\""});
    std::vector<pid_t> terms;
    for (int i = 0; i < 2; ++i)
        terms.push_back(harness::Spawn(
            {"xterm", "-geometry", "40x10+" + std::to_string(100 + 300 * i) + "+100", "-e", "sleep",
             "300"},
            tree->env(xvfb->display()), tmp / "out", tmp / ("err" + std::to_string(i))));
    // More windows, more drawing in each rebuild.
    for (int i = 0; i < kWindows; ++i) MapWindow(50 + 30 * i, 300, 150, 80, "w");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(2 + kWindows, &buttons)) << wm->Log();
    // The start button: the bar's button at its inner window's origin.
    auto startButton = [&] {
        Window bar = Bar();
        std::vector<Window> inner = bar ? Children(bar) : std::vector<Window>{};
        for (Window c : inner.empty() ? std::vector<Window>{} : Children(inner[0])) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable && a.x <= 4 &&
                a.y <= 4 && a.width > 8)
                return Geometry(c);
        }
        return Box{};
    };
    auto iconShown = [&] {
        const Box b = startButton();
        return b.width > 0 && CountColour(b, kIconColour) >= 100;
    };
    ASSERT_TRUE(x->WaitFor(iconShown)) << Shot("icon-start");
    bool rebuilt = true;
    for (int round = 0; round < 15 && rebuilt; ++round) {
        for (const char* theme : {" slate", ""}) {
            const Window before = Bar();
            Send(std::string("ZORWM_UPDATE_VAL DecorTheme") + theme);
            rebuilt = rebuilt && x->WaitFor([&] { return Bar() && Bar() != before; });
            EXPECT_TRUE(rebuilt) << "round " << round << theme << Shot("icon-rebuild");
        }
    }
    EXPECT_TRUE(wm->Alive()) << wm->Log();
    EXPECT_EQ(wm->Log().find("Fatal X I/O"), std::string::npos) << wm->Log();
    EXPECT_TRUE(x->WaitFor(iconShown)) << Shot("icon-end");
    EXPECT_TRUE(WaitButtons(2 + kWindows, &buttons)) << Shot("icon-end");
    for (size_t i = 0; i < terms.size(); ++i) {
        const pid_t t = terms[i];
        int status = 0;
        EXPECT_EQ(waitpid(t, &status, WNOHANG), 0)
            << "a terminal ended (status " << status
            << "): " << harness::ReadFile(tmp / ("err" + std::to_string(i)));
        kill(t, SIGTERM);
        if (harness::WaitExit(t, std::chrono::seconds(10)) == -1) {
            kill(t, SIGKILL);
            harness::WaitExit(t, std::chrono::seconds(5));
        }
    }
}

}  // namespace

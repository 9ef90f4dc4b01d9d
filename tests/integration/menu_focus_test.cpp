// The focus after a menu of the bar closes: the start menu and the taskbar
// menu, closed with Escape or by running one of their items, give the focus
// back to the window that had it, so that typing goes on reaching it.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/ewmh_client.h"

namespace {

class MenuFocusTest : public TaskbarTest {
protected:
    void SetUp() override {
        TaskbarTest::SetUp();
        const std::string menu = tree->system() + "/startmenu/";
        // The start menu holds one harmless entry (no exit to hit).
        unlink((menu + "exit.desktop").c_str());
        harness::WriteFile(menu + "alpha.desktop",
                           "[Desktop Entry]\nType=Application\nName=Alpha\nExec=true\n");
        Start(0, {"UseStartButton = true", "NoStartButtonTitle = true", "StartMenuMapSpeed = 0",
                  "[TaskbarMenu]", "\"Nothing\" \"\" \"\" \"true\""});
    }
    // The menu's rows (item windows taller than a separator), top first.
    std::vector<Box> Rows(Window menu) {
        std::vector<Box> rows;
        for (Window c : Children(menu)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
                a.c_class == InputOutput && a.height > 12)
                rows.push_back(Geometry(c));
        }
        std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
        return rows;
    }
    bool Focused(Window w) {
        return x->WaitFor([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(x->dpy(), &focus, &revert);
            return focus == w && harness::ActiveWindow(*x) == w;
        });
    }
    Window OpenMenu(bool startMenu) {
        if (startMenu) {
            const Box b = WaitStartButton();
            Click(b.x + 24, b.y + 22);
        } else {
            // Free bar space, right of the one task button.
            Click(700, 768 - 20, 3);
        }
        Window menu = 0;
        x->WaitFor([&] { return (menu = OneMenu()) != 0; });
        return menu;
    }
};

TEST_F(MenuFocusTest, ClosingOrRunningABarMenuGivesTheFocusBack) {
    Window term = MapWindow(100, 100, 300, 200, "term");
    ASSERT_TRUE(term);
    std::vector<Box> buttons;
    ASSERT_TRUE(x->WaitFor([&] { return (buttons = Buttons()).size() == 1; })) << Shot("bar");
    ASSERT_TRUE(Focused(term)) << wm->Log();
    for (bool startMenu : {true, false}) {
        for (bool run : {false, true}) {
            SCOPED_TRACE(std::string(startMenu ? "start menu" : "taskbar menu") +
                         (run ? ", an item run" : ", Escape"));
            Window menu = OpenMenu(startMenu);
            ASSERT_TRUE(menu) << Shot("menu") << wm->Log();
            if (run) {
                std::vector<Box> rows = Rows(menu);
                ASSERT_FALSE(rows.empty()) << Shot("rows");
                const Box r = rows.back();
                Click(r.x + r.width / 2, r.y + r.height / 2);
            } else {
                harness::Run({"xdotool", "key", "Escape"}, tree->env(xvfb->display()));
            }
            ASSERT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << Shot("closed");
            EXPECT_TRUE(Focused(term)) << Shot("focus") << wm->Log();
        }
    }
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace

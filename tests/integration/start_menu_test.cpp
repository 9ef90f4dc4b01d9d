// The start button and the start menu on the screen: where the menu opens
// beside the bar, the pressed button while it is open, the start-button
// menu, the logo column, and the auto-hiding bar that an open start menu
// keeps on the screen.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include "harness/cursor_probe.h"
#include "harness/managed.h"
#include "helpers/xdnd_peer.h"

#include <X11/cursorfont.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kFocus = 0xff00ff, kLogo = 0x10e010, kMenuActive = 0x3050f0;

class StartMenuTest : public TaskbarTest {
protected:
    void StartWithButton(int position, std::vector<std::string> extra = {}) {
        const std::string menu = tree->system() + "/startmenu/";
        harness::WriteFile(menu + "alpha.desktop",
                           "[Desktop Entry]\nType=Application\nName=Alpha\nExec=true\n");
        harness::WriteFile(menu + "Utility/beta.desktop",
                           "[Desktop Entry]\nType=Application\nName=Beta\nExec=true\n");
        std::vector<std::string> s = {"UseStartButton = true", "NoStartButtonTitle = true",
                                      "ButtonStringActiveColor = #ff00ff",
                                      "MenuActiveColor = #3050f0", "StartMenuMapSpeed = 0"};
        s.insert(s.end(), extra.begin(), extra.end());
        Start(position, s);
    }
};

struct PlaceCase {
    int position;
    const char* name;
};

class StartMenuPlaceTest : public StartMenuTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(StartMenuPlaceTest, AClickOpensTheMenuBesideTheBarAndASecondClosesIt) {
    const int position = GetParam().position;
    StartWithButton(position);
    const Box button = WaitStartButton();
    ASSERT_EQ(button.width, 48) << Shot("startbutton") << wm->Log();
    EXPECT_EQ(CountColour(button, kFocus), 0);
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }))
        << Shot("startmenu-" + std::string(GetParam().name)) << wm->Log();
    const Box m = Geometry(menu);
    // Bottom: 4 pixels over the bar; right: at the screen's right edge below
    // the start button; top and left: just below the first row or button.
    const Box want[] = {{2, 717 - m.height + 4, m.width, m.height},
                        {2, 47, m.width, m.height},
                        {2, 47, m.width, m.height},
                        {1024 - m.width - 2, 47, m.width, m.height}};
    EXPECT_EQ(m, want[position]) << harness::ToString(m);
    // While it is open the button is down, with its dashed focus rectangle.
    EXPECT_TRUE(x->WaitFor([&] { return CountColour(button, kFocus) > 20; }))
        << Shot("startmenu-" + std::string(GetParam().name));
    Click(button.x + 24, button.y + 22);
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << Shot("startmenu-closed");
    EXPECT_TRUE(x->WaitFor([&] { return CountColour(button, kFocus) == 0; }));
    // Pressed again, it opens again.
    Click(button.x + 24, button.y + 22);
    EXPECT_TRUE(x->WaitFor([&] { return OneMenu() != 0; }));
}

INSTANTIATE_TEST_SUITE_P(Edges, StartMenuPlaceTest,
                         ::testing::Values(PlaceCase{0, "Bottom"}, PlaceCase{3, "Right"}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(StartMenuTest, TheThirdButtonOpensTheStartButtonMenu) {
    StartWithButton(
        0, {"[StartButtonMenu]", "\"Gamma\" \"\" \"\" \"true\"", "\"Delta\" \"\" \"\" \"true\""});
    const Box button = WaitStartButton();
    ASSERT_EQ(button.width, 48) << wm->Log();
    Click(button.x + 20, button.y + 20, 3);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << Shot("buttonmenu");
    // Two items of 20 pixels and the frame: opened upwards from the point.
    const Box m = Geometry(menu);
    EXPECT_EQ(m.x, button.x + 20) << harness::ToString(m);
    EXPECT_EQ(m.y + m.height, 768) << harness::ToString(m);
    // The start menu opens in its place (a press left of the menu).
    Click(button.x + 8, button.y + 22);
    EXPECT_TRUE(x->WaitFor([&] {
        Window one = OneMenu();
        return one && one != menu;
    })) << Shot("buttonmenu-then-start");
}

TEST_F(StartMenuTest, AReloadBuildsTheMenuAnewOverTheNewEntries) {
    StartWithButton(0);
    const Box button = WaitStartButton();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }));
    const int before = Geometry(menu).height;
    // Reloaded while it is open: the open menu goes, the next press shows
    // the new entry.
    harness::WriteFile(tree->home() + "/.zor/startmenu/gamma.desktop",
                       "[Desktop Entry]\nType=Application\nName=Gamma\nExec=true\n");
    Send("ZORWM_UPDATE_STARTMENU");
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << Shot("reload");
    Click(button.x + 24, button.y + 22);
    EXPECT_TRUE(x->WaitFor([&] {
        Window m = OneMenu();
        return m && Geometry(m).height == before + 36;
    })) << Shot("reloaded");
}

// An entry dragged above the first row of its menu goes first in the
// folder's sort order, written into the user's start-menu folder.
TEST_F(StartMenuTest, AnEntryDraggedInItsMenuChangesTheSortOrder) {
    StartWithButton(0);
    const Box button = WaitStartButton();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }));
    // The rows: the menu's mapped InputOutput children, top to bottom.
    std::vector<Box> rows;
    for (Window c : Children(menu)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && a.height > 20)
            rows.push_back(Geometry(c));
    }
    std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    ASSERT_GE(rows.size(), 2u) << Shot("rows");
    const Box last = rows.back(), first = rows.front();
    // (Root coordinates: Geometry gives them.)
    const int fromX = last.x + static_cast<int>(last.width) / 2;
    const int fromY = last.y + static_cast<int>(last.height) / 2;
    Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY)});
    ASSERT_TRUE(harness::WaitIdle(*x));
    Xdo({"mousedown", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    const int toY = first.y + 4;
    for (int step = 1; step <= 5; ++step)
        Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY + (toY - fromY) * step / 5)});
    Xdo({"mouseup", "1"});
    const std::string directory = tree->home() + "/.zor/startmenu/.directory";
    std::string order;
    EXPECT_TRUE(harness::WaitUntil([&] {
        const std::string text = harness::ReadFile(directory);
        const size_t at = text.find("SortOrder=");
        if (at == std::string::npos) return false;
        order = text.substr(at + 10, text.find('\n', at) - at - 10);
        return true;
    })) << harness::ReadFile(directory)
        << wm->Log();
    EXPECT_TRUE(order.rfind("exit.desktop;", 0) == 0 || order.rfind("alpha.desktop;", 0) == 0)
        << order;
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << "the drag closes the menu";
    EXPECT_TRUE(wm->Alive());
}

// Another program's drag over the open start menu: the drop marker follows
// the pointer above or below the row under it, a folder's row opens its
// sub-menu after the delay, and leaving takes the marker away.
TEST_F(StartMenuTest, ADragOfAnotherProgramMovesTheMarkerAndOpensSubMenus) {
    StartWithButton(0, {"MenuDelayTime = 100"});
    const Box button = WaitStartButton();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }));
    const Box m = Geometry(menu);
    std::vector<Box> rows;
    Window marker = 0;
    for (Window c : Children(menu)) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x->dpy(), c, &a) || a.c_class != InputOutput) continue;
        if (a.height == 1) marker = c;
        if (a.map_state == IsViewable && a.height > 20) rows.push_back(Geometry(c));
    }
    std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    ASSERT_GE(rows.size(), 3u) << Shot("drag-rows");
    ASSERT_NE(marker, 0u);
    // The marker's top in the menu, or -1 while it is hidden.
    auto markerY = [&] {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x->dpy(), marker, &a) || a.map_state != IsViewable) return -1;
        return a.y;
    };
    harness::XdndSource source(xvfb->display());
    ASSERT_TRUE(source.ok());
    source.Offer("file:///tmp/x\r\n");
    source.Enter(menu, menu, {"text/uri-list"});
    const int cx = rows[0].x + 20;
    // Row and height in it: above the row in its upper half, below it in
    // its lower half.
    const std::pair<int, int> cases[] = {{1, 4}, {1, rows[1].height - 4}, {0, 2}};
    for (const auto& [row, dy] : cases) {
        const Box& r = rows[row];
        const int below = dy > r.height / 2;
        source.Position(menu, menu, cx, r.y + dy, "XdndActionCopy");
        ASSERT_TRUE(source.Wait("XdndStatus", std::chrono::seconds(5))) << wm->Log();
        // On the row's top edge, or on its bottom edge (the last line of
        // the item's height).
        const int top = r.y - m.y, bottom = top + r.height;
        EXPECT_TRUE(x->WaitFor([&] {
            const int y = markerY();
            return below ? y >= bottom - 1 && y <= bottom : y == top;
        })) << row
            << " " << dy << ": " << markerY() << Shot("drag-marker");
    }
    // Resting on each row in turn: the folder's opens a second menu.
    bool opened = false;
    for (const Box& r : rows) {
        source.Position(menu, menu, cx, r.y + r.height / 2, "XdndActionCopy");
        ASSERT_TRUE(source.Wait("XdndStatus", std::chrono::seconds(5)));
        if (harness::WaitUntil([&] { return Menus().size() == 2; },
                               std::chrono::milliseconds(700))) {
            opened = true;
            break;
        }
    }
    EXPECT_TRUE(opened) << Shot("drag-submenu") << wm->Log();
    std::cerr << Shot("drag-look") << "\n";
    source.Leave(menu, menu);
    EXPECT_TRUE(x->WaitFor([&] { return markerY() == -1; })) << Shot("drag-left");
    EXPECT_TRUE(wm->Alive());
}

// An entry dragged over another program: the cursor shows the program's
// answer while the drag moves, and a release where it accepts drops the
// entry's file there.
TEST_F(StartMenuTest, AnEntryDraggedOverAProgramShowsItsAnswer) {
    StartWithButton(0);
    const harness::CursorImage normal = harness::FontCursorImage(x->dpy(), XC_left_ptr);
    const harness::CursorImage circle = harness::FontCursorImage(x->dpy(), XC_circle);
    // Accepts left of x = 650.
    harness::XdndTarget target(xvfb->display(), 500, 100, 300, 300, 650);
    ASSERT_TRUE(target.ok());
    const Box button = WaitStartButton();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }));
    std::vector<Box> rows;
    for (Window c : Children(menu)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && a.height > 20)
            rows.push_back(Geometry(c));
    }
    std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    ASSERT_GE(rows.size(), 2u);
    const Box last = rows.back();
    auto count = [&](const std::string& what) {
        const std::vector<std::string> h = target.heard();
        return std::count(h.begin(), h.end(), what);
    };
    auto cursorIs = [&](const harness::CursorImage& c) {
        return x->WaitFor([&] { return harness::CurrentCursor(x->dpy()) == c; });
    };
    const int fromX = last.x + static_cast<int>(last.width) / 2;
    const int fromY = last.y + static_cast<int>(last.height) / 2;
    Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY)});
    ASSERT_TRUE(harness::WaitIdle(*x));
    Xdo({"mousedown", "1"});
    ASSERT_TRUE(harness::WaitIdle(*x));
    for (int step = 1; step <= 4; ++step)
        Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY - 10 * step)});
    for (int step = 1; step <= 4; ++step)
        Xdo({"mousemove", std::to_string(fromX + 100 * step), std::to_string(fromY - 100 * step)});
    Xdo({"mousemove", "560", "200"});
    EXPECT_TRUE(x->WaitFor([&] { return count("enter") == 1 && count("position") >= 1; }))
        << ::testing::PrintToString(target.heard()) << Shot("entry-drag");
    EXPECT_TRUE(cursorIs(normal)) << "accepted";
    Xdo({"mousemove", "700", "210"});
    EXPECT_TRUE(cursorIs(circle)) << "refused";
    Xdo({"mousemove", "300", "210"});
    EXPECT_TRUE(x->WaitFor([&] { return count("leave") == 1; }))
        << ::testing::PrintToString(target.heard());
    Xdo({"mousemove", "580", "220", "mousemove", "590", "230"});
    EXPECT_TRUE(cursorIs(normal));
    Xdo({"mouseup", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !target.dropped().empty(); }))
        << ::testing::PrintToString(target.heard()) << wm->Log();
    EXPECT_EQ(target.dropped().rfind("file://", 0), 0u) << target.dropped();
    EXPECT_NE(target.dropped().find(".desktop"), std::string::npos) << target.dropped();
    EXPECT_TRUE(cursorIs(normal));
    EXPECT_TRUE(wm->Alive());
}

TEST_F(StartMenuTest, TheLogoColumnBelongsToTheRowsBesideIt) {
    StartWithButton(0, {"StartMenuLogoImage = \"" + tree->system() + "/images/dar-od.xpm\"",
                        "StartMenuLogoColor = #10e010"});
    const Box button = WaitStartButton();
    ASSERT_EQ(button.width, 48) << wm->Log();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    const Box m = Geometry(menu);
    // The column's colour at its top (the logo sits at its bottom).
    EXPECT_TRUE(x->WaitFor([&] {
        return CountColour(Box{m.x + 4, m.y + 4, 4, 4}, kLogo) == 16;
    })) << Shot("logo");
    // The pointer over the column at the first row's height lights that
    // row up.
    Xdo({"mousemove", std::to_string(m.x + 6), std::to_string(m.y + 12)});
    EXPECT_TRUE(x->WaitFor([&] {
        return CountColour(Box{m.x + m.width - 30, m.y + 6, 10, 8}, kMenuActive) == 80;
    })) << Shot("logo-row");
}

TEST_F(StartMenuTest, AnOpenStartMenuKeepsTheAutoHidingBar) {
    StartWithButton(
        0, {"TaskbarAutoHide = true", "TaskbarHideDelay = 300", "GradTaskbarMotionSpeed = 0"});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; }));
    Xdo({"mousemove", "500", "300"});
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(bar).y == 766; })) << wm->Log();
    Xdo({"mousemove", "24", "767"});
    ASSERT_TRUE(x->WaitFor([&] { return Geometry(bar).y == 717; }));
    const Box button = WaitStartButton();
    Click(button.x + 24, button.y + 22);
    ASSERT_TRUE(x->WaitFor([&] { return OneMenu() != 0; }));
    // Away from the bar the menu keeps it.
    Xdo({"mousemove", "500", "300"});
    harness::Run({"sleep", "0.7"});  // longer than the hide delay: the bar must stay
    EXPECT_EQ(Geometry(bar).y, 717);
    // Closed over the free screen, the bar hides after the delay.
    Xdo({"key", "Escape"});
    EXPECT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << Shot("escape");
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(bar).y == 766; }));
}

}  // namespace

// The right button on an entry opens the start menu's context menu at the
// pointer, the pointer inside it; on a row of the start menu's own frame
// nothing opens.
TEST_F(StartMenuTest, TheRightButtonOnAnEntryOpensItsContextMenu) {
    StartWithButton(0, {"[StartContextMenu]", "\"Rename\" \"\" \"\" \"ZORWM_RENAME_ICON\"",
                        "\"Delete\" \"\" \"\" \"ZORWM_DELETE_ICON\""});
    const Box button = WaitStartButton();
    Click(button.x + 24, button.y + 22);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }));
    std::vector<Box> rows;
    for (Window c : Children(menu)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && a.height > 20)
            rows.push_back(Geometry(c));
    }
    std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    ASSERT_GE(rows.size(), 2u) << Shot("rows");
    // The last row is an entry of the shipped tree or of the test's one.
    const Box row = rows.back();
    const int px = row.x + static_cast<int>(row.width) / 2;
    const int py = row.y + static_cast<int>(row.height) / 2;
    Click(px, py, 3);
    Window context = 0;
    ASSERT_TRUE(x->WaitFor([&] {
        for (Window m : Menus())
            if (m != menu) context = m;
        return context != 0;
    })) << Shot("context")
        << wm->Log();
    const Box c = Geometry(context);
    // Opened at the point (upwards or to the left where it does not fit).
    EXPECT_TRUE(c.x == px || c.x + c.width == px) << harness::ToString(c);
    EXPECT_TRUE(c.y == py || c.y + c.height == py) << harness::ToString(c);
    Window rootReturn, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    EXPECT_TRUE(x->WaitFor([&] {
        XQueryPointer(x->dpy(), x->root(), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        return rx == c.x + 10 && ry == c.y + 10;
    })) << rx
        << "," << ry << " " << harness::ToString(c);
    EXPECT_TRUE(wm->Alive());
}

// Changing the taskbar with the pointer and at run time: the inner window
// dragged to another edge, the border strip dragged to more rows or a
// thicker row (which rebuilds the bar), the thickness set through the FIFO,
// and the taskbar menu, whose items may rebuild the bar under it.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <string>
#include <vector>

#include "harness/managed.h"

namespace {

using TaskbarDragTest = TaskbarTest;

TEST_F(TaskbarDragTest, TheInnerWindowTakesTheBarToAnotherEdgeAndEscapeCancels) {
    Start(0, {"OpaqueMove = false"});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; }));
    // Into the top triangle: bar and work area follow at the release.
    Xdo({"mousemove", "600", "745", "mousedown", "1", "mousemove", "560", "500", "mousemove", "512",
         "10", "mouseup", "1"});
    EXPECT_TRUE(x->WaitFor([&] {
        return Geometry(bar) == Box{0, 0, 1024, 51};
    })) << harness::ToString(Geometry(bar))
        << Shot("to-top");
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == Box{0, 51, 1024, 717}; }));
    // Escape ends a drag without a change.
    Xdo({"mousemove", "600", "25", "mousedown", "1", "mousemove", "600", "300", "mousemove", "512",
         "760"});
    ASSERT_TRUE(WaitKeyboardHeld());
    Xdo({"key", "Escape", "mouseup", "1"});
    MapWindow(600, 300, 50, 50, "marker");
    EXPECT_EQ(Geometry(bar), (Box{0, 0, 1024, 51})) << Shot("escape");
    // A press on the two outermost rows along the bar's edge starts none.
    Xdo({"mousemove", "600", "1", "mousedown", "1", "mousemove", "600", "300", "mousemove", "512",
         "760", "mouseup", "1"});
    MapWindow(650, 300, 50, 50, "marker2");
    EXPECT_EQ(Geometry(bar), (Box{0, 0, 1024, 51}));
    EXPECT_EQ(WorkArea(), (Box{0, 51, 1024, 717}));
}

// SIGTERM during a drag of the bar ends dar-od in order at once.
TEST_F(TaskbarDragTest, TerminationEndsADragOfTheBar) {
    Start(0, {"OpaqueMove = false"});
    ASSERT_TRUE(x->WaitFor([&] { return Bar() != 0; }));
    const Window w = MapWindow(100, 100, 200, 100, "kept");
    Xdo({"mousemove", "600", "745", "mousedown", "1", "mousemove", "560", "500", "mousemove", "512",
         "10"});
    ASSERT_TRUE(WaitKeyboardHeld());
    EXPECT_EQ(harness::StopGivesClientsBack(*wm, *x, {w}), "");
    Xdo({"mouseup", "1"});
    expectRunningAtEnd = false;
}

TEST_F(TaskbarDragTest, TheBorderStripGivesWholeRowsAndEscapeKeepsThem) {
    Start(0, {"OpaqueResize = false"});
    Window bar = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (bar = Bar()) != 0; }));
    for (int i = 0; i < 3; ++i) MapWindow(100 + 40 * i, 100, 200, 100, "w");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(3, &buttons));
    // 100 pixels up: 151 high, two rows of 51.
    Xdo({"mousemove", "500", "718", "mousedown", "1", "mousemove", "500", "680", "mousemove", "500",
         "618", "mouseup", "1"});
    EXPECT_TRUE(x->WaitFor([&] {
        return Geometry(bar) == Box{0, 617, 1024, 151};
    })) << harness::ToString(Geometry(bar))
        << Shot("rows");
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == Box{0, 0, 1024, 617}; }));
    EXPECT_TRUE(WaitButtons(3, &buttons)) << Shot("rows");
    // Higher than half the screen is cut to it; Escape keeps what was.
    Xdo({"mousemove", "500", "618", "mousedown", "1", "mousemove", "500", "400", "mousemove", "500",
         "100"});
    ASSERT_TRUE(WaitKeyboardHeld());
    Xdo({"key", "Escape", "mouseup", "1"});
    MapWindow(600, 300, 50, 50, "marker");
    EXPECT_EQ(Geometry(bar), (Box{0, 617, 1024, 151})) << Shot("rows-escape");
    EXPECT_EQ(WorkArea(), (Box{0, 0, 1024, 617}));
}

TEST_F(TaskbarDragTest, AThickerRowRebuildsTheBarWithEveryButton) {
    Start(0);
    for (int i = 0; i < 2; ++i) MapWindow(100 + 40 * i, 100, 200, 100, "w");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(2, &buttons));
    // 20 pixels up: still one row, 71 thick; the rebuilt bar has 67-pixel
    // buttons.
    Xdo({"mousemove", "500", "718", "mousedown", "1", "mousemove", "500", "708", "mousemove", "500",
         "698", "mouseup", "1"});
    EXPECT_TRUE(x->WaitFor([&] {
        return Geometry(Bar()) == Box{0, 697, 1024, 71};
    })) << harness::ToString(Geometry(Bar()))
        << Shot("thicker");
    EXPECT_TRUE(x->WaitFor([&] { return Buttons(67).size() == 2; })) << Shot("thicker");
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == Box{0, 0, 1024, 697}; }));
    // The new bar's tray holds the tray selection (the old tray's clear of
    // it is not the new one's).
    const Atom tray = x->atom("_NET_SYSTEM_TRAY_S0");
    EXPECT_TRUE(x->WaitFor([&] {
        const Window owner = XGetSelectionOwner(x->dpy(), tray);
        std::vector<Window> inner = Children(Bar());
        return owner && !inner.empty() && x->Parent(owner) == inner[0];
    }));
    harness::Run({"sleep", "0.3"});  // a late clear would have come by now
    EXPECT_NE(XGetSelectionOwner(x->dpy(), tray), 0u);
    // Set through the FIFO: the same rebuild.
    Send("ZORWM_UPDATE_VAL TaskbarHeight 64");
    EXPECT_TRUE(x->WaitFor([&] {
        return Geometry(Bar()) == Box{0, 704, 1024, 64};
    })) << harness::ToString(Geometry(Bar()));
    EXPECT_TRUE(x->WaitFor([&] { return Buttons(60).size() == 2; })) << Shot("fifo-height");
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == Box{0, 0, 1024, 704}; }));
}

TEST_F(TaskbarDragTest, TheTaskbarMenuAndItsItemsThatRebuildTheBar) {
    Start(0, {"UseStartButton = true", "[TaskbarMenu]",
              "\"Theme\" \"\" \"\" \"duz-ezavez ZORWM_UPDATE_VAL DecorTheme\"",
              "\"Thicker\" \"\" \"\" \"duz-ezavez ZORWM_UPDATE_VAL TaskbarHeight 64\""});
    MapWindow(100, 100, 200, 100, "one");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(1, &buttons));
    const Window before = Bar();
    Click(800, 745, 3);
    Window menu = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; })) << wm->Log();
    Box m = Geometry(menu);
    EXPECT_EQ(m.x, 800);
    EXPECT_EQ(m.y + m.height, 768);
    // The first item builds a new bar while the old bar's menu runs it.
    Click(m.x + 20, m.y + 13);
    EXPECT_TRUE(x->WaitFor([&] { return Bar() != 0 && Bar() != before; })) << Shot("menu-theme");
    EXPECT_TRUE(WaitButtons(1, &buttons)) << Shot("menu-theme");
    EXPECT_EQ(Geometry(Bar()), (Box{0, 717, 1024, 51}));
    // The second one, in the new bar's menu, makes it thicker.
    Click(800, 745, 3);
    ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }));
    m = Geometry(menu);
    Click(m.x + 20, m.y + 33);
    EXPECT_TRUE(x->WaitFor([&] {
        return Geometry(Bar()) == Box{0, 704, 1024, 64};
    })) << harness::ToString(Geometry(Bar()))
        << Shot("menu-thicker");
    EXPECT_TRUE(x->WaitFor([&] { return Buttons(60).size() == 1; }));
}

}  // namespace

namespace {

TEST_F(TaskbarDragTest, AThemeChangeBuildsTheBarAgainWithItsButtons) {
    Start(0, {"UseStartButton = true"});
    for (int i = 0; i < 2; ++i) MapWindow(100 + 40 * i, 100, 200, 100, "w");
    std::vector<Box> buttons;
    ASSERT_TRUE(WaitButtons(2, &buttons));
    const Window before = Bar();
    // The viewable buttons of the bar, the start button included.
    auto count = [&] {
        Window bar = Bar();
        std::vector<Window> inner = bar ? Children(bar) : std::vector<Window>{};
        const Window tray = XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0"));
        int n = 0;
        for (Window c : inner.empty() ? std::vector<Window>{} : Children(inner[0])) {
            XWindowAttributes a;
            if (c == tray) continue;
            n += XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable && a.width > 8;
        }
        return n;
    };
    Send("ZORWM_UPDATE_VAL DecorTheme slate");
    EXPECT_TRUE(x->WaitFor([&] { return Bar() && Bar() != before && count() == 3; }))
        << count() << Shot("theme") << wm->Log();
    Send("ZORWM_UPDATE_VAL DecorTheme");
    EXPECT_TRUE(x->WaitFor([&] { return WaitButtons(2, &buttons) && count() == 3; }))
        << Shot("no-theme");
}

}  // namespace

// Rebuilding the menu objects: only menus that exist are made again, the
// control menu keeps its owner.
#include "shell/recreate_menus.h"

#include <gtest/gtest.h>

#include "shell/menu.h"
#include "shell/toolbar_menu.h"
#include "wm/lumo.h"

// Drives the rebuild through the global menu pointers, three set and two null, and checks that
// null ones stay null. Cleanup deletes through the globals, not the locals, because the rebuild
// may have put other objects there, then nulls them so the next test finds no stale menu.
TEST(RecreateMenus, RebuildsOnlyTheMenusThatExist) {
    auto* toolbar = new ToolbarMenu();
    auto* pager = new Menu();
    auto* ctrl = new Menu();
    Lumo* owner = reinterpret_cast<Lumo*>(0x1000);  // only compared, never used
    ctrl->SetOwner(owner);
    gToolbarMenu = toolbar;
    gPagerMenu = pager;
    gCtrlMenu = ctrl;
    gIconMenu = nullptr;
    gDndMenu = nullptr;
    RecreateMenus();
    EXPECT_NE(gToolbarMenu, nullptr);
    EXPECT_NE(gPagerMenu, nullptr);
    ASSERT_NE(gCtrlMenu, nullptr);
    EXPECT_EQ(gCtrlMenu->owner, owner);
    EXPECT_EQ(gIconMenu, nullptr);
    EXPECT_EQ(gDndMenu, nullptr);
    delete gToolbarMenu;
    delete gPagerMenu;
    delete gCtrlMenu;
    gToolbarMenu = nullptr;
    gPagerMenu = nullptr;
    gCtrlMenu = nullptr;
}

// The entry menu is held twice, in the start menu's field and in a global, so both must agree
// after the rebuild. The start menu lives on the stack, so its global is cleared before it goes
// out of scope.
TEST(RecreateMenus, TheStartMenusEntryMenuIsMadeAgainAndPublished) {
    StartMenu start;
    Menu* old = new Menu();
    start.contextMenu = old;
    gStartMenu = &start;
    gStartMenuContextMenu = old;
    RecreateMenus();
    ASSERT_NE(start.contextMenu, nullptr);
    EXPECT_EQ(gStartMenuContextMenu, start.contextMenu);
    EXPECT_GT(start.contextMenu->itemCount, 0) << "built over the entry menu's items";
    gStartMenu = nullptr;
}

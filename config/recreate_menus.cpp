/*
 * Replaces existing menus with new ones built from the current item lists. Rebuild stores the new
 * menu in the same pointer it took the old one from, so second copies of a pointer need their own
 * update: the windows' ctrlMenu and gStartMenuContextMenu.
 */
#include "config/recreate_menus.h"

#include "config/named_menus.h"
#include "shell/dnd_menu.h"
#include "shell/menu.h"
#include "shell/menu_builders.h"
#include "shell/taskbar.h"
#include "shell/toolbar_menu.h"
#include "wm/desktop.h"
#include "wm/lumo.h"

namespace {

// Replaces an existing menu with a new one over items.
template <class T, class Make>
void Rebuild(T*& menu, Make make) {
    // A menu that was never built stays null. Since make is a callable, the new menu is built only
    // after the old one is disposed of.
    if (!menu) return;
    // A menu whose item is running goes when the run returns.
    DisposeMenu(menu);
    menu = make();
}

}  // namespace

void RecreateIconMenu() {
    Rebuild(gIconMenu, [] { return BuildIconMenu(gIconMenuItems, gRootLumo); });
}

void RecreateRootMenus() {
    if (gCtrlMenu) {
        // The owner is read before the menu is disposed of, then handed to the new one, which is
        // built without an owner.
        Lumo* owner = gCtrlMenu->owner;
        DisposeMenu(gCtrlMenu);
        gCtrlMenu = BuildMenu(gCtrlMenuItems, nullptr);
        gCtrlMenu->SetOwner(owner);
        // Each window keeps its own pointer to the shared control menu and would otherwise still
        // point at the old one.
        ListIterator<Lumo> it(gDesktop.windows);
        while (Lumo* lumo = it.Next()) lumo->ctrlMenu = gCtrlMenu;
    }
    if (gRootLumo)
        Rebuild(gRootLumo->ctrlMenu, [] { return BuildMenu(gDesktopMenuItems, gRootLumo); });
}

void RecreateMenus() {
    Rebuild(gToolbarMenu, [] { return BuildToolbarMenu(gToolbarMenuItems, gRootLumo); });
    RecreateIconMenu();
    Rebuild(gDndMenu, [] { return BuildDndMenu(gDndMenuItems, gRootLumo); });
    Rebuild(gPagerMenu, [] { return BuildMenu(gPagerMenuItems, gRootLumo); });
    if (gRootLumo)
        Rebuild(gStartButtonMenu, [] { return BuildMenu(gStartButtonMenuItems, gRootLumo); });
    if (gStartMenu && gStartMenu->contextMenu) {
        // This takes the old menu as its argument, so it has to run before Rebuild replaces it.
        ForgetStartMenuContextItem(gStartMenu->contextMenu);
        Rebuild(gStartMenu->contextMenu,
                [] { return BuildMenu(gStartContextMenuItems, gRootLumo); });
        gStartMenuContextMenu = gStartMenu->contextMenu;
    }
    if (gTaskbar) {
        Rebuild(gTaskbar->clockMenu, [] { return BuildMenu(gClockMenuItems, gRootLumo); });
        Rebuild(gTaskbar->kbMenu, [] { return BuildMenu(gXkbMenuItems, gRootLumo); });
        Rebuild(gTaskbar->securityMenu, [] { return BuildMenu(gMACLevelMenuItems, gRootLumo); });
        Rebuild(gTaskbar->menu, [] { return BuildMenu(gTaskbarMenuItems, gRootLumo); });
    }
    RecreateRootMenus();
}

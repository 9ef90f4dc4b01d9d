/*
 * Builds the shell's menus through one template, so that each menu class gets the same constructor
 * arguments. The start-up function fills only slots that are still null, so a second call replaces
 * no menu.
 */
#include "shell/menu_builders.h"

#include "config/named_menus.h"
#include "config/variables.h"
#include "core/globals.h"
#include "shell/dnd_menu.h"
#include "shell/menu.h"
#include "shell/toolbar_menu.h"
#include "wm/lumo.h"

// The menus' common look: MenuIconSize, the control-menu font, margins 1
// and 4, the default vertical margin, no folder or item image.
template <class T>
static T* Build(MenuItem* items, Lumo* owner) {
    // The null parent makes each one a top menu, where GetTopMenu stops.
    return new T(MenuIconSize, items, 4, nullptr, owner, 1, 4, -1, nullptr, nullptr);
}

Menu* BuildMenu(MenuItem* items, Lumo* owner) { return Build<Menu>(items, owner); }
ToolbarMenu* BuildToolbarMenu(MenuItem* items, Lumo* owner) {
    return Build<ToolbarMenu>(items, owner);
}
IconMenu* BuildIconMenu(MenuItem* items, Lumo* owner) { return Build<IconMenu>(items, owner); }
DndMenu* BuildDndMenu(MenuItem* items, Lumo* owner) { return Build<DndMenu>(items, owner); }

void CreateShellMenus() {
    Menu::Initialize();
    if (!gIconMenu) gIconMenu = BuildIconMenu(gIconMenuItems, gRootLumo);
    if (!gCtrlMenu) gCtrlMenu = BuildMenu(gCtrlMenuItems, nullptr);
    // The desktop menu hangs on the root Lumo, so without one it is not built.
    if (gRootLumo && !gRootLumo->ctrlMenu)
        gRootLumo->ctrlMenu = BuildMenu(gDesktopMenuItems, gRootLumo);
    // Leaves gToolbarMenu and gDndMenu as they were.
    if (gSessionType == 5) return;
    if (!gToolbarMenu) gToolbarMenu = BuildToolbarMenu(gToolbarMenuItems, gRootLumo);
    if (!gDndMenu) gDndMenu = BuildDndMenu(gDndMenuItems, gRootLumo);
}

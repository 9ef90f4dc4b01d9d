// For unit tests of the rc parser: frees the lists that rc sections stored
// in the named-menu globals, keeping the static placeholders, so that each
// test starts from the built-in state.
#pragma once
#include "config/menu_item.h"
#include "config/named_menus.h"

namespace harness {

inline void FreeNamedMenus() {
    for (MenuItem** list : {&gCtrlMenuItems, &gDesktopMenuItems, &gIconMenuItems, &gDndMenuItems,
                            &gStartButtonMenuItems, &gStartContextMenuItems, &gToolbarMenuItems,
                            &gTaskbarMenuItems, &gClockMenuItems, &gXkbMenuItems,
                            &gMACLevelMenuItems, &gPagerMenuItems, &gExitDialogItems})
        *list = PruneMenuItems(*list, MI_STATIC);
}

}  // namespace harness

/*
 * Builds a start menu over gStartMenuItems and opens it through the general menu function; the
 * start button calls do nothing.
 */
#include "shell/pending_start_menu.h"

#include "config/folder_loaders.h"
#include "functions/function_numbers.h"
#include "functions/menu_function.h"
#include "shell/menu.h"
#include "widgets/font_slots.h"
#include "wm/lumo.h"

// A plain menu over the items, opened at the pointer.
StartMenu* CreateStartMenu(int iconSize) {
    if (!gRootLumo) return nullptr;
    return new StartMenu(iconSize, gStartMenuItems, FONT_START_MENU, nullptr, gRootLumo, 1, 4, -1,
                         nullptr, nullptr);
}

// Accepts the null that CreateStartMenu returns while there is no root Lumo.
void StartMenuPopup(StartMenu* menu) {
    if (menu) ExecMenuFunction(ZORWM_POPUP_MENU, menu);
}

void CreateStartButton() {}
void DeleteStartButton() {}

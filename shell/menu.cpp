#include "shell/menu.h"

StartMenu* gStartMenu = nullptr;
IconMenu* gIconMenu = nullptr;
ToolbarMenu* gToolbarMenu = nullptr;
DndMenu* gDndMenu = nullptr;
Menu* gPagerMenu = nullptr;
Menu* gStartButtonMenu = nullptr;
Menu* gCtrlMenu = nullptr;

void Menu::Show(int, int, int) { shown = true; }
void Menu::Hide() { shown = false; }
void Menu::OnExpose(Window) {}
bool Menu::IsFunctionEnabled(int, int) const { return true; }
bool Menu::ExecHotKey(char) { return false; }
bool Menu::FindByWindow(Window) const { return false; }

bool IsAnyMenuMapped() {
    const Menu* menus[] = {gStartMenu, gIconMenu,        gToolbarMenu, gDndMenu,
                           gPagerMenu, gStartButtonMenu, gCtrlMenu};
    for (const Menu* m : menus)
        if (m && m->shown) return true;
    return false;
}

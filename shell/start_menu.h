// The start menu's free functions: its creation over the start-menu items,
// its reload, and where it opens beside the taskbar. The class itself is
// declared with the other menus in shell/menu.h.
#pragma once

class StartMenu;

// Where the start menu opens and how its opening animation grows.
struct StartMenuPlace {
    int x = 0, y = 0;
    int gravity = 0;
    bool known = true;  // false for a taskbar position outside 0..3
};

// The opening place for a taskbar on position (-1: no taskbar) of a root
// rootWidth x rootHeight: the bar's frame y and thickness, the thickness
// of a one-row bar and what each further row adds, the button height.
StartMenuPlace StartMenuPosition(int position, int rootWidth, int rootHeight, int menuWidth,
                                 int menuHeight, int barY, int barThickness, int firstRow,
                                 int rowHeight, int buttonHeight);

// A new start menu over the start-menu items with the larger of MenuIconSize
// and IconSize; it becomes gStartMenu (the caller has disposed of the old).
StartMenu* CreateStartMenu();
// Reloads the start-menu folders and builds the start menu anew over them
// (nothing while a reload runs).
void RenewStartMenu();

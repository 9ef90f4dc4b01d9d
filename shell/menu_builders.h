// The menu constructors that the menu rebuild calls: each makes a menu of
// its class over an item list, with the menus' common look (MenuIconSize,
// font kind 4, margins 1, 4 and -1, no folder or item image); the
// ToolbarMenu and IconMenu have no bound button or icon yet.
#pragma once

class Lumo;
class Menu;
class ToolbarMenu;
class IconMenu;
class DndMenu;
struct MenuItem;

Menu* BuildMenu(MenuItem* items, Lumo* owner);
// A toolbar menu with no bound button, an icon menu with no bound icon.
ToolbarMenu* BuildToolbarMenu(MenuItem* items, Lumo* owner);
IconMenu* BuildIconMenu(MenuItem* items, Lumo* owner);
DndMenu* BuildDndMenu(MenuItem* items, Lumo* owner);

// Start-up: the menu class set-up, then the icon, control, desktop,
// quick-launch and drop-action menus (the last two not in session type 5).
void CreateShellMenus();

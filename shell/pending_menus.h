// Least forms of the menu constructors that the menu rebuild calls, until
// the popup menus are built (owner: shell). Each makes a menu object of its
// class over an item list, with the menus' common look (MenuIconSize, font
// kind 4, margins 1, 4 and -1, no folder or item image).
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

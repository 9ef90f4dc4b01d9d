// Functions run from a menu item or on behalf of a menu.
#pragma once
#include <cstdint>

class Menu;

// A menu item was chosen: opens its sub-menu, runs its command line, or
// performs its function on the menu's window. index is the item's place.
int ExecMenuItemFunction(uint32_t number, Menu* menu, int index);

// Applies the Shift twins, handles the menu functions proper and passes the
// rest to ExecWindowFunction for the menu's owner window.
int ExecMenuFunction(uint32_t number, Menu* menu);

// File operations of the start menu's context menu; 0 when the number is none
// of its own or the menu has no context item.
int ExecStartMenuItemFunction(uint32_t number, Menu* menu);

// Shows the desktop menu at the pointer, the desktop focused.
int PopupDesktopMenu();

// Moves a start-menu entry to the trash or removes it (a folder with all it
// holds). A link is acted on as a link: what it points to stays.
bool RemoveOrTrashEntry(const char* path, bool trash);

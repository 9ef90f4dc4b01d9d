// Functions run from a menu item or on behalf of a menu.
#pragma once
#include <cstdint>

class Menu;

// Applies the Shift twins, handles the menu functions proper and passes the
// rest to ExecWindowFunction for the menu's owner window.
int ExecMenuFunction(uint32_t number, Menu* menu);

// File operations of the start menu's context menu; 0 when the number is none
// of its own or the menu has no context item.
int ExecStartMenuItemFunction(uint32_t number, Menu* menu);

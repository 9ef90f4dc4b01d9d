// Rebuilding the menu objects from the current item lists, after a font
// change or a reload of the menus. Only menus that exist are rebuilt.
#pragma once

// Every menu, in order: toolbar, icon, drag-and-drop, pager, start button,
// the taskbar's menus, then the control and desktop menus.
void RecreateMenus();
// The control menu (its owner kept, and given to every managed window) and
// the root window's menu.
void RecreateRootMenus();
void RecreateIconMenu();
// The root window's menu alone, over the desktop menu's items.
void RecreateDesktopMenu();

// The "To the desktop" submenus of the desktop, control and icon menus: one
// item per virtual page that goes to, or sends a window or icon to, it.
#pragma once

// Removes the submenus of an earlier call and, for 2 or more pages, adds
// fresh ones; a negative count is taken from the page grid.
void AddPageSubmenus(int count);

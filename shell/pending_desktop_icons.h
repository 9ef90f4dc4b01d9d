// Least forms of the desktop-icon operations that the folder loaders and
// the page switch call, until the desktop icons are built (owner: shell).
#pragma once
#include <ctime>

struct MenuItem;

// Modification time of the trash folder at its last look.
extern time_t gTrashFolderMtime;

// Reads the stored icon positions of the items of the desktop folder.
void DesktopLoadIconPositions(MenuItem* items);
// Stores the icon positions of a page (counted from 0).
void DesktopSaveIconPositions(int page);
// Removes the desktop icons, loads the icon images, makes and places the
// icons of gDesktopItems.
void DesktopDeleteIcons();
void IconLoadImages();
void DesktopCreateIcons();
void DesktopRepositionIcons();
// Redraws the trash icon for a changed trash folder; records its time.
void DesktopUpdateTrashIcon();

// The desktop icon set as the folder loaders, the folder checks and the
// page switch use it: thin calls on gDesktop, and the trash state.
#pragma once
#include <ctime>

struct MenuItem;
class Icon;

// Modification time of the trash folder when the trash icon last changed.
extern time_t gTrashFolderMtime;
// The icon of the trash record, or null.
extern Icon* gTrashIcon;

// Reads the stored icon positions of the desktop records from `items` on.
void DesktopLoadIconPositions(MenuItem* items);
// Stores the icon positions of the page being left (counted from 0).
void DesktopSaveIconPositions(int page);
void DesktopDeleteIcons();
void IconLoadImages();
void DesktopCreateIcons();
void DesktopRepositionIcons();
void DesktopUpdateTrashIcon();

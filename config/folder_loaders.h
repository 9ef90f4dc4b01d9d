// The four folder menus of the shell: the quick-launch toolbar, the desktop
// icons, the start menu (collecting the autostart programs on the way) and
// the recent items below the start menu. Each loader replaces its global;
// nothing is done unless UseDesktop is on.
#pragma once
#include <ctime>

#include "config/menu_item.h"

extern MenuItem* gToolbarItems;
extern MenuItem* gDesktopItems;
extern MenuItem* gStartMenuItems;
// The start menu's "recents" submenu item; its children are the recent items.
extern MenuItem* gRecentsItems;
// Folder times at the last load, compared by the folder checks.
extern time_t gToolbarFolderMtime;
extern time_t gDesktopFolderMtime;
extern time_t gStartMenuFolderMtime;

// Number of folder loads since the start (the four loaders together): how
// often the folders were read, for checks that they are not read in a loop.
extern unsigned gFolderLoadCount;

// The start menu's Exit item, made once on first use, never freed.
MenuItem* ExitMenuItem();

void LoadToolbarFolder();
void LoadDesktopFolder();
// Gives the loaded desktop items their icon positions; the desktop icons
// install it.
extern void (*gLoadIconPositionsHook)(MenuItem* items);
void LoadStartMenu();
void LoadRecents();

// Reload entries: free the list, then load the folder again.
void ReloadStartMenu();
void ReloadDesktopFolder();
void ReloadToolbarFolder();

// Frees the folder lists (static records stay); run at exit.
void ReleaseFolderMenus();

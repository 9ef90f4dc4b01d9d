// Menus read from folders of desktop entries: the start menu, the recent
// items, the quick-launch toolbar, the desktop icons and the autostart
// programs. One folder becomes one item list (sub-folders as submenus when
// asked), sorted by the folder's SortOrder or by name.
#pragma once
#include "config/menu_item.h"
#include "core/list.h"

// Autostart programs found while start-up runs (copies, the newest first
// until the start-menu loader sorts them); start-up runs and frees them.
extern MenuItem* gAutostartItems;
// The sort order of the folder being sorted; set only during one sort.
extern List<char>* gFolderSortOrder;

// Reads folder (a leading "~" or "$" is expanded) into a new item list and
// answers its first item, or null. With submenus every sub-folder becomes a
// submenu read recursively, else one item that opens it. iconSize is asked
// of the icon theme for file-type icons (below 1: 32). With onlyFile only
// that path (folder + "/" + name) is read and its one item answered. With
// folderList the path of every sub-folder read as a submenu is appended.
MenuItem* LoadMenuFromFolder(const char* folder, bool submenus, int iconSize, const char* onlyFile,
                             List<char>* folderList);

// qsort comparators over arrays of MenuItem*: newest desktop file first,
// and the folder's sort order (gFolderSortOrder), then submenus, then names.
int CompareItemsByMtime(const void* a, const void* b);
int CompareItemsBySortOrder(const void* a, const void* b);

// Sorts a chain of items with a comparator and relinks it; answers the new
// first item. With order the comparator sees it as gFolderSortOrder.
MenuItem* SortMenuItemChain(MenuItem* list, int (*compare)(const void*, const void*),
                            List<char>* order);

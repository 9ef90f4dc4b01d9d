// The menus that rc-file sections define by name, and the builders of their
// items (shared with the folder readers).
#pragma once
#include "config/menu_item.h"

extern MenuItem* gCtrlMenuItems;
extern MenuItem* gDesktopMenuItems;
extern MenuItem* gIconMenuItems;
extern MenuItem* gDndMenuItems;
extern MenuItem* gStartButtonMenuItems;
extern MenuItem* gStartContextMenuItems;
extern MenuItem* gToolbarMenuItems;
extern MenuItem* gTaskbarMenuItems;
extern MenuItem* gClockMenuItems;
extern MenuItem* gXkbMenuItems;
extern MenuItem* gMACLevelMenuItems;
extern MenuItem* gPagerMenuItems;
extern MenuItem* gExitDialogItems;

// Builders: each returns a new record (flags MI_PARSED, position -1, -1) and
// takes over the texts passed in.
MenuItem* NewCommandItem(char* name, char* icon, char* context, char* command);
MenuItem* NewCommandItemAt(char* name, char* icon, char* context, char* command, const char* x,
                           const char* y);
MenuItem* NewFunctionItem(char* name, char* icon, char* context, const char* function);
MenuItem* NewFunctionItemAt(char* name, char* icon, char* context, const char* function,
                            const char* x, const char* y);
MenuItem* NewSubmenuItem(char* name, char* icon, char* context, MenuItem* children);
MenuItem* NewExitDialogItem(char* name, char* icon, char* context, const char* function);
MenuItem* NewExitDialogCommandItem(char* name, char* icon, char* context, char* command);
MenuItem* CopyMenuItem(const MenuItem* item);
MenuItem* SetNextItem(MenuItem* item, MenuItem* next);

// The number of a function word in the function-name table; 0 when the word
// is null, empty or unknown.
unsigned FunctionNumberOf(const char* word);

// Stores a finished section list in the global of its menu; a section of
// another name is freed. Takes the section name.
void SetMenu(char* section, MenuItem* list);

// Writes the items (all but those of function 0) as "entry<N>.desktop" files
// into the folder to seed it, and turns their positions into grid cells.
// Returns the list.
MenuItem* SaveItemsAsDesktopEntries(const char* folder, MenuItem* list);

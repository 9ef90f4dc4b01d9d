// The one entry type of every item list: rc-file menus, folder menus, desktop
// icons, quick-launch buttons and the exit dialog's items. A list is a chain
// through `next`; a submenu item holds its own list in `children`.
#pragma once
#include <cstdint>

enum : uint32_t {
    MI_STATIC = 1,  // record in static storage, texts are literals: never freed
    MI_PARSED = 2,  // built by the rc-file builders
    MI_BUILT = 8,   // built at run time or read from a folder
};

// Position values of 100000 and above name a cell of the desktop-icon grid.
constexpr int32_t kMenuItemGridBase = 100000;

struct MenuItem {
    char* name;
    char* icon;
    char* iconContext;
    uint32_t function;  // 0 none, 91 separator, 92 submenu, 93 command, else a named function
    char* exec;
    int32_t x;
    int32_t y;
    MenuItem* next;
    MenuItem* children;
    uint32_t flags;
    char* desktopFile;
    char* workDir;
};

void InitMenuItem(MenuItem* item);
// Frees the six texts of a record unless it is a static one; links and the
// record itself stay.
void FreeMenuItemStrings(MenuItem* item);
void PrintMenuItems(const MenuItem* list, int depth);
// Frees every record of the tree whose flags share no bit with mask and
// returns the first kept record.
MenuItem* PruneMenuItems(MenuItem* list, uint32_t mask);
bool IsTrashMenuItem(const MenuItem* item);
int GetMenuItemFileArgKind(const MenuItem* item);
MenuItem* FindMenuItemByCommand(MenuItem* list, const char* name, const char* command,
                                uint32_t mask);
int CountMenuItems(const MenuItem* list);
MenuItem* GetLastMenuItem(MenuItem* list);

// A fresh heap copy of a text (null for null), released with delete[]: the
// allocation every record text and every scanner value uses.
char* DupMenuText(const char* text);

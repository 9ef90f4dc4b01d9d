// Loading the toolbar, desktop, start-menu and recents folders.
#include "config/folder_loaders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/autostart_items.h"
#include "config/folder_menu.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"
#include "zorcore/strings.h"

// Toolbar, desktop and start-menu folders are read into linked lists of menu items whose heads are
// kept here. The Load functions overwrite a head without freeing what it held, so a repeated load
// goes through the matching Reload function, which prunes the old list first.
MenuItem* gToolbarItems = nullptr;
MenuItem* gDesktopItems = nullptr;
MenuItem* gStartMenuItems = nullptr;
// Points at an item inside the start-menu list and owns nothing, so it must be cleared before that
// item is freed.
MenuItem* gRecentsItems = nullptr;
time_t gToolbarFolderMtime = 0;
time_t gDesktopFolderMtime = 0;
time_t gStartMenuFolderMtime = 0;
// Goes up by one for each toolbar, desktop or start-menu load that gets past the UseDesktop test;
// LoadRecents does not count.
unsigned gFolderLoadCount = 0;
void (*gLoadIconPositionsHook)(MenuItem* items) = nullptr;

namespace {

constexpr uint32_t kSeparator = 91;
constexpr uint32_t kChangeUser = 16;

// The placeholders of an empty toolbar and desktop: nothing to seed.
MenuItem gToolbarDefault{const_cast<char*>("(None) "),
                         const_cast<char*>(""),
                         const_cast<char*>(""),
                         0,
                         const_cast<char*>(""),
                         -1,
                         -1,
                         nullptr,
                         nullptr,
                         MI_STATIC,
                         nullptr,
                         nullptr};
// Only written to the folder as a desktop entry and read back; unlike the toolbar's placeholder it
// never becomes the list itself.
MenuItem gDesktopDefault{const_cast<char*>("(None) "),
                         const_cast<char*>(""),
                         const_cast<char*>(""),
                         0,
                         const_cast<char*>(""),
                         -1,
                         -1,
                         nullptr,
                         nullptr,
                         MI_STATIC,
                         nullptr,
                         nullptr};

// A null folder or a failed stat gives the current time, not 0.
time_t FolderTime(const char* folder) {
    struct stat st;
    if (folder && stat(folder, &st) == 0) return st.st_mtime;
    return time(nullptr);
}

// The caller unlinks the item first, since its neighbours are not touched here. Static items must
// not come here: they are not heap objects to be deleted, or must outlive the lists.
void FreeItem(MenuItem* item) {
    PruneMenuItems(item->children, MI_STATIC);
    item->children = nullptr;
    FreeMenuItemStrings(item);
    delete item;
}

// Paging entries for pages that do not exist, and separators, have no
// place on the toolbar.
bool DropFromToolbar(const MenuItem* m) {
    if (m->function == kSeparator) return true;
    if (!m->exec) return false;
    if (!std::strcmp(m->exec, "ZORWM_SEPARATOR")) return true;
    const char* paging = std::strstr(m->exec, "_GOTO_PAGING ");
    if (!paging) return false;
    if (!UsePager) return true;
    // Pages count from 1. With a PagingSize of 3 by 2 there are 6 pages, so 1 to 6 stay while 0
    // and 7 are dropped; text that is no number reads as 0 and is dropped too.
    long page = std::strtol(paging + 13, nullptr, 10);
    long pages = static_cast<long>(PagingSize.first) * PagingSize.second;
    return page < 1 || page > pages;
}

// Returns the new head, which differs from the old one when leading items are dropped and is null
// when nothing remains.
MenuItem* PruneToolbar(MenuItem* list) {
    MenuItem* head = list;
    MenuItem* prev = nullptr;
    for (MenuItem* m = list; m;) {
        MenuItem* next = m->next;
        if (m->flags != MI_STATIC && DropFromToolbar(m)) {
            if (prev)
                prev->next = next;
            else
                head = next;
            FreeItem(m);
        } else {
            // Moves on only past kept items, so a run of drops links up correctly: in A, B, C, D
            // without B and C, A is linked to C and then to D.
            prev = m;
        }
        m = next;
    }
    return head;
}

bool SwitchesUser(const MenuItem* m) {
    return m->function == kChangeUser || (m->exec && std::strstr(m->exec, "ZORWM_CHANGE_USER"));
}

void CollectAutostart() {
    List<char> folders;
    if (!autostartDirs(&folders)) {
        FreeStringList(&folders);
        return;
    }
    for (ListNode<char>* n = folders.head; n; n = n->next) {
        // The menu returned for the folder is discarded at once; the steps below work on
        // gAutostartItems alone.
        PruneMenuItems(LoadMenuFromFolder(n->item, false, 16, nullptr, nullptr), MI_STATIC);
        if (!gAutostartItems || !gAutostartItems->next) continue;
        std::string directory = std::string(n->item) + "/.directory";
        ZorDesktopEntry entry(directory.c_str());
        List<char> order;
        // The whole chain is sorted again for each folder that gives an order, so the last such
        // folder decides.
        if (entry.isLoaded() && !std::strcmp(entry.getType(), "Directory") &&
            entry.getSortOrder(&order) > 0)
            gAutostartItems = SortMenuItemChain(gAutostartItems, CompareItemsBySortOrder, &order);
        FreeStringList(&order);
    }
    FreeStringList(&folders);
}

}  // namespace

// The same item is handed out on every call. Its texts are not owned copies, so MI_STATIC must
// stay set to keep it from being freed with a list.
MenuItem* ExitMenuItem() {
    static MenuItem* exitItem = nullptr;
    if (!exitItem) {
        exitItem = new MenuItem{};
        InitMenuItem(exitItem);
        exitItem->name = const_cast<char*>(GetZorWMMessage(67, "Exit"));
        exitItem->icon = const_cast<char*>("system-log-out");
        exitItem->iconContext = const_cast<char*>("Actions");
        exitItem->function = 2;
        exitItem->exec = const_cast<char*>("");
        exitItem->flags = MI_STATIC;
    }
    return exitItem;
}

void LoadToolbarFolder() {
    if (!UseDesktop) return;
    ++gFolderLoadCount;
    const char* folder = GetZorDir(ZOR_DIR_TOOLBAR);
    MenuItem* list = LoadMenuFromFolder(folder, false, IconSizeSmall, nullptr, nullptr);
    // An empty folder is seeded only on the first start; later it simply means an empty toolbar.
    if (!list && gFirstStart) {
        SaveItemsAsDesktopEntries(folder, &gToolbarDefault);
        list = LoadMenuFromFolder(folder, false, IconSizeSmall, nullptr, nullptr);
        if (!list) list = &gToolbarDefault;
    }
    gToolbarItems = list ? PruneToolbar(list) : nullptr;
    // Read after the seeding, so that a change the seeding makes to the folder is already
    // included.
    gToolbarFolderMtime = FolderTime(folder);
}

void LoadDesktopFolder() {
    if (!UseDesktop) return;
    ++gFolderLoadCount;
    const char* folder = GetZorDir(ZOR_DIR_DESKTOP);
    MenuItem* list = LoadMenuFromFolder(folder, false, DesktopIconSize, nullptr, nullptr);
    if (!list && gFirstStart) {
        SaveItemsAsDesktopEntries(folder, &gDesktopDefault);
        list = LoadMenuFromFolder(folder, false, DesktopIconSize, nullptr, nullptr);
    }
    if (list) {
        // The hook runs before gDesktopItems is set, so it must work on the list it is given.
        if (gLoadIconPositionsHook) gLoadIconPositionsHook(list);
        gDesktopItems = list;
    } else if (!gFirstStart) {
        gDesktopItems = nullptr;
    }
    gDesktopFolderMtime = FolderTime(folder);
}

void LoadStartMenu() {
    if (!UseDesktop) return;
    ++gFolderLoadCount;
    // However the program ends, the folder lists go with it.
    static bool releaseAtExit = std::atexit(ReleaseFolderMenus) == 0;
    (void)releaseAtExit;
    MenuItem* exitItem = ExitMenuItem();
    const char* folder = GetZorDir(ZOR_DIR_STARTMENU);
    CreateStartMenu(folder, !gFirstStart);
    // Emptied before the load receives it again, so that folders of an earlier load do not stay in
    // the time check below.
    FreeStringList(&gStartMenuExtraDirs);
    MenuItem* list = LoadMenuFromFolder(folder, true, IconSize, nullptr, &gStartMenuExtraDirs);
    CollectAutostart();
    if (list) {
        gStartMenuItems = list;
    } else {
        FreeStringList(&gStartMenuExtraDirs);
        gStartMenuItems = exitItem;
    }
    gRecentsItems = nullptr;
    for (MenuItem* m = gStartMenuItems; m; m = m->next)
        if (m->desktopFile && std::strstr(m->desktopFile, "/recents")) {
            gRecentsItems = m;
            break;
        }
    if (!gDmAvailable || gLightPlatform) {
        MenuItem* prev = nullptr;
        for (MenuItem* m = gStartMenuItems; m; prev = m, m = m->next) {
            // The shared Exit item is passed over because it must not be freed. At most one
            // user-switching item is removed.
            if (m == exitItem || !SwitchesUser(m)) continue;
            if (prev)
                prev->next = m->next;
            else
                gStartMenuItems = m->next;
            // Otherwise LoadRecents would write into the freed item.
            if (gRecentsItems == m) gRecentsItems = nullptr;
            FreeItem(m);
            break;
        }
        if (!gStartMenuItems) gStartMenuItems = exitItem;
    }
    // The newest time among the main and extra folders counts: 100 for the main one with extras of
    // 90 and 140 gives 140.
    time_t newest = FolderTime(folder);
    for (ListNode<char>* n = gStartMenuExtraDirs.head; n; n = n->next) {
        struct stat st;
        if (n->item && stat(n->item, &st) == 0 && st.st_mtime > newest) newest = st.st_mtime;
    }
    gStartMenuFolderMtime = newest;
}

// Does nothing unless LoadStartMenu found a recents item; the entries become that item's children.
void LoadRecents() {
    if (!UseDesktop || !gRecentsItems) return;
    const char* folder = GetZorDir(ZOR_DIR_STARTMENU);
    std::string recents = std::string(folder ? folder : "") + "/recents";
    gRecentsItems->children =
        LoadMenuFromFolder(recents.c_str(), false, IconSize, nullptr, nullptr);
}

void ReloadStartMenu() {
    gStartMenuReloading = true;
    gRecentsItems = nullptr;
    gStartMenuItems = PruneMenuItems(gStartMenuItems, MI_STATIC);
    // Cleared whatever the pruning returned, so static items it kept do not linger as the list
    // when the load returns early.
    gStartMenuItems = nullptr;
    LoadStartMenu();
    gStartMenuReloading = false;
}

void ReloadDesktopFolder() {
    gDesktopReloading = true;
    gDesktopItems = PruneMenuItems(gDesktopItems, MI_STATIC);
    // Needed because LoadDesktopFolder leaves this pointer as it is when a first start finds no
    // items.
    gDesktopItems = nullptr;
    LoadDesktopFolder();
    gDesktopReloading = false;
}

void ReloadToolbarFolder() {
    gTaskbarRebuilding = true;
    gToolbarItems = PruneMenuItems(gToolbarItems, MI_STATIC);
    gToolbarItems = nullptr;
    LoadToolbarFolder();
    gTaskbarRebuilding = false;
}

// Registered by LoadStartMenu to run at exit. Each head keeps what the pruning returns, so a
// second call starts from what is left and not from freed items.
void ReleaseFolderMenus() {
    gRecentsItems = nullptr;
    gStartMenuItems = PruneMenuItems(gStartMenuItems, MI_STATIC);
    gDesktopItems = PruneMenuItems(gDesktopItems, MI_STATIC);
    gToolbarItems = PruneMenuItems(gToolbarItems, MI_STATIC);
    gAutostartItems = PruneMenuItems(gAutostartItems, MI_STATIC);
    FreeStringList(&gStartMenuExtraDirs);
}

// The Desktop object's parts that hold the shell's lists (the icons and the
// accessories, whose types only the shell knows): its making and unmaking,
// starting the accessories and following a renamed icon file.
#include <cstdio>
#include <cstring>

#include "config/menu_item.h"
#include "shell/accessory.h"
#include "shell/icon.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "zorcore/dirs.h"

Desktop::Desktop() { wallpaperDir[0] = '\0'; }

// The lists are unlinked; the objects they point to belong to the exit path.
Desktop::~Desktop() {
    windows.Clear(false, false);
    icons.Clear(false, false);
    onTopWindows.Clear(false, false);
    accessories.Clear(false, false);
    wallpaperNames.Clear(false, false);
}

void Desktop::StartAccessories() {
    for (ListNode<Accessory>* n = accessories.head; n && n->item; n = n->next) n->item->Start();
}

void Desktop::RenameIconFile(const char* oldPath, const char* newPath) {
    if (!oldPath || !*oldPath || !newPath || !*newPath) return;
    const char* slash = std::strrchr(oldPath, '/');
    const char* oldBase = slash ? slash + 1 : nullptr;
    char stored[4096];
    if (std::strchr(newPath, '/')) {
        std::snprintf(stored, sizeof stored, "%s", newPath);
    } else {
        const char* dir = GetZorDir(ZOR_DIR_DESKTOP);
        std::snprintf(stored, sizeof stored, "%s/%s", dir ? dir : "", newPath);
    }
    for (ListNode<Icon>* n = icons.head; n && n->item; n = n->next) {
        MenuItem* item = n->item->GetMenuItem();
        if (!item || !item->desktopFile) continue;
        if (std::strcmp(item->desktopFile, oldPath) == 0 ||
            (oldBase && std::strcmp(item->desktopFile, oldBase) == 0)) {
            if (!(item->flags & MI_STATIC)) delete[] item->desktopFile;
            item->desktopFile = DupMenuText(stored);
            return;
        }
    }
}

// The right button on a start-menu entry: the start menu's item context
// menu opens at the pointer on that entry (or, on an empty folder's menu,
// on a stand-in record inside that folder, so that new entries can go in).
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "shell/menu.h"

namespace {

bool IsStandIn(const MenuItem* item) {
    return item && item->desktopFile && std::strstr(item->desktopFile, "/fictive");
}

// The stand-in record of the empty folder that the parent's selected item
// opens; null when that item names no folder.
MenuItem* MakeStandIn(const Menu* parent) {
    const MenuItem* folderItem = parent ? parent->GetSelectedItem() : nullptr;
    if (!folderItem || !folderItem->desktopFile) return nullptr;
    std::string folder = folderItem->desktopFile;
    if (folder.find('/') == std::string::npos) return nullptr;
    constexpr char kTail[] = "/.directory";
    constexpr size_t kTailLength = sizeof kTail - 1;
    if (folder.size() >= kTailLength &&
        folder.compare(folder.size() - kTailLength, kTailLength, kTail) == 0)
        folder.resize(folder.size() - kTailLength);
    auto* item = new MenuItem;
    InitMenuItem(item);
    item->desktopFile = DupMenuText((folder + "/fictive").c_str());
    return item;
}

}  // namespace

void ForgetStartMenuContextItem(Menu* contextMenu) {
    if (!contextMenu) return;
    if (IsStandIn(contextMenu->contextItem)) {
        FreeMenuItemStrings(contextMenu->contextItem);
        delete contextMenu->contextItem;
    }
    contextMenu->contextItem = nullptr;
}

void Menu::ShowItemContextMenu(const XButtonEvent* ev) {
    if (!ev || gStartMenuReloading || !gStartMenu || !gStartMenuContextMenu) return;
    if (this == gStartMenuContextMenu || GetTopMenu() != gStartMenu) return;
    MenuItem* record = nullptr;
    if (ev->window == frame && itemCount == 0)
        record = MakeStandIn(parent);
    else
        record = GetElemByWindow(ev->window);
    if (!record || !record->desktopFile || !*record->desktopFile) return;
    if (gStartMenuContextMenu->contextItem != record)
        ForgetStartMenuContextItem(gStartMenuContextMenu);
    gStartMenuContextMenu->contextItem = record;
    Point at;
    int gravity = 0;
    gStartMenuContextMenu->CalcPopupPosition(&at, Point{ev->x_root, ev->y_root}, &gravity);
    gStartMenuContextMenu->Show(at.x, at.y, gravity);
    if (gStartMenuContextMenu->frame)
        XWarpPointer(gDisplay, None, gStartMenuContextMenu->frame, 0, 0, 0, 0, 10, 10);
}

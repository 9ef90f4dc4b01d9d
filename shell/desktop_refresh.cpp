// The desktop refresh: after the desktop folder changed, only the icons of
// files that were added, changed or removed are made again (a changed icon
// theme or a forced refresh rebuilds them all).
#include "shell/desktop_refresh.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/folder_loaders.h"
#include "config/folder_menu.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/folder_reload.h"
#include "core/inotify_watch.h"
#include "shell/desktop_icon.h"
#include "shell/desktop_icon_set.h"
#include "widgets/image_factory.h"
#include "wm/desktop.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

namespace {

// Files that failed to load, with the time of the failure.
struct Failure {
    std::string path;
    time_t when;
};
std::vector<Failure> gFailures;

std::string DesktopDir() {
    const char* d = GetZorDir(ZOR_DIR_DESKTOP);
    return d ? d : "";
}

bool FailedSince(const std::string& path, time_t mtime) {
    for (const Failure& f : gFailures)
        if (f.path == path && f.when >= mtime) return true;
    return false;
}

MenuItem* LoadOne(const std::string& path) {
    // The folder reader takes the one file by its full path.
    return LoadMenuFromFolder(DesktopDir().c_str(), false, DesktopIconSize, path.c_str(), nullptr);
}

void Rebuild() {
    gIconTheme = ZorIconTheme::current(false);
    gDesktop.DeleteIcons();
    gDesktopItems = PruneMenuItems(gDesktopItems, MI_STATIC);
    gDesktopItems = nullptr;
    LoadDesktopFolder();
    // Without the icon set (no display) there are no pictures to load.
    if (gIconContext) Icon::LoadImages();
    gDesktop.CreateIcons(nullptr);
}

void Incremental() {
    bool remembered = false, forgotten = false;
    int32_t rx = -1, ry = -1;
    std::vector<Icon*> icons;
    for (ListNode<Icon>* n = gDesktop.icons.head; n; n = n->next)
        if (n->item) icons.push_back(n->item);
    for (Icon* icon : icons) {
        MenuItem* old = icon->GetMenuItem();
        if (!old || !old->desktopFile || !*old->desktopFile || icon->kind == kIconFunction)
            continue;
        struct stat st;
        // A link that leads nowhere is still there.
        const bool present = stat(old->desktopFile, &st) == 0 || lstat(old->desktopFile, &st) == 0;
        if (present && st.st_mtime <= icon->fileTime) continue;
        MenuItem* fresh = present ? LoadOne(old->desktopFile) : nullptr;
        if (fresh) {
            // The new record takes the old one's place and the icon's cell.
            fresh->x = icon->stored.x;
            fresh->y = icon->stored.y;
            fresh->next = old->next;
            for (MenuItem** link = &gDesktopItems; *link; link = &(*link)->next)
                if (*link == old) {
                    *link = fresh;
                    break;
                }
            old->next = nullptr;
            const bool wasSelected = icon->IsSelected();
            gDesktop.icons.Remove(icon);
            if (gTrashIcon == icon) gTrashIcon = nullptr;
            delete icon;
            FreeMenuItemStrings(old);
            if (!(old->flags & MI_STATIC)) delete old;
            gDesktop.CreateIcons(fresh);
            if (wasSelected && gDesktop.icons.tail)
                gSelectedIcons.InsertTail(gDesktop.icons.tail->item);
            continue;
        }
        // Gone: a single vanished icon hands its cell to a new file.
        if (!remembered && !forgotten) {
            rx = icon->stored.x;
            ry = icon->stored.y;
            remembered = true;
        } else if (remembered) {
            remembered = false;
            forgotten = true;
        }
        gDesktop.DeleteIcon(icon, old);
    }
    if (gDesktopWatch < 0) gDesktopWatch = AddInotifyWatch(DesktopDir().c_str(), kFolderWatchMask);
    List<char> files;
    GetFileList(DesktopDir().c_str(), "*", &files);
    for (ListNode<char>* n = files.head; n; n = n->next) {
        const char* path = n->item;
        if (!path) continue;
        const size_t len = std::strlen(path);
        if (len >= 11 && !std::strcmp(path + len - 11, "/.directory")) continue;
        bool backed = false;
        for (ListNode<Icon>* i = gDesktop.icons.head; i && !backed; i = i->next) {
            MenuItem* r = i->item ? i->item->GetMenuItem() : nullptr;
            backed = r && r->desktopFile && !std::strcmp(r->desktopFile, path);
        }
        if (backed) continue;
        struct stat st;
        if (stat(path, &st) != 0 && lstat(path, &st) != 0) continue;
        if (FailedSince(path, st.st_mtime)) continue;
        MenuItem* item = LoadOne(path);
        if (!item) {
            gFailures.push_back(Failure{path, time(nullptr)});
            continue;
        }
        PruneMenuItems(item->next, MI_STATIC);
        item->next = nullptr;
        item->children = nullptr;
        // The placeholder record of an empty folder gives way.
        if (!gDesktopItems || gDesktopItems->function == 0)
            gDesktopItems = item;
        else
            GetLastMenuItem(gDesktopItems)->next = item;
        gDesktop.LoadIconPositions(item);
        if (remembered) {
            item->x = rx;
            item->y = ry;
            remembered = false;
        }
        gDesktop.CreateIcons(item);
    }
    FreeStringList(&files);
    struct stat st;
    gDesktopFolderMtime = stat(DesktopDir().c_str(), &st) == 0 ? st.st_mtime : time(nullptr);
}

}  // namespace

void RefreshDesktopIcons(bool force) {
    if (!UseDesktop || gDesktopReloading) return;
    gDesktopReloading = true;
    SetRootCursor(kBusyCursor);
    RemoveInotifyWatch(gDesktopWatch);
    gDesktopWatch = -1;
    gDesktop.SaveIconPositions(false);
    if (force || !gIconTheme || gIconTheme != ZorIconTheme::current(false))
        Rebuild();
    else
        Incremental();
    gDesktop.RepositionIcons();
    SetRootCursor(kArrowCursor);
    gDesktopReloading = false;
    if (gDesktopWatch < 0) gDesktopWatch = AddInotifyWatch(DesktopDir().c_str(), kFolderWatchMask);
}

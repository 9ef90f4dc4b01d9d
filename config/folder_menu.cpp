// Reading one folder of desktop entries, plain files and sub-folders into
// an item list.
#include "config/folder_menu.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/autostart_items.h"
#include "config/first_start.h"
#include "config/folder_menu_items.h"
#include "config/load_config.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/log.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

namespace {

// One less than Linux's PATH_MAX of 4096, which counts the terminating null; an entry with a
// longer path is skipped unread.
constexpr size_t kMaxPath = 4095;
// Bounds the recursion: a sub-folder met while 64 folders are in gReading, the outermost included,
// is skipped. Each level keeps its directory stream open meanwhile, so this limits open
// descriptors too.
constexpr size_t kMaxDepth = 64;

// Real paths of the folders being read, outermost first: a sub-folder that
// leads back to one of them (or above) is not read again.
std::vector<std::string> gReading;

// Pushes on construction and pops on destruction, so each return of LoadMenuFromFolder leaves
// gReading balanced. If realpath fails, the path is pushed as given, so the pop still has its
// match.
struct ReadingGuard {
    explicit ReadingGuard(const std::string& folder) {
        char real[PATH_MAX];
        gReading.push_back(realpath(folder.c_str(), real) ? real : folder);
    }
    ~ReadingGuard() { gReading.pop_back(); }
};

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// True when real is one of the folders being read or lies above one.
bool LeadsBack(const std::string& real) {
    // The root needs its own case: the prefix test below would look for a slash at r[1], which in
    // "/home" is 'h'.
    if (real == "/") return true;
    // The slash test keeps the match to whole names. While "/home/a/menu" is read, "/home/a"
    // matches because character 7 is '/', but "/home/a/me" does not, because character 10 is 'n'.
    for (const std::string& r : gReading)
        if (r == real || (r.size() > real.size() && r.compare(0, real.size(), real) == 0 &&
                          r[real.size()] == '/'))
            return true;
    return false;
}

// An empty folder also answers true, since "." and ".." are dot names. A folder that can't be
// opened answers false, so the start menu does not drop it on this ground.
bool OnlyDotNames(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    bool only = true;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') {
            only = false;
            break;
        }
    closedir(d);
    return only;
}

// A link named "." or "..", or leading to the folder itself.
bool LinkToSelf(const std::string& folder, const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char text[PATH_MAX];
    // readlink adds no terminating null, so one byte is kept back for it.
    ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
    if (n < 0) return false;
    text[n] = '\0';
    if (!std::strcmp(text, ".") || !std::strcmp(text, "..") || folder == text) return true;
    char real[PATH_MAX], realFolder[PATH_MAX];
    return realpath(path.c_str(), real) && realpath(folder.c_str(), realFolder) &&
           !std::strcmp(real, realFolder);
}

MenuItem* NewSubfolderItem(const std::string& folder, const char* name, const std::string& path,
                           bool submenus, List<char>* folderList, bool inStartMenu) {
    if (LinkToSelf(folder, path)) return nullptr;
    if (inStartMenu && OnlyDotNames(path)) return nullptr;
    std::string label, icon;
    std::string directory = path + "/.directory";
    struct stat st;
    bool hasDirectory = stat(directory.c_str(), &st) == 0;
    if (hasDirectory) {
        ZorDesktopEntry entry(directory.c_str());
        // A ".directory" that fails these tests gives no label or icon; the folder's name and
        // "folder" take their place below. It still becomes the item's desktopFile.
        if (entry.isDisplayable() && entry.isValid() &&
            !std::strcmp(entry.getType(), "Directory")) {
            label = entry.getLocalName();
            icon = entry.getIcon();
        }
    }
    if (label.empty()) label = name;
    if (icon.empty()) icon = "folder";
    label = ValidUtf8Label(label.c_str());

    MenuItem* item;
    if (submenus) {
        char real[PATH_MAX];
        // Must come before the recursion: a link to a folder higher up would otherwise be read
        // again inside itself. A path that can't be resolved is skipped as well.
        if (!realpath(path.c_str(), real) || LeadsBack(real) || gReading.size() >= kMaxDepth) {
            LogMessage(
                "LoadMenuFromFolder(): sub-folder %s skipped: it leads back to a folder "
                "being read",
                path.c_str());
            return nullptr;
        }
        item = NewSubmenuItem(DupMenuText(label.c_str()), DupMenuText(icon.c_str()),
                              DupMenuText("Places"), nullptr);
        item->flags = MI_BUILT;
        // The sort depends on this path: SortKey turns ".../Games/.directory" into "Games", the
        // same key that ".../Games" gives, so a SortOrder entry works with or without the file.
        item->desktopFile = DupMenuText(hasDirectory ? directory.c_str() : path.c_str());
        // Appended before the recursion, so a folder comes before its own sub-folders in the list.
        if (folderList) folderList->InsertTail(ZorStrDup(path.c_str()));
        // The submenu item stays even when this answers null for an empty or unreadable folder.
        item->children = LoadMenuFromFolder(path.c_str(), true, IconSizeSmall, nullptr, folderList);
    } else {
        item = NewCommandItem(DupMenuText(label.c_str()), DupMenuText(icon.c_str()),
                              DupMenuText("Places"),
                              DupMenuText(OpenFolderCommand(path.c_str()).c_str()));
        item->flags = MI_BUILT;
        item->desktopFile = DupMenuText(path.c_str());
        item->workDir = DupMenuText(path.c_str());
    }
    return item;
}

}  // namespace

MenuItem* LoadMenuFromFolder(const char* folderArg, bool submenus, int iconSize,
                             const char* onlyFile, List<char>* folderList) {
    if (!folderArg || !*folderArg) return nullptr;
    std::string folder = folderArg;
    if (folderArg[0] == '~' || folderArg[0] == '$') {
        char* expanded = ExtractPathName(folderArg);
        if (expanded) folder = expanded;
        delete[] expanded;
    }
    // An empty onlyFile counts as none, and the whole folder is read.
    bool single = onlyFile && *onlyFile;
    if (single && EndsWith(onlyFile, "/.directory")) return nullptr;
    if (iconSize < 1) iconSize = 32;

    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        LogMessage("LoadMenuFromFolder(): Can't open directory \"%s\" due to %s, home is '%s'",
                   folder.c_str(), std::strerror(errno), gHomeDir ? gHomeDir : "");
        return nullptr;
    }
    // Made only once the folder is open, and before any entry is read, because LeadsBack must find
    // this folder in gReading.
    ReadingGuard guard(folder);
    // The applications assigned to file types are looked up in one index
    // for the whole folder tree.
    ZorMimeIndexScope mimeIndex;
    const char* slash = std::strrchr(folder.c_str(), '/');
    std::string folderName = slash ? slash + 1 : folder;
    const char* startMenu = GetZorDir(ZOR_DIR_STARTMENU);
    bool inStartMenu = startMenu && *startMenu && folder.find(startMenu) != std::string::npos;

    List<char> sortOrder;
    MenuItem* head = nullptr;
    MenuItem* tail = nullptr;
    while (struct dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        std::string path = folder + "/" + name;
        if (path.size() > kMaxPath) continue;
        // The texts are compared after the folder was expanded, so an onlyFile beginning with "~"
        // does not match an expanded folder.
        if (single && path != onlyFile) continue;
        // Handled before the hidden-file test; otherwise the SortOrder would be lost whenever
        // gShowHidden is off.
        if (!std::strcmp(name, ".directory")) {
            ZorDesktopEntry entry(path.c_str());
            if (!std::strcmp(entry.getType(), "Directory")) {
                FreeStringList(&sortOrder);
                entry.getSortOrder(&sortOrder);
            }
            continue;
        }
        if (name[0] == '.' && !gShowHidden) continue;
        if (std::strstr(name, ".startmenurc") || std::strstr(name, ".desktoprc") ||
            std::strstr(name, ".controlpanelrc"))
            continue;
        std::string n = name;
        struct stat st;
        MenuItem* item = nullptr;
        // stat follows links, so a link to a folder is treated as a folder, while a broken link
        // goes on to the file branches.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            item = NewSubfolderItem(folder, name, path, submenus, folderList, inStartMenu);
        } else if (n.size() >= 12 && n.find(".desktop.") != std::string::npos &&
                   !EndsWith(n, ".desktop")) {
            // Reached by names such as "a.desktop.bak"; "a.desktop.desktop" ends in ".desktop" and
            // is still read as an entry.
            std::fprintf(stderr, "dar-od: All *.desktop.* ingnored and %s also\n", name);
            continue;
        } else {
            // At least one character must precede the ending: a file named just ".desktop" has 8
            // and is taken as a plain file.
            if (n.size() >= 9 && EndsWith(n, ".desktop"))
                item = NewDesktopEntryItem(path.c_str(), name);
            else
                item = NewPlainFileItem(path.c_str(), name, folder.c_str(), iconSize);
            item = CollectAutostartItem(item, folderName.c_str());
        }
        if (item) {
            if (tail)
                tail->next = item;
            else
                head = item;
            tail = item;
        }
        if (single) break;
    }
    closedir(dir);
    // One item or none needs no sorting, and this return must free the sort order too.
    if (single || !head || !head->next) {
        FreeStringList(&sortOrder);
        return head;
    }
    // The added slash lets a folder that itself ends in "/recents" match, along with those below
    // it, but not "/recents-old".
    bool recents = (folder + "/").find("/recents/") != std::string::npos;
    head = SortMenuItemChain(head, recents ? CompareItemsByMtime : CompareItemsBySortOrder,
                             &sortOrder);
    // Freed only now, because the comparator reads the list through gFolderSortOrder during the
    // sort.
    FreeStringList(&sortOrder);
    return head;
}

// The orders of folder menus: the recent items newest first; any other
// folder by its ".directory" SortOrder, then submenus first, then by name
// (names in other scripts before Latin ones, the rest by the locale).
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/folder_menu.h"

List<char>* gFolderSortOrder = nullptr;

namespace {

constexpr uint32_t kSubmenu = 92;
constexpr int kUnlisted = 10000;

// Positions of the items of the sort in progress, found once per item.
std::unordered_map<const MenuItem*, int>* gPositionCache = nullptr;

const MenuItem* ItemOf(const void* p) { return *static_cast<const MenuItem* const*>(p); }

// Null items and items without a desktop file go last; 2 means "decided
// by neither": go on comparing.
int CompareNulls(const MenuItem* a, const MenuItem* b) {
    if (a == b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return 2;
}

int CompareDesktopFiles(const MenuItem* a, const MenuItem* b) {
    if (!a->desktopFile) return b->desktopFile ? 1 : 0;
    if (!b->desktopFile) return -1;
    if (std::strcmp(a->desktopFile, b->desktopFile) == 0) return 0;
    return 2;
}

// The sort key of an item: its file name, or for a ".directory" the name of
// the folder holding it. Answers false for a ".directory" of a folder just
// below the root, which sorts last.
bool SortKey(const char* path, std::string& key) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash + 1;
    if (std::strcmp(name, ".directory") != 0) {
        key = name;
        return true;
    }
    const char* end = slash;
    const char* start = end;
    while (start > path && start[-1] != '/') --start;
    if (start <= path + 1) return false;
    key.assign(start, std::min<size_t>(static_cast<size_t>(end - start), 255));
    return true;
}

int PositionOfKey(const std::string& key, const List<char>* order) {
    int index = 0, found = -1;
    bool byPattern = false;
    for (ListNode<char>* n = order->head; n; n = n->next, ++index) {
        const char* entry = n->item;
        if (!entry || !*entry) continue;
        bool equal = key == entry;
        if (found < 0) {
            if (equal) return index;
            if (std::strchr(entry, '*') && fnmatch(entry, key.c_str(), 0) == 0) {
                found = index;
                byPattern = true;
            }
        } else if (byPattern && equal) {
            // A later exact entry takes the place of the pattern.
            return index;
        }
    }
    return found < 0 ? kUnlisted : found;
}

int PositionOf(const MenuItem* item, const std::string& key) {
    if (gPositionCache) {
        auto it = gPositionCache->find(item);
        if (it != gPositionCache->end()) return it->second;
    }
    int pos = PositionOfKey(key, gFolderSortOrder);
    if (gPositionCache) gPositionCache->emplace(item, pos);
    return pos;
}

int CompareByName(const MenuItem* a, const MenuItem* b) {
    bool subA = a->function == kSubmenu, subB = b->function == kSubmenu;
    if (subA != subB) return subA ? -1 : 1;
    const char* na = a->name ? a->name : "";
    const char* nb = b->name ? b->name : "";
    bool wideA = static_cast<unsigned char>(*na) >= 0x80;
    bool wideB = static_cast<unsigned char>(*nb) >= 0x80;
    if (wideA != wideB) return wideA ? -1 : 1;
    return strcoll(na, nb);
}

}  // namespace

int CompareItemsByMtime(const void* pa, const void* pb) {
    const MenuItem* a = ItemOf(pa);
    const MenuItem* b = ItemOf(pb);
    int r = CompareNulls(a, b);
    if (r != 2) return r;
    r = CompareDesktopFiles(a, b);
    if (r != 2) return r;
    struct stat sa, sb;
    bool okA = stat(a->desktopFile, &sa) == 0;
    bool okB = stat(b->desktopFile, &sb) == 0;
    if (!okA && !okB) return 0;
    if (!okB) return -1;
    if (!okA) return 1;
    if (sa.st_mtime == sb.st_mtime) return 0;
    return sa.st_mtime < sb.st_mtime ? 1 : -1;
}

int CompareItemsBySortOrder(const void* pa, const void* pb) {
    const MenuItem* a = ItemOf(pa);
    const MenuItem* b = ItemOf(pb);
    int r = CompareNulls(a, b);
    if (r != 2) return r;
    if (gFolderSortOrder) {
        r = CompareDesktopFiles(a, b);
        if (r != 2) return r;
        bool slashA = std::strchr(a->desktopFile, '/') != nullptr;
        bool slashB = std::strchr(b->desktopFile, '/') != nullptr;
        if (!slashA || !slashB) return slashA ? -1 : slashB ? 1 : 0;
        std::string keyA, keyB;
        if (!SortKey(a->desktopFile, keyA)) return 1;
        if (!SortKey(b->desktopFile, keyB)) return -1;
        if (keyA.empty() != keyB.empty()) return keyA.empty() ? 1 : -1;
        int posA = PositionOf(a, keyA), posB = PositionOf(b, keyB);
        if (posA != posB) return posA < posB ? -1 : 1;
    }
    return CompareByName(a, b);
}

MenuItem* SortMenuItemChain(MenuItem* list, int (*compare)(const void*, const void*),
                            List<char>* order) {
    if (!list || !list->next) return list;
    std::vector<MenuItem*> items;
    for (MenuItem* m = list; m; m = m->next) items.push_back(m);
    std::unordered_map<const MenuItem*, int> positions;
    List<char>* savedOrder = gFolderSortOrder;
    if (order && order->count > 0) {
        gFolderSortOrder = order;
        gPositionCache = &positions;
    }
    std::qsort(items.data(), items.size(), sizeof(MenuItem*), compare);
    gFolderSortOrder = savedOrder;
    gPositionCache = nullptr;
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->next = items[i + 1];
    items.back()->next = nullptr;
    return items.front();
}

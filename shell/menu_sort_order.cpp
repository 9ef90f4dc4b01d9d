/*
 * Rebuilds the SortOrder entry of a folder's .directory file from the items as they now stand.
 * UpdateFolderSortOrder loads the entry and its old order, gets a name for each item from
 * SortNameOfItem, has RewriteSortOrder merge both lists, and saves the result. The merge works on
 * strings alone; the file is read before it and written after it.
 */
#include "shell/menu_sort_order.h"

#include <cstring>

#include "config/menu_item.h"
#include "core/list.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"

namespace {

std::string LastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stops at one character, so "/" survives while "/a/b//" becomes "/a/b". Without this
// LastComponent would return an empty name for a folder given with a final slash.
std::string WithoutTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string SortNameOfItem(const MenuItem* item) {
    if (!item || !item->desktopFile || !*item->desktopFile) return "";
    std::string path = item->desktopFile;
    static const std::string kDir = "/.directory";
    // "/x/Games/.directory" is cut to "/x/Games" and so gives "Games"; "/x/a.desktop" gives
    // "a.desktop".
    if (path.size() > kDir.size() &&
        path.compare(path.size() - kDir.size(), kDir.size(), kDir) == 0)
        path.resize(path.size() - kDir.size());
    return LastComponent(path);
}

std::vector<std::string> RewriteSortOrder(const std::vector<std::string>& oldOrder,
                                          const std::vector<std::string>& names,
                                          const std::string& moved, const std::string& reference,
                                          int where) {
    std::vector<std::string> out;
    size_t firstPlain = 0;
    // Old {"*.a", "x", "*.b"} with names {"x", "y"}, moved "y", reference "x" and where -1 gives
    // {"*.a", "y", "x", "*.b"}.
    while (firstPlain < oldOrder.size() && oldOrder[firstPlain].find('*') != std::string::npos)
        out.push_back(oldOrder[firstPlain++]);
    bool placed = moved.empty();
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (!moved.empty() && name == moved) continue;
        if (!placed && name == reference && where < 0) {
            out.push_back(moved);
            placed = true;
        }
        out.push_back(name);
        if (!placed && name == reference && where > 0) {
            out.push_back(moved);
            placed = true;
        }
    }
    // Also reached when where is 0 or when reference is moved itself, since that name is skipped
    // above.
    if (!placed) out.push_back(moved);
    for (size_t i = firstPlain; i < oldOrder.size(); ++i)
        if (oldOrder[i].find('*') != std::string::npos) out.push_back(oldOrder[i]);
    return out;
}

void UpdateFolderSortOrder(const MenuItem* items, const char* folder, const char* moved,
                           const char* reference, int where) {
    if (!items || !folder || !*folder) return;
    const std::string dir = WithoutTrailingSlashes(folder);
    ZorDesktopEntry entry((dir + "/.directory").c_str());
    if (!entry.isLoaded()) {
        entry.setType("Directory");
        const char* toolbar = GetZorDir(ZOR_DIR_TOOLBAR);
        const bool quickLaunch = toolbar && WithoutTrailingSlashes(toolbar) == dir;
        entry.setName(quickLaunch ? "Toolbar" : LastComponent(dir).c_str());
    }
    List<char> old;
    entry.getSortOrder(&old);
    std::vector<std::string> oldOrder;
    ListIterator<char> it(old);
    while (char* s = it.Next()) oldOrder.push_back(s);
    old.Clear(true, true);
    std::vector<std::string> names;
    for (const MenuItem* m = items; m; m = m->next) names.push_back(SortNameOfItem(m));
    std::vector<std::string> order =
        RewriteSortOrder(oldOrder, names, moved ? moved : "", reference ? reference : "", where);
    if (order.empty()) return;
    List<char> list;
    // The list is given pointers into the strings of order, which must stay alive and unchanged
    // until the list is cleared.
    for (std::string& s : order) list.InsertTail(s.data());
    entry.setSortOrder(&list);
    list.Clear(false, false);
    entry.save();
}

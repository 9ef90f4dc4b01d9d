// The user's start-menu folder: one sub-folder per main category (from the
// system tree), each holding links to the applications of its category.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zorcore/desktop_entry.h"
#include "zorcore/platform_log.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

namespace {

struct CategoryFolder {
    std::string path;
    std::set<std::string> categories;
    std::map<std::string, std::string> wanted;  // link name -> application entry
};

std::vector<std::string> ListNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
}

bool IsRealDir(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LinkText(const std::string& p) {
    char text[PATH_MAX];
    ssize_t n = readlink(p.c_str(), text, sizeof text - 1);
    if (n < 0) return "";
    return std::string(text, static_cast<size_t>(n));
}

// A link this code made: it leads into an applications folder.
bool IsOwnLink(const std::string& text) {
    if (text.empty() || text[0] != '/') return false;
    for (const std::string& d : ZorDataDirs()) {
        std::string apps = d + "/applications/";
        if (text.compare(0, apps.size(), apps) == 0) return true;
    }
    return false;
}

std::vector<CategoryFolder> CategoryFolders(const std::string& menu) {
    std::vector<CategoryFolder> folders;
    for (const std::string& name : ListNames(menu)) {
        std::string path = menu + "/" + name;
        if (!IsRealDir(path)) continue;
        std::string directory = path + "/.directory";
        ZorDesktopEntry entry(directory.c_str());
        if (!entry.isLoaded() || std::strcmp(entry.getType(), "Directory") != 0) continue;
        // Categories is a key of applications only: a folder names its
        // categories in a key of its own.
        List<char> categories;
        if (char* value = entry.getUnknownValue("X-ZOR-Categories")) {
            ListFromString(&categories, value, ';', false);
            delete[] value;
        }
        CategoryFolder f;
        f.path = path;
        for (ListNode<char>* n = categories.head; n; n = n->next)
            if (n->item && *n->item) f.categories.insert(n->item);
        FreeStringList(&categories);
        if (!f.categories.empty()) folders.push_back(std::move(f));
    }
    return folders;
}

// Puts each application shown here into the first folder that takes one of
// its categories, in the order the application lists them.
void AssignApplications(std::vector<CategoryFolder>& folders) {
    List<char> apps;
    GetAllAppDesktopEntries(&apps);
    for (ListNode<char>* n = apps.head; n; n = n->next) {
        if (!n->item) continue;
        ZorDesktopEntry app(n->item);
        if (std::strcmp(app.getType(), "Application") != 0 || !app.isValid() || !app.isSuitable() ||
            !app.isDisplayable())
            continue;
        List<char> own;
        app.getCategories(&own);
        CategoryFolder* target = nullptr;
        for (ListNode<char>* c = own.head; c && !target; c = c->next)
            for (CategoryFolder& f : folders)
                if (c->item && f.categories.count(c->item)) {
                    target = &f;
                    break;
                }
        FreeStringList(&own);
        if (!target) continue;
        const char* slash = std::strrchr(n->item, '/');
        target->wanted.emplace(slash ? slash + 1 : n->item, n->item);
    }
    FreeStringList(&apps);
}

// Brings one folder's links up to date; the user's own files stay.
void UpdateLinks(const CategoryFolder& f) {
    for (const std::string& name : ListNames(f.path)) {
        std::string path = f.path + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        std::string text = LinkText(path);
        if (!IsOwnLink(text)) continue;
        auto it = f.wanted.find(name);
        if (it != f.wanted.end() && it->second == text) continue;
        if (unlink(path.c_str()) != 0)
            ZorLog("can't remove the start-menu link %s: %s", path.c_str(), std::strerror(errno));
    }
    for (const auto& [name, target] : f.wanted) {
        std::string path = f.path + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) continue;  // ours and current, or the user's
        if (symlink(target.c_str(), path.c_str()) != 0)
            ZorLog("can't link %s into the start menu: %s", target.c_str(), std::strerror(errno));
    }
}

}  // namespace

bool CreateStartMenu(const char* folder, bool update) {
    (void)update;  // a first fill and an update are the same comparison
    if (!folder || !*folder) return false;
    if (!ZorMakeDirs(folder, 0700)) return false;
    std::vector<CategoryFolder> folders = CategoryFolders(folder);
    if (folders.empty()) return true;
    AssignApplications(folders);
    for (const CategoryFolder& f : folders) UpdateLinks(f);
    return true;
}

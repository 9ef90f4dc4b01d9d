// Application entries of the XDG data folders, the application assigned to
// a MIME type, and whether a program uses X.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zorcore/desktop_entry.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

namespace {

// The "applications" folders, the most important first.
std::vector<std::string> AppFolders() {
    std::vector<std::string> v;
    for (const auto& d : ZorDataDirs()) v.push_back(d + "/applications");
    return v;
}

// Adds the entries below folder by desktop-file id (sub-folders joined with '-').
void Collect(const std::string& folder, const std::string& prefix,
             std::map<std::string, std::string>& byId, int depth) {
    if (depth > 8) return;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        std::string path = folder + "/" + n;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Collect(path, prefix + n + "-", byId, depth + 1);
        } else if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0) {
            byId.emplace(prefix + n, path);  // an earlier folder wins
        }
    }
}

std::map<std::string, std::string> AllEntries(std::vector<std::string>* order) {
    std::map<std::string, std::string> byId;
    for (const auto& f : AppFolders()) {
        std::map<std::string, std::string> here;
        Collect(f, "", here, 0);
        for (const auto& [id, path] : here) {
            if (byId.emplace(id, path).second && order) order->push_back(id);
        }
    }
    return byId;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b);
}

// The ids that a "[group]" of a mimeapps.list / mimeinfo.cache file gives for mime.
std::vector<std::string> IdsFromFile(const std::string& file, const char* group, const char* mime) {
    std::vector<std::string> ids;
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return ids;
    char line[8192];
    bool inGroup = false;
    std::string want = std::string(mime) + "=";
    while (std::fgets(line, sizeof line, f)) {
        std::string l = Trim(line);
        if (!l.empty() && l[0] == '[') {
            inGroup = l == std::string("[") + group + "]";
            continue;
        }
        if (!inGroup || l.compare(0, want.size(), want) != 0) continue;
        List<char> items;
        ListFromString(&items, l.c_str() + want.size(), ';', false);
        for (ListNode<char>* n = items.head; n; n = n->next)
            if (n->item && *n->item) ids.push_back(n->item);
        FreeStringList(&items);
    }
    std::fclose(f);
    return ids;
}

bool EntryHandles(const ZorDesktopEntry& e, const char* mime) {
    List<char> types;
    char* v = e.getUnknownValue("MimeType");
    if (!v) return false;
    ListFromString(&types, v, ';', false);
    delete[] v;
    bool found = ListFindString(&types, mime, true) != nullptr;
    FreeStringList(&types);
    return found;
}

ZorDesktopEntry* Usable(const std::string& path) {
    auto* e = new ZorDesktopEntry(path.c_str());
    if (e->isLoaded() && !std::strcmp(e->getType(), "Application") && e->isValid() &&
        e->isSuitable())
        return e;
    delete e;
    return nullptr;
}

}  // namespace

int GetAllAppDesktopEntries(List<char>* paths) {
    if (!paths) return 0;
    std::vector<std::string> order;
    auto byId = AllEntries(&order);
    int n = 0;
    for (const auto& id : order) {
        paths->InsertTail(ZorStrDup(byId[id].c_str()));
        ++n;
    }
    return n;
}

ZorDesktopEntry* GetAssignedDesktopEntryForMime(const char* mime) {
    if (!mime || !*mime) return nullptr;
    auto byId = AllEntries(nullptr);
    // mimeapps.list defaults: config folders first, then the data folders.
    std::vector<std::string> lists;
    lists.push_back(ZorConfigHome() + "/mimeapps.list");
    for (const auto& d : ZorConfigDirs()) lists.push_back(d + "/mimeapps.list");
    for (const auto& f : AppFolders()) lists.push_back(f + "/mimeapps.list");
    for (const auto& file : lists) {
        for (const auto& id : IdsFromFile(file, "Default Applications", mime)) {
            auto it = byId.find(id);
            if (it == byId.end()) continue;
            if (ZorDesktopEntry* e = Usable(it->second)) return e;
        }
    }
    for (const auto& f : AppFolders()) {
        for (const auto& id : IdsFromFile(f + "/mimeinfo.cache", "MIME Cache", mime)) {
            auto it = byId.find(id);
            if (it == byId.end()) continue;
            if (ZorDesktopEntry* e = Usable(it->second)) return e;
        }
    }
    for (const auto& [id, path] : byId) {
        ZorDesktopEntry* e = Usable(path);
        if (e && EntryHandles(*e, mime)) return e;
        delete e;
    }
    return nullptr;
}

bool isXApplication(const char* path) {
    if (!path) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // The names of the needed libraries sit in the dynamic string table near
    // the start of the file; reading the first 4 MiB finds them.
    std::vector<char> buf(4 << 20);
    ssize_t n = read(fd, buf.data(), buf.size());
    close(fd);
    if (n < 4 || std::memcmp(buf.data(),
                             "\x7f"
                             "ELF",
                             4) != 0)
        return false;
    static const char* const kLibs[] = {"libX11.so", "libxcb.so", "libgtk-", "libQt5Gui",
                                        "libQt6Gui", "libQtGui",  "libSDL2", "libglfw"};
    for (const char* lib : kLibs)
        if (memmem(buf.data(), (size_t)n, lib, std::strlen(lib))) return true;
    return false;
}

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
    // stat below follows links, so a link back to a parent folder would recurse without end. The
    // limit lists nine levels, 0 to 8, and drops what lies deeper.
    if (depth > 8) return;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    // readdir gives no fixed order, and two files of one folder can share an id: "a-b.desktop" and
    // "a/b.desktop" both become "a-b.desktop". Sorting makes the same one win on each run, here
    // the one in the sub-folder.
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

// Merges the folders into one map from id to path. emplace leaves an id alone that is already
// there, so the file in a more important folder hides the others of that id. order, when given,
// gets each id once, by folder and then by name; the map itself is sorted by id and no longer
// shows the folder order.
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
    FILE* f = ZorOpenRegularFile(file, 8 << 20, nullptr);
    if (!f) return ids;
    char line[8192];
    bool inGroup = false;
    // The '=' is part of the search text, so that "text/x" doesn't match the line of "text/x-c".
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

// Opens an entry and keeps it only as a loaded, valid Application whose TryExec, if it has one, is
// found. The caller deletes the result; null means go on to the next candidate. NoDisplay is not
// asked, so an entry kept out of menus can still open a type.
ZorDesktopEntry* Usable(const std::string& path) {
    auto* e = new ZorDesktopEntry(path.c_str());
    if (e->isLoaded() && !std::strcmp(e->getType(), "Application") && e->isValid() &&
        e->isSuitable())
        return e;
    delete e;
    return nullptr;
}

}  // namespace

// Appends to paths without emptying it and returns the number added, not the length of the list.
// The entries are not opened, so the caller has to check them. order drives the loop, as byId
// alone would give them by id.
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

namespace {

// What the look-ups of one scope share: the folders are listed, the lists
// read and every application entry opened at most once.
struct MimeIndex {
    std::map<std::string, std::string> byId;
    // Per list file: mime -> ids, in the order of the files.
    std::vector<std::map<std::string, std::vector<std::string>>> defaults, caches;
    bool fallbackBuilt = false;
    std::map<std::string, std::string> fallback;  // mime -> first entry naming it
    std::map<std::string, std::string> answers;   // mime -> path ("" none)
};
// Number of live ZorMimeIndexScope objects. The outermost one owns gIndex, and a look-up takes the
// index whenever gIndex is set.
int gScopeDepth = 0;
MimeIndex* gIndex = nullptr;

// Reads all keys of a group in one pass, where IdsFromFile picks out one type and reads the file
// again for the next. A file that can't be read gives an empty map, so it keeps its place in the
// order but matches nothing.
std::map<std::string, std::vector<std::string>> ReadGroup(const std::string& file,
                                                          const char* group) {
    std::map<std::string, std::vector<std::string>> out;
    std::string text;
    if (ZorReadRegularFile(file, text, 8 << 20, nullptr) != 0) return out;
    bool inGroup = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string l = Trim(text.substr(start, end - start));
        start = end + 1;
        if (!l.empty() && l[0] == '[') {
            inGroup = l == std::string("[") + group + "]";
            continue;
        }
        size_t eq = l.find('=');
        if (!inGroup || eq == std::string::npos) continue;
        List<char> items;
        ListFromString(&items, l.c_str() + eq + 1, ';', false);
        // A type named on two lines collects the ids of both, in file order, as IdsFromFile does.
        auto& ids = out[l.substr(0, eq)];
        for (ListNode<char>* n = items.head; n; n = n->next)
            if (n->item && *n->item) ids.push_back(n->item);
        FreeStringList(&items);
    }
    return out;
}

// The order decides which default wins. It has to stay the same as in the unindexed part of
// GetAssignedDesktopEntryForMime, or the answer would depend on whether a scope is open.
std::vector<std::string> DefaultLists() {
    std::vector<std::string> lists;
    lists.push_back(ZorConfigHome() + "/mimeapps.list");
    for (const auto& d : ZorConfigDirs()) lists.push_back(d + "/mimeapps.list");
    for (const auto& f : AppFolders()) lists.push_back(f + "/mimeapps.list");
    return lists;
}

// Returns the path of the entry for mime, or "". An id that is unknown or not usable doesn't end
// the search: the next id is tried, then the next file, then the caches, and last the entries' own
// MimeType lists.
std::string FindInIndex(MimeIndex& ix, const std::string& mime) {
    auto usable = [&](const std::vector<std::string>& ids) -> std::string {
        for (const auto& id : ids) {
            auto it = ix.byId.find(id);
            if (it == ix.byId.end()) continue;
            if (ZorDesktopEntry* e = Usable(it->second)) {
                delete e;
                return it->second;
            }
        }
        return "";
    };
    for (auto* group : {&ix.defaults, &ix.caches})
        for (const auto& file : *group) {
            auto it = file.find(mime);
            if (it == file.end()) continue;
            std::string path = usable(it->second);
            if (!path.empty()) return path;
        }
    // Opening all entries is the costly step, so it waits until a type is found in no list. It
    // then serves the later types of the scope too.
    if (!ix.fallbackBuilt) {
        ix.fallbackBuilt = true;
        for (const auto& [id, path] : ix.byId) {
            ZorDesktopEntry* e = Usable(path);
            if (!e) continue;
            List<char> types;
            if (char* v = e->getUnknownValue("MimeType")) {
                ListFromString(&types, v, ';', false);
                delete[] v;
            }
            for (ListNode<char>* n = types.head; n; n = n->next)
                if (n->item && *n->item) ix.fallback.emplace(n->item, path);
            FreeStringList(&types);
            delete e;
        }
    }
    auto it = ix.fallback.find(mime);
    return it == ix.fallback.end() ? "" : it->second;
}

}  // namespace

// Scopes may nest: the inner ones use the index of the outermost. The index is a snapshot, so
// lists and entries added on disk during the scope are not noticed.
ZorMimeIndexScope::ZorMimeIndexScope() {
    if (gScopeDepth++ > 0) return;
    gIndex = new MimeIndex;
    gIndex->byId = AllEntries(nullptr);
    for (const auto& file : DefaultLists())
        gIndex->defaults.push_back(ReadGroup(file, "Default Applications"));
    for (const auto& f : AppFolders())
        gIndex->caches.push_back(ReadGroup(f + "/mimeinfo.cache", "MIME Cache"));
}

ZorMimeIndexScope::~ZorMimeIndexScope() {
    if (--gScopeDepth > 0) return;
    delete gIndex;
    gIndex = nullptr;
}

ZorDesktopEntry* GetAssignedDesktopEntryForMime(const char* mime) {
    if (!mime || !*mime) return nullptr;
    if (gIndex) {
        auto it = gIndex->answers.find(mime);
        // An empty path is stored as well, so a type without an application is searched for only
        // once.
        if (it == gIndex->answers.end())
            it = gIndex->answers.emplace(mime, FindInIndex(*gIndex, mime)).first;
        // The index keeps paths, not entries, so each call opens a new one that the caller
        // deletes. The result is null if the file has become unusable since the answer was stored.
        return it->second.empty() ? nullptr : Usable(it->second);
    }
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
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; fstat then turns away
    // what isn't a regular file.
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
    // n is -1 after a failed read, which the length test catches before the cast below. Scripts
    // end here as well. The literal is split because 'E' is a hex digit and would otherwise join
    // the \x7f.
    if (n < 4 || std::memcmp(buf.data(),
                             "\x7f"
                             "ELF",
                             4) != 0)
        return false;
    // Beginnings of names, so that "libX11.so" matches "libX11.so.6". They are looked for in all
    // the bytes read, so a name in any other string of the program counts too.
    static const char* const kLibs[] = {"libX11.so", "libxcb.so", "libgtk-", "libQt5Gui",
                                        "libQt6Gui", "libQtGui",  "libSDL2", "libglfw"};
    for (const char* lib : kLibs)
        if (memmem(buf.data(), (size_t)n, lib, std::strlen(lib))) return true;
    return false;
}

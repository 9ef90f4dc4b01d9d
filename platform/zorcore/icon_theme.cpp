// Freedesktop icon theme look-up: index.theme folders, inheritance,
// hicolor and /usr/share/pixmaps as the last resorts.
#include "zorcore/icon_theme.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "zorcore/mime.h"
#include "zorcore/xdg_base.h"

namespace {

// Owned here and replaced only by ZorIconTheme::current.
ZorIconTheme* gCurrentTheme = nullptr;

// Folders that hold icon themes, the most important first.
std::vector<std::string> IconBases() {
    std::vector<std::string> v = {ZorHome() + "/.icons"};
    for (const auto& d : ZorDataDirs()) v.push_back(d + "/icons");
    return v;
}

bool IsFile(const std::string& p) { return ZorIsFile(p); }
bool IsDir(const std::string& p) { return ZorIsDir(p); }

// Copies the whole string or nothing: a 256 byte buffer takes up to 255 characters plus the
// terminator. A longer string leaves out empty, so a caller never sees a cut-off path.
bool CopyOut(const std::string& s, char* out, size_t size) {
    if (!out || size == 0) return false;
    if (s.size() >= size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Groups of an index.theme file: group -> key -> value.
using Ini = std::map<std::string, std::map<std::string, std::string>>;
// Gives an empty map when the file cannot be opened. Comments are recognised only at the start of
// a line, a repeated key keeps its last value, and keys before the first group header land in the
// group with the empty name.
Ini ReadIni(const std::string& file) {
    Ini ini;
    FILE* f = ZorOpenRegularFile(file, 1 << 20, nullptr);
    if (!f) return ini;
    char line[8192];
    std::string group;
    while (std::fgets(line, sizeof line, f)) {
        std::string l = Trim(line);
        if (l.empty() || l[0] == '#') continue;
        if (l[0] == '[' && l.back() == ']') {
            group = l.substr(1, l.size() - 2);
            continue;
        }
        size_t eq = l.find('=');
        if (eq != std::string::npos) ini[group][Trim(l.substr(0, eq))] = Trim(l.substr(eq + 1));
    }
    std::fclose(f);
    return ini;
}

// Drops blank items, so "a, ,b," gives "a" and "b".
std::vector<std::string> SplitComma(const std::string& s) {
    std::vector<std::string> v;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos) end = s.size();
        std::string p = Trim(s.substr(start, end - start));
        if (!p.empty()) v.push_back(p);
        start = end + 1;
    }
    return v;
}

// The context a folder name stands for when the index does not say.
std::string ContextOfFolderName(const std::string& dir) {
    // Only the last path component counts: "48x48/apps" gives "Applications", while "apps/48"
    // looks at "48" and gives an empty context.
    std::string last = dir.substr(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/') + 1);
    static const std::pair<const char*, const char*> kNames[] = {
        {"actions", "Actions"},       {"animations", "Animations"}, {"apps", "Applications"},
        {"categories", "Categories"}, {"devices", "Devices"},       {"emblems", "Emblems"},
        {"emotes", "Emotes"},         {"intl", "International"},    {"mimetypes", "MimeTypes"},
        {"places", "Places"},         {"status", "Status"},         {"legacy", "Legacy"}};
    for (const auto& [folder, ctx] : kNames)
        if (strcasecmp(last.c_str(), folder) == 0) return ctx;
    return "";
}

const char* const kExts[] = {".png", ".xpm", ".svg"};

std::string StripImageExt(const char* name) {
    std::string n = name;
    for (const char* e : kExts) {
        size_t l = std::strlen(e);
        // The strict comparison keeps a name that is nothing but an extension, such as ".png",
        // from becoming empty. Other dots stay: "org.gnome.Maps" is returned unchanged.
        if (n.size() > l && strcasecmp(n.c_str() + n.size() - l, e) == 0)
            return n.substr(0, n.size() - l);
    }
    return n;
}

// The first source with a non-empty value wins: the environment, the GTK 3 settings, the GTK 4
// settings, then .gtkrc-2.0. The result is only a name; apart from the built-in fallbacks, nothing
// here checks that such a theme is installed.
std::string GtkThemeName() {
    if (const char* v = std::getenv("ZOR_ICON_THEME"); v && *v) return v;
    std::string cfg = ZorConfigHome();
    for (const char* sub : {"/gtk-3.0/settings.ini", "/gtk-4.0/settings.ini"}) {
        Ini ini = ReadIni(cfg + sub);
        auto g = ini.find("Settings");
        if (g != ini.end()) {
            auto k = g->second.find("gtk-icon-theme-name");
            if (k != g->second.end() && !k->second.empty()) return k->second;
        }
    }
    if (FILE* f = ZorOpenRegularFile(ZorHome() + "/.gtkrc-2.0", 1 << 20, nullptr)) {
        char line[1024];
        std::string found;
        while (std::fgets(line, sizeof line, f)) {
            std::string l = Trim(line);
            if (l.compare(0, 19, "gtk-icon-theme-name") != 0) continue;
            size_t q1 = l.find('"'), q2 = l.rfind('"');
            // The value is the text between the first and the last quote; a line with a single
            // quote has q1 equal to q2 and is ignored. The loop reads on, so the last setting in
            // the file wins.
            if (q1 != std::string::npos && q2 > q1) found = l.substr(q1 + 1, q2 - q1 - 1);
        }
        std::fclose(f);
        if (!found.empty()) return found;
    }
    // No setting: the desktop's usual full theme when installed.
    for (const char* fallback : {"Adwaita", "gnome", "Tango"})
        for (const auto& base : IconBases())
            if (ZorIsFile(base + "/" + fallback + "/index.theme")) return fallback;
    return "hicolor";
}

}  // namespace

// Reloading is also what makes changes on disk visible: an object keeps its parsed themes, folder
// listings and look-up results, misses included, for its whole life.
ZorIconTheme* ZorIconTheme::current(bool reload) {
    if (reload || !gCurrentTheme) {
        // The old object may still be held by callers: it is kept alive
        // (in a list that is never destroyed, so it stays reachable).
        static auto* retired = new std::vector<ZorIconTheme*>;
        if (gCurrentTheme) retired->push_back(gCurrentTheme);
        gCurrentTheme = new ZorIconTheme(GtkThemeName().c_str());
    }
    return gCurrentTheme;
}

ZorIconTheme::ZorIconTheme(const char* name) : name_(name && *name ? name : "hicolor") {}

// Parses a theme once and remembers it in themes_, where the pointers stay valid as the vector
// grows. Null means that no icon folder holds the theme. A theme folder without a usable index
// still gives a Theme, but one with no folders or parents, so look-ups in it find nothing.
ZorIconTheme::Theme* ZorIconTheme::loadTheme(const std::string& name) {
    for (Theme* t : themes_)
        if (t->name == name) return t->bases.empty() ? nullptr : t;
    auto* t = new Theme;
    t->name = name;
    // Stored before the checks so that a failure is remembered too: its bases stay empty, which
    // the loop above turns into null without searching the disk again.
    themes_.push_back(t);
    // The name becomes a path component below, so one that could lead to another folder is
    // refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return nullptr;
    Ini index;
    for (const auto& base : IconBases()) {
        std::string dir = base + "/" + name;
        if (!IsDir(dir)) continue;
        // One theme may be spread over several icon folders. All of them are searched for
        // pictures, but the first non-empty index.theme describes the layout for all.
        t->bases.push_back(dir);
        if (index.empty()) index = ReadIni(dir + "/index.theme");
    }
    if (t->bases.empty()) return nullptr;
    // References into a std::map survive insertions, so head and the group references below stay
    // valid although operator[] adds missing groups and keys.
    auto& head = index["Icon Theme"];
    t->inherits = SplitComma(head["Inherits"]);
    std::vector<std::string> dirs = SplitComma(head["Directories"]);
    for (const auto& d : SplitComma(head["ScaledDirectories"])) dirs.push_back(d);
    for (const auto& d : dirs) {
        auto& g = index[d];
        Folder f;
        // Relative to each of the theme's bases, such as "48x48/apps"; lookupInTheme and
        // CheckFullPath join or compare it with a base.
        f.path = d;
        f.context = g.count("Context") ? g["Context"] : ContextOfFolderName(d);
        f.size = std::atoi(g["Size"].c_str());
        // Must be read before the size range is worked out: size 22 with the default threshold 2
        // accepts 20 to 24.
        if (g.count("Threshold")) f.threshold = std::atoi(g["Threshold"].c_str());
        const std::string& type = g["Type"];
        f.scalable = type == "Scalable";
        if (type == "Fixed") {
            f.minSize = f.maxSize = f.size;
        } else if (f.scalable) {
            f.minSize = g.count("MinSize") ? std::atoi(g["MinSize"].c_str()) : f.size;
            f.maxSize = g.count("MaxSize") ? std::atoi(g["MaxSize"].c_str()) : f.size;
        } else {  // Threshold, also when no type is given
            f.minSize = f.size - f.threshold;
            f.maxSize = f.size + f.threshold;
        }
        t->folders.push_back(f);
    }
    return t;
}

// Saves a file check for each candidate name by reading a folder once. A folder that cannot be
// opened is stored as an empty set, and so is not tried again. The reference stays valid while
// other folders are added, as the map does not move its elements.
const std::set<std::string>& ZorIconTheme::listing(const std::string& folder) {
    auto it = listings_.find(folder);
    if (it != listings_.end()) return it->second;
    std::set<std::string>& names = listings_[folder];
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Searches the theme's own folders first and goes to its parents only when they hold no match at
// any size, so a badly sized icon of this theme beats an exact one of a parent. Writes out and
// ctxOut only on success.
bool ZorIconTheme::lookupInTheme(Theme* t, const char* name, int size, const char* context,
                                 std::string& out, std::string* ctxOut, int depth) {
    // The depth limit ends the recursion when themes inherit from each other in a circle.
    if (!t || depth > 10) return false;
    bool anyContext = !context || !*context;
    // First the folders that match the size, then the closest one.
    const Folder* best = nullptr;
    std::string bestPath;
    int bestDistance = 1 << 30;
    int bestSize = -1;
    for (const Folder& f : t->folders) {
        // Themes that moved their old icons to "Legacy" folders still serve
        // them for every context.
        if (!anyContext && strcasecmp(f.context.c_str(), context) != 0 && f.context != "Legacy")
            continue;
        for (const auto& base : t->bases) {
            for (const char* ext : kExts) {
                std::string dir = base + "/" + f.path;
                if (!listing(dir).count(std::string(name) + ext)) continue;
                std::string p = dir + "/" + name + ext;
                int distance;
                if (size < 0) {
                    // Any size: the biggest bitmap, before a scalable picture.
                    int s = f.scalable ? 0 : f.size;
                    // A scalable folder counts as size 0, which beats the initial -1 but loses to
                    // any bitmap folder with a positive size. With equal sizes the first one found
                    // stays.
                    if (s > bestSize || !best) {
                        bestSize = s;
                        best = &f;
                        bestPath = p;
                    }
                    continue;
                }
                // The distance is 0 for a bitmap folder whose range holds the size, 1 for such a
                // scalable one, and at least 2 outside the range. For a folder accepting 20 to 24,
                // size 32 gives 32 - 24 + 1 = 9, so a scalable folder that covers 32 is preferred.
                if (size >= f.minSize && size <= f.maxSize)
                    distance = f.scalable ? 1 : 0;
                else if (size < f.minSize)
                    distance = f.minSize - size + 1;
                else
                    distance = size - f.maxSize + 1;
                // A bitmap wins over a scalable picture at the same distance.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = &f;
                    bestPath = p;
                }
                // In one folder the extensions are tried in the order of kExts, so a .png hides an
                // .svg of the same name.
                break;
            }
        }
        // Nothing can beat distance 0, so the remaining folders are skipped. The any-size search
        // must see every folder.
        if (best && bestDistance == 0 && size >= 0) break;
    }
    if (best) {
        out = bestPath;
        if (ctxOut) *ctxOut = best->context;
        return true;
    }
    // Parents are tried depth first in the order of Inherits, each with its own parents before the
    // next one.
    for (const auto& parent : t->inherits)
        if (lookupInTheme(loadTheme(parent), name, size, context, out, ctxOut, depth + 1))
            return true;
    return false;
}

// Shared by the public look-ups. The order is the cache, the theme with its parents, hicolor, then
// the unthemed folders; the outcome is cached either way. On a miss out is left unchanged.
bool ZorIconTheme::lookupIcon(const char* name, int size, const char* context, std::string& out,
                              std::string* ctxOut) {
    if (!name || !*name) return false;
    // A name with a slash is taken as a path: size and context play no part, nothing is cached,
    // and the reported context is empty.
    if (std::strchr(name, '/')) {
        if (!IsFile(name)) return false;
        out = name;
        if (ctxOut) ctxOut->clear();
        return true;
    }
    // The name goes in as given, not stripped, because the unthemed search below treats "gimp.png"
    // and "gimp" differently. A null and an empty context share one entry, as both mean any.
    std::string key =
        std::string(name) + "\n" + std::to_string(size) + "\n" + (context ? context : "");
    auto hit = cache_.find(key);
    if (hit != cache_.end()) {
        if (hit->second.first.empty()) return false;
        out = hit->second.first;
        if (ctxOut) *ctxOut = hit->second.second;
        return true;
    }
    // lookupInTheme appends the extensions itself, so "gimp.png" has to be searched as "gimp".
    std::string bare = StripImageExt(name);
    std::string ctx;
    bool found = lookupInTheme(loadTheme(name_), bare.c_str(), size, context, out, &ctx, 0) ||
                 (name_ != "hicolor" &&
                  lookupInTheme(loadTheme("hicolor"), bare.c_str(), size, context, out, &ctx, 0));
    if (!found) {
        // Unthemed pictures, with the name as given and with the extensions.
        for (const char* dir : {"/usr/share/pixmaps", "/usr/local/share/pixmaps"}) {
            std::string p = std::string(dir) + "/" + name;
            // Applies only when the name came with an image extension: that exact file is
            // preferred to the same name with another extension. These folders ignore the size and
            // the context asked for.
            if (bare != name && IsFile(p)) {
                out = p;
                found = true;
                break;
            }
            for (const char* ext : kExts) {
                p = std::string(dir) + "/" + bare + ext;
                if (IsFile(p)) {
                    out = p;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        ctx.clear();
    }
    cache_[key] = found ? std::make_pair(out, ctx) : std::make_pair(std::string(), std::string());
    if (found && ctxOut) *ctxOut = ctx;
    return found;
}

bool ZorIconTheme::getIcon(const char* name, int size, const char* context, char* out,
                           size_t outSize) {
    if (out && outSize) out[0] = '\0';
    std::string path;
    return lookupIcon(name, size, context, path, nullptr) && CopyOut(path, out, outSize);
}

bool ZorIconTheme::getIconContextAndPath(const char* name, int size, char* context,
                                         size_t contextSize, char* out, size_t outSize) {
    if (out && outSize) out[0] = '\0';
    if (context && contextSize) context[0] = '\0';
    std::string path, ctx;
    if (!lookupIcon(name, size, nullptr, path, &ctx) || !CopyOut(path, out, outSize)) return false;
    // The path decides success: a context that does not fit is left empty and the answer is still
    // true. It is also empty for icons found outside a theme.
    if (context && contextSize) CopyOut(ctx, context, contextSize);
    return true;
}

bool ZorIconTheme::getMimeIconNameSimple(const char* mime, char* out, size_t outSize) {
    if (out && outSize) out[0] = '\0';
    if (!mime || !*mime || !std::strchr(mime, '/')) return false;
    std::string n = mime;
    for (char& c : n)
        if (c == '/') c = '-';
    return CopyOut(n, out, outSize);
}

bool ZorIconTheme::getMimeIcon(const char* mime, int size, char* out, size_t outSize) {
    if (out && outSize) out[0] = '\0';
    char simple[256];
    if (!getMimeIconNameSimple(mime, simple, sizeof simple)) return false;
    // The slash is certain to exist here, because getMimeIconNameSimple has refused a type without
    // one.
    std::string major(mime, std::strchr(mime, '/') - mime);
    // Goes from specific to general: "image/png" tries image-png, image-x-generic and at last
    // text-x-generic, the fallback for every type.
    std::vector<std::string> names = {simple};
    if (major == "inode" && !std::strcmp(mime, "inode/directory")) names.push_back("folder");
    names.push_back(major + "-x-generic");
    if (major == "application") names.push_back("application-x-executable");
    names.push_back("text-x-generic");
    for (const auto& n : names) {
        if (getIcon(n.c_str(), size, "MimeTypes", out, outSize)) return true;
        // The second try without a context finds names kept elsewhere, such as "folder", which
        // themes usually file under Places. Both tries come before the next, more general name.
        if (getIcon(n.c_str(), size, nullptr, out, outSize)) return true;
    }
    return false;
}

bool ZorIconTheme::getURLIconName(const char* url, char* name, size_t nameSize, char* context,
                                  size_t contextSize) {
    if (name && nameSize) name[0] = '\0';
    if (context && contextSize) context[0] = '\0';
    if (!url || !*url) return false;
    std::string n, ctx;
    if (!strncasecmp(url, "http://", 7) || !strncasecmp(url, "https://", 8) ||
        !strncasecmp(url, "ftp://", 6)) {
        n = "internet-web-browser", ctx = "Applications";
    } else if (!strncasecmp(url, "mailto:", 7)) {
        n = "internet-mail", ctx = "Applications";
    } else if (!strncasecmp(url, "file://", 7) || url[0] == '/') {
        const char* path = url[0] == '/' ? url : url + 7;
        struct stat st;
        // The path need not exist: when stat fails, the type is still taken from the file name.
        if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            n = "folder", ctx = "Places";
        } else {
            char simple[256];
            const char* mime = xdg_mime_get_mime_type_from_file_name(path);
            if (!getMimeIconNameSimple(mime, simple, sizeof simple)) return false;
            n = simple, ctx = "MimeTypes";
        }
    } else {
        return false;
    }
    if (!CopyOut(n, name, nameSize)) return false;
    if (context && contextSize) CopyOut(ctx, context, contextSize);
    return true;
}

// Answers from the index of the current theme or hicolor when the file lies in one of their
// folders, else from the name of its parent folder. A file whose folder gives no known context is
// reported as false, though it exists.
bool ZorIconTheme::CheckFullPath(const char* path, char* context, size_t contextSize) {
    if (context && contextSize) context[0] = '\0';
    if (!path || !IsFile(path)) return false;
    std::string p = path;
    std::string dir = p.substr(0, p.rfind('/'));
    for (const char* t : {name_.c_str(), "hicolor"}) {
        Theme* theme = loadTheme(t);
        if (!theme) continue;
        for (const auto& base : theme->bases) {
            // The slash after the base keeps "hicolor-extra" from passing as "hicolor". What
            // follows it, for example "48x48/apps", is then compared with the folder paths of the
            // index.
            if (dir.compare(0, base.size() + 1, base + "/") != 0) continue;
            std::string sub = dir.substr(base.size() + 1);
            for (const Folder& f : theme->folders)
                if (f.path == sub) return CopyOut(f.context, context, contextSize), true;
        }
    }
    std::string ctx = ContextOfFolderName(dir);
    if (ctx.empty()) return false;
    CopyOut(ctx, context, contextSize);
    return true;
}

// Scales the base size and takes the nearest standard size: kind 1 at 144 DPI wants 72 and gets
// 64. On a tie the smaller size wins, so kind 0 at 240 DPI wants 40 and gets 32. At 96 DPI or less
// the base size is returned, and 256 is the upper limit.
int ZorIconTheme::GetIconSizeForDPI(int dpi, int kind) {
    static const int kStandard[] = {16, 22, 24, 32, 48, 64, 96, 128, 192, 256};
    int base = kind == 1 ? 48 : kind == 2 ? 22 : 16;
    if (dpi <= 96) return base;
    double want = base * dpi / 96.0;
    int best = kStandard[0];
    for (int s : kStandard)
        if (std::abs(s - want) < std::abs(best - want)) best = s;
    return best < base ? base : best;
}

int ZorIconTheme::GetIconEmblemSize(int iconSize) {
    if (iconSize <= 24) return 8;
    if (iconSize <= 48) return 16;
    if (iconSize <= 72) return 24;
    return 32;
}

// The result points into a static string that a later call may overwrite, so callers that keep it
// must copy it.
const char* ZorIconTheme::getCurrentCursorThemeName() {
    static std::string name;
    if (const char* v = std::getenv("XCURSOR_THEME"); v && *v) return name = v, name.c_str();
    for (const auto& base : IconBases()) {
        Ini ini = ReadIni(base + "/default/index.theme");
        auto g = ini.find("Icon Theme");
        if (g == ini.end()) continue;
        auto k = g->second.find("Inherits");
        if (k != g->second.end() && !k->second.empty()) {
            // Inherits may list several themes; only the first one is used. An empty list moves on
            // to the next icon folder.
            name = SplitComma(k->second).empty() ? "" : SplitComma(k->second)[0];
            if (!name.empty()) return name.c_str();
        }
    }
    return nullptr;
}

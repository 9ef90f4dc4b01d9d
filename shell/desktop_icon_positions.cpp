// Icon positions in the desktop folder's ".directory": read into the
// records when the folder is loaded (with overlaps and unplaced records put
// into free cells), written back from the icons under the file's lock. The
// file is rewritten only when its text changes, never when it exists but
// cannot be read.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/folder_loaders.h"
#include "config/ini_file.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/atomic_file.h"
#include "core/log.h"
#include "core/screens.h"
#include "shell/desktop_icon.h"
#include "wm/desktop.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"

namespace {

const char kSectionPrefix[] = "IconPosition::";

int CellW() { return DesktopIconSize + IconHorizontalSpacing; }
int CellH() { return DesktopIconSize + IconVerticalSpacing; }

std::string PositionsPath() {
    const char* dir = GetZorDir(ZOR_DIR_DESKTOP);
    return std::string(dir ? dir : "") + "/.directory";
}

const char* BaseName(const char* path) {
    if (!path) return nullptr;
    const char* s = std::strrchr(path, '/');
    return s ? s + 1 : path;
}

// A decimal value of the file; false for text that is no number.
bool ReadNumber(const char* text, long* out) {
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    if (errno == ERANGE) v = v < 0 ? LONG_MIN : LONG_MAX;
    *out = v;
    return true;
}

// One stored coordinate: negative values become 0, a grid reference
// (100000 + n) names a cell, values beyond the work area come back to its
// last column or row.
int32_t FileCoordinate(long v, int32_t origin, uint32_t extent, int cell) {
    if (v < 0) return 0;
    // A grid reference stays one; the placement turns it into a cell.
    if (v >= kMenuItemGridBase && v < 2L * kMenuItemGridBase) return static_cast<int32_t>(v);
    if (extent > 0 && v > static_cast<long>(origin) + static_cast<long>(extent))
        return static_cast<int32_t>(extent) - DesktopIconSize;
    if (v > INT32_MAX / 2) v = INT32_MAX / 2;
    return static_cast<int32_t>(v);
}

struct Cell {
    int32_t x, y;
};

bool Inside(int32_t px, int32_t py, const Cell& c) {
    return px >= c.x && py >= c.y && px < c.x + CellW() && py < c.y + CellH();
}

bool IsSet(const MenuItem* r) { return r->x >= 0 && r->y >= 0; }

// A stored coordinate in pixels (a grid reference names a cell).
int32_t Pixels(int32_t v, int cell) {
    return v >= kMenuItemGridBase ? (v - kMenuItemGridBase) * std::max(cell, 1) : v;
}

Cell CellOf(const MenuItem* r) { return Cell{Pixels(r->x, CellW()), Pixels(r->y, CellH())}; }

}  // namespace

int Desktop::LoadIconPositions(MenuItem* first) {
    MenuItem* from = first ? first : gDesktopItems;
    for (MenuItem* r = from; r; r = r->next) r->x = r->y = -1;
    if (!first && !gDesktopItems) return 1;
    const std::string path = PositionsPath();
    CSimpleIniA ini(false, false, false);
    bool readable = LoadIniFile(&ini, path.c_str());
    CSimpleIniA::TNamesDepend sections;
    if (readable) {
        ini.GetAllSections(sections);
        if (sections.size() <= 1) return 0;
        sections.sort(CSimpleIniA::Entry::LoadOrder());
        // The first record of each file name.
        std::unordered_map<std::string, MenuItem*> byName;
        for (MenuItem* r = from; r; r = r->next)
            if (const char* base = BaseName(r->desktopFile)) byName.emplace(base, r);
        for (const auto& s : sections) {
            const char* name = s.pItem;
            const char* sep = name ? std::strstr(name, "::") : nullptr;
            if (!sep || !sep[2]) continue;
            const char* file = sep + 2;
            auto found = byName.find(file);
            for (MenuItem* r = found == byName.end() ? nullptr : found->second; r; r = nullptr) {
                long x = 0, y = 0;
                const char* xs = ini.GetValue(name, "X", nullptr);
                const char* ys = ini.GetValue(name, "Y", nullptr);
                if (!xs || !ys) break;
                if (!ReadNumber(xs, &x) || !ReadNumber(ys, &y)) {
                    LogMessage("Bad icon position of %s in %s", file, path.c_str());
                    break;
                }
                r->x = FileCoordinate(x, gWorkArea.x, gWorkArea.width, CellW());
                r->y = FileCoordinate(y, gWorkArea.y, gWorkArea.height, CellH());
                break;
            }
        }
    }
    // Positions already in use: the records of the set, and (for a record
    // added to a running desktop) the icons that stand on the desktop.
    std::vector<MenuItem*> recs;
    for (MenuItem* r = from; r; r = r->next) recs.push_back(r);
    std::vector<Cell> pos;
    std::vector<char> live;
    if (first) {
        std::unordered_set<const MenuItem*> inSet(recs.begin(), recs.end());
        for (ListNode<Icon>* n = icons.head; n; n = n->next) {
            Icon* i = n->item;
            if (!i || i->stored.x < 0 || i->stored.y < 0 || inSet.count(i->GetMenuItem())) continue;
            pos.push_back(Cell{Pixels(i->stored.x, CellW()), Pixels(i->stored.y, CellH())});
            live.push_back(1);
        }
    }
    const size_t firstRecord = pos.size();
    for (MenuItem* r : recs) {
        pos.push_back(IsSet(r) ? CellOf(r) : Cell{-1, -1});
        live.push_back(IsSet(r) ? 1 : 0);
    }
    // Positions bucketed by cell, so that each test looks at a few only.
    const int cw = std::max(1, CellW()), ch = std::max(1, CellH());
    auto key = [&](int32_t x, int32_t y) {
        auto fl = [](int32_t v, int c) { return v >= 0 ? v / c : -((-v + c - 1) / c); };
        return (static_cast<long long>(fl(x, cw)) << 32) ^ static_cast<uint32_t>(fl(y, ch));
    };
    std::unordered_map<long long, std::vector<size_t>> buckets;
    for (size_t k = 0; k < pos.size(); ++k)
        if (live[k]) buckets[key(pos[k].x, pos[k].y)].push_back(k);
    // Whether a live position other than skip has the point in its cell.
    auto covered = [&](int32_t px, int32_t py, size_t skip) {
        for (int dx = -1; dx <= 0; ++dx)
            for (int dy = -1; dy <= 0; ++dy) {
                auto it = buckets.find(key(px + dx * cw, py + dy * ch));
                if (it == buckets.end()) continue;
                for (size_t k : it->second)
                    if (k != skip && live[k] && Inside(px, py, pos[k])) return true;
            }
        return false;
    };
    const int32_t W = static_cast<int32_t>(gWorkArea.width),
                  H = static_cast<int32_t>(gWorkArea.height);
    for (size_t k = firstRecord; k < pos.size(); ++k) {
        MenuItem* r = recs[k - firstRecord];
        if (live[k] && covered(pos[k].x + 1, pos[k].y + 1, k)) {
            live[k] = 0;
            r->x = r->y = -1;
        }
        if (live[k]) continue;
        // The first free cell, column by column (always at least one): a
        // cell is taken when a position's (x + 1, y + 1) lies in it.
        bool placed = false;
        for (int32_t x = 0; !placed && (x == 0 || x < W - CellW()); x += CellW()) {
            for (int32_t y = 0; !placed && (y == 0 || y < H - CellH()); y += CellH()) {
                bool taken = false;
                for (int dx = 0; dx <= 1 && !taken; ++dx)
                    for (int dy = 0; dy <= 1 && !taken; ++dy) {
                        auto it = buckets.find(key(x - dx * cw, y - dy * ch));
                        if (it == buckets.end()) continue;
                        for (size_t o : it->second)
                            if (live[o] && Inside(pos[o].x + 1, pos[o].y + 1, Cell{x, y})) {
                                taken = true;
                                break;
                            }
                    }
                if (taken) continue;
                r->x = x;
                r->y = y;
                pos[k] = Cell{x, y};
                live[k] = 1;
                buckets[key(x, y)].push_back(k);
                placed = true;
            }
        }
    }
    return 1;
}

int Desktop::SaveIconPositions(bool dropStale) {
    if (!UseDesktop || !iconsCreated || icons.count == 0) return 0;
    const std::string path = PositionsPath();
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) zorLockFile(fd, true, true);
    auto finish = [&] {
        if (fd >= 0) {
            zorUnlockFile(fd);
            close(fd);
        }
        return 0;
    };
    CSimpleIniA ini(false, false, false);
    struct stat st;
    const bool exists = lstat(path.c_str(), &st) == 0;
    std::string before;
    if (exists) {
        if (!LoadIniFile(&ini, path.c_str())) {
            // Rewriting it would lose what it holds.
            LogMessage("Can't read %s; icon positions not saved", path.c_str());
            return finish();
        }
        ini.Save(before);
    }
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    const char* dir = GetZorDir(ZOR_DIR_DESKTOP);
    if (dropStale && sections.size() > 1) {
        std::unordered_set<std::string> used;
        for (ListNode<Icon>* n = icons.head; n; n = n->next)
            if (n->item && n->item->item && n->item->item->desktopFile)
                used.insert(BaseName(n->item->item->desktopFile));
        for (const auto& s : sections) {
            const char* at = std::strstr(s.pItem, kSectionPrefix);
            if (!at) continue;
            const char* file = at + sizeof kSectionPrefix - 1;
            if (used.count(file)) continue;
            const std::string there = std::string(dir ? dir : "") + "/" + file;
            if (lstat(there.c_str(), &st) != 0) ini.Delete(s.pItem, nullptr, true);
        }
    }
    for (ListNode<Icon>* n = icons.head; n; n = n->next) {
        Icon* icon = n->item;
        const char* base = icon && icon->item && icon->item->desktopFile
                               ? BaseName(icon->item->desktopFile)
                               : nullptr;
        if (!base || !*base) continue;
        // A name that would end the section header or start a line of its
        // own is not written: it could add keys to the file.
        if (std::strpbrk(base, "]\r\n")) continue;
        char section[512];
        std::snprintf(section, sizeof section, "%s%s", kSectionPrefix, base);
        ini.SetValue(section, "X", std::to_string(icon->stored.x).c_str(), nullptr, true);
        ini.SetValue(section, "Y", std::to_string(icon->stored.y).c_str(), nullptr, true);
    }
    std::string after;
    ini.Save(after);
    if (after != before && !WriteFileAtomically(path, after, 0644))
        LogMessage("Can't save %s", path.c_str());
    return finish();
}

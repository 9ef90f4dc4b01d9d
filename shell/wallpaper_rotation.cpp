// Stepping to the next picture of the wallpaper's folder.
#include "shell/wallpaper_rotation.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config/set_variable.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/log.h"
#include "core/timer.h"
#include "shell/switcher.h"
#include "wm/desktop.h"
#include "zorcore/strings.h"

time_t gWallPaperDirTime = 0;
int gWallPaperTimerPeriod = -1;

namespace {

// Widened before the multiplication, so that a long period can't overflow an int: 5 minutes give
// 300000.
uint64_t PeriodMs() { return static_cast<uint64_t>(WallPaperPeriod) * 60000u; }

Callback<Desktop>* NextCallback() {
    return new Callback<Desktop>(&gDesktop, &Desktop::NextWallPaper);
}

void CancelRotation() {
    if (gTimer) gTimer->ResetTimeout(NextCallback());
}

// Inserts a copy of name before the first greater one (byte order).
void InsertSorted(List<char>* list, const char* name) {
    size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    ListIterator<char> it(list);
    while (const char* item = it.Next()) {
        if (std::strcmp(item, name) > 0) {
            it.InsertBefore(copy);
            return;
        }
    }
    // Reached when the list is empty or holds no greater name.
    list->InsertTail(copy);
}

// Reads the folder's pictures into the list; false when it can't be read.
bool ScanFolder(const char* folder, List<char>* names) {
    DIR* dir = opendir(folder);
    if (!dir) {
        LogMessage("NextWallPaper(): Can't open directory \"%s\"", folder);
        return false;
    }
    while (struct dirent* e = readdir(dir)) {
        if (!IsWallPaperFileName(e->d_name)) continue;
        std::string path = std::string(folder) + "/" + e->d_name;
        struct stat st;
        // A name whose stat fails is kept; only what is known to be a directory is skipped.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        InsertSorted(names, e->d_name);
    }
    closedir(dir);
    return true;
}

}  // namespace

bool IsWallPaperFileName(const char* name) {
    if (!name || name[0] == '.' || !fileNameExtension(name, 4)) return false;
    // The extension is compared with its case, so "a.JPG" is refused.
    const char* ext = std::strrchr(name, '.') + 1;
    for (const char* ok : {"jpg", "png", "jpeg", "xpm", "ppm", "pgm", "tiff", "eif"})
        if (std::strcmp(ext, ok) == 0) return true;
    return false;
}

void Desktop::SetWallPaperTimer() {
    // The initial -1 never matches, so the first call goes on; later calls with an unchanged
    // period leave the running timeout alone.
    if (gWallPaperTimerPeriod >= 0 && gWallPaperTimerPeriod == WallPaperPeriod) return;
    if (WallPaperPeriod >= 1) {
        if (gTimer) {
            // The old timeout is cancelled first, otherwise a change from 5 to 10 minutes could
            // leave both pending.
            CancelRotation();
            gTimer->SetTimeout(PeriodMs(), NextCallback());
        }
        gWallPaperTimerPeriod = WallPaperPeriod;
        return;
    }
    // Only a period armed before needs cancelling; a negative setting is then stored as 0.
    if (gWallPaperTimerPeriod > 0) {
        WallPaperPeriod = 0;
        CancelRotation();
    }
    gWallPaperTimerPeriod = WallPaperPeriod;
}

// Every break out of the block skips the redraw but still reaches the arming at the end, so an
// unreadable folder or a name without a slash doesn't end the rotation.
void Desktop::NextWallPaper() {
    do {
        if (!WallPaper || !*WallPaper) break;
        const char* slash = std::strrchr(WallPaper, '/');
        if (!slash) {
            LogMessage("No path to wallpapers in \"%s\"", WallPaper);
            break;
        }
        std::string folder(WallPaper, static_cast<size_t>(slash - WallPaper));
        // Copied, because SetOwnedText below replaces the WallPaper text that slash points into.
        const std::string current = slash + 1;
        // The comparison is >= because the memcpy also needs room for the terminating null.
        if (folder.size() >= sizeof wallpaperDir) break;
        if (folder != wallpaperDir) {
            std::memcpy(wallpaperDir, folder.c_str(), folder.size() + 1);
            wallpaperNames.Clear(true, true);
        }
        struct stat st;
        const bool examined = stat(wallpaperDir, &st) == 0;
        const time_t now = time(nullptr);
        bool scan = true;
        if (gWallPaperDirTime != 0) {
            // A folder modified since the recorded time is read afresh; otherwise a non-empty list
            // is reused. A list emptied by a change of folder matches neither case and leaves scan
            // true.
            if (examined && st.st_mtime > gWallPaperDirTime) {
                wallpaperNames.Clear(true, true);
                gWallPaperDirTime = now;
            } else if (wallpaperNames.count > 0) {
                scan = false;
            }
        } else {
            gWallPaperDirTime = examined ? st.st_mtime : now;
        }
        if (scan && !ScanFolder(wallpaperDir, &wallpaperNames)) break;
        if (wallpaperNames.count > 1) {
            // With a, b and c in the list, b follows a, and a follows c. If current isn't in the
            // list, WallPaper stays as it is and is shown again.
            for (ListNode<char>* n = wallpaperNames.head; n && n->item; n = n->next) {
                if (current != n->item) continue;
                ListNode<char>* next = n->next && n->next->item ? n->next : wallpaperNames.head;
                std::string path = folder + "/" + next->item;
                SetOwnedText(&WallPaper, path.c_str());
                break;
            }
        }
        SetWallPaper();
        gDesktop.RedrawIcons();
    } while (false);
    if (WallPaperPeriod >= 1 && gTimer) gTimer->SetTimeout(PeriodMs(), NextCallback());
}

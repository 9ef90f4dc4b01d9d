// File locks, the recently used programs and wallpaper look-up.
#include "zorcore/files.h"

#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/paths.h"
#include "zorcore/platform_log.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

// Retries when a signal interrupts flock, so a handler running during the wait does not look like
// a failed lock. With wait false LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which
// ends the loop with false. The lock belongs to the open file description, so descriptors made by
// dup share it.
bool zorLockFile(int fd, bool exclusive, bool wait) {
    if (fd < 0) return false;
    int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    while (flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool zorUnlockFile(int fd) { return fd >= 0 && flock(fd, LOCK_UN) == 0; }

namespace {

const size_t kRecentsKept = 10;

bool IsFile(const std::string& p) { return ZorIsFile(p); }

// Callers must have checked out and emptied it first: on a result that does not fit, this returns
// false and leaves the buffer as it was.
bool CopyOut(const std::string& s, char* out, size_t size) {
    if (s.size() >= size) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// The order is the search priority: user folders come before system ones. A folder kind for which
// GetZorDir answers null is left out.
std::vector<std::string> WallpaperFolders() {
    std::vector<std::string> v;
    if (const char* c = GetZorDir(ZOR_DIR_CONFIG)) v.push_back(std::string(c) + "/wallpapers");
    if (const char* d = GetZorDir(ZOR_DIR_DECOR_DATA)) v.push_back(std::string(d) + "/wallpapers");
    if (const char* s = GetZorDir(ZOR_DIR_SYSTEM)) v.push_back(std::string(s) + "/wallpapers");
    v.push_back("/usr/share/wallpapers");
    v.push_back("/usr/share/backgrounds");
    v.push_back("/usr/share/images/desktop-base");
    return v;
}

}  // namespace

bool FindWallPaperByName(const char* name, int width, int height, const char* svgFormat, char* out,
                         size_t size) {
    (void)svgFormat;
    if (out && size) out[0] = '\0';
    // A name with ".." anywhere is refused, so a bare name cannot climb out of the wallpaper
    // folders; this also rejects a name such as "a..b".
    if (!name || !*name || !out || size == 0 || std::strstr(name, "..")) return false;
    if (name[0] == '/') return IsFile(name) && CopyOut(name, out, size);
    // The empty extension comes first, so a name that already has its extension matches as written
    // before others are appended.
    static const char* const kExt[] = {"", ".png", ".jpg", ".jpeg", ".svg", ".xpm"};
    char sizeName[64];
    std::snprintf(sizeName, sizeof sizeName, "%dx%d", width, height);
    for (const auto& folder : WallpaperFolders()) {
        for (const char* ext : kExt) {
            std::string p = folder + "/" + name + ext;
            // The first file found decides the result: if its path does not fit into out the
            // answer is false, and later folders are not tried.
            if (IsFile(p)) return CopyOut(p, out, size);
        }
        // A wallpaper package: <name>/contents/images/<W>x<H>.<ext>.
        for (const char* ext : kExt) {
            if (!*ext) continue;
            // Only the exact size is tried: "Sea" at 1920 by 1080 looks for
            // Sea/contents/images/1920x1080.png, then .jpg and so on.
            std::string p = folder + "/" + name + "/contents/images/" + sizeName + ext;
            if (IsFile(p)) return CopyOut(p, out, size);
        }
    }
    return false;
}

bool FindPageLogo(int page, char* out, size_t size) {
    if (out && size) out[0] = '\0';
    if (page < 1 || page > 16 || !out || size == 0) return false;
    std::vector<std::string> folders;
    if (const char* s = GetZorDir(ZOR_DIR_SYSTEM))
        folders.push_back(std::string(s) + "/wallpapers");
    folders.push_back("/usr/share/wallpapers");
    for (const auto& folder : folders) {
        std::string p = folder + "/desktop_logo/desktop_logo" + std::to_string(page) + ".png";
        if (IsFile(p)) return CopyOut(p, out, size);
    }
    return false;
}

bool putEntryToRecentsMenu(const char* desktopPath, const char* icon, Display*, bool progsOnly) {
    if (!desktopPath || !*desktopPath) return false;
    const char* menu = GetZorDir(ZOR_DIR_STARTMENU);
    if (!menu) return false;
    // The start menu shows the folder "recents" newest first; without that
    // folder there is no recents menu to fill.
    std::string folder = std::string(menu) + "/recents";
    if (!ZorIsDir(folder)) return false;
    ZorDesktopEntry source(desktopPath);
    if (!source.isLoaded()) return false;
    if (progsOnly && std::strcmp(source.getType(), "Application") != 0) return false;
    std::string base = desktopPath;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name. A
    // path ending in a slash gives an empty base, refused below.
    base = base.substr(base.rfind('/') + 1);
    if (base.empty() || base[0] == '.') return false;
    std::string target = folder + "/" + base;
    // An entry started from the recents folder itself is already the target, so there is nothing
    // to copy. Otherwise an older copy with the same file name is replaced, so relaunching a
    // program does not add a second item.
    if (target != desktopPath) {
        std::string text;
        if (!ZorReadFile(desktopPath, text)) return false;
        if (!WriteFileAtomically(target, text, 0644)) return false;
    }
    // The entry is loaded again from the target, so that the icon and the save touch the copy and
    // not the launched file.
    ZorDesktopEntry copy(target.c_str());
    if (icon && *icon && !*copy.getIcon()) copy.setIcon(icon);
    if (!copy.save()) return false;  // also makes it the newest
    // Keep the newest ones only.
    List<char> files;
    GetFileList(folder.c_str(), "*.desktop", &files);
    std::vector<std::pair<long long, std::string>> byAge;
    for (ListNode<char>* node = files.head; node; node = node->next) {
        struct stat st;
        if (stat(node->item, &st) == 0)
            byAge.emplace_back(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, node->item);
    }
    FreeStringList(&files);
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // The list is sorted newest first, so with 12 entries those at index 10 and 11 are deleted.
    // Files not ending in .desktop are neither counted nor removed.
    for (size_t k = kRecentsKept; k < byAge.size(); ++k) unlink(byAge[k].second.c_str());
    return true;
}

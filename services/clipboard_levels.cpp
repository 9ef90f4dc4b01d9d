// The clipboard files of the user's other security levels: ~/mac/<level>/
// .zor/clipboard, watched so that a copy at one level reaches the others.
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/callback.h"
#include "core/inotify_watch.h"
#include "core/log.h"
#include "core/timer.h"
#include "services/clipboard_file.h"
#include "services/clipboard_manager.h"
#include "services/clipboard_state.h"
#include "zorcore/dirs.h"

namespace {

// A new level's folder can show up before its clipboard file does, so a failed attempt is repeated
// after this delay.
constexpr uint64_t kLevelRetryMs = 10000;
// A file replaced by a rename shows as a change of its old inode.
constexpr uint32_t kLevelFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// A null or empty home gives "", which turns the derived paths into "/mac" and "/.zor/clipboard".
std::string Home() {
    const char* home = GetZorDir(ZOR_DIR_HOME);
    return home && *home ? home : "";
}

std::string LevelFolder() { return Home() + "/mac"; }

// Compares resolved paths first, then device and inode, which also catches hard links and two
// mounts of one directory. False when either file cannot be examined.
bool SameFile(const std::string& a, const std::string& b) {
    char ra[PATH_MAX], rb[PATH_MAX];
    if (realpath(a.c_str(), ra) && realpath(b.c_str(), rb) && std::strcmp(ra, rb) == 0) return true;
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
           sa.st_dev == sb.st_dev;
}

// True when the level's file has a watch, whether new or from before. The entry must be a single
// path component, because it is pasted into the path.
bool WatchLevelFile(ClipboardManager* m, const std::string& entry) {
    if (entry.empty() || entry == "." || entry == ".." || entry.find('/') != std::string::npos)
        return false;
    const std::string path = LevelFolder() + "/" + entry + "/.zor/clipboard";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The own level's folder can lead to the manager's own file; watching that would make each
    // save look like a change from another level.
    if (SameFile(path, ClipboardOwnFile())) return false;
    int wd = AddInotifyWatch(path.c_str(), kLevelFileMask);
    if (wd < 0) return false;
    // inotify returns the same descriptor for an inode it already watches, so a repeated scan adds
    // no second entry and logs nothing.
    if (m->watches.emplace(wd, path).second)
        fprintf(stderr, "Clipboard watching for %d,%s\n", wd, path.c_str());
    return true;
}

// Can be repeated at will: files already watched keep their entry, and folders without a clipboard
// file are passed over.
void ScanLevels(ClipboardManager* m) {
    DIR* d = opendir(LevelFolder().c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) WatchLevelFile(m, e->d_name);
    closedir(d);
}

void RetryLevel(void* arg) {
    auto* m = static_cast<ClipboardManager*>(arg);
    std::string entry;
    // Taking the name out first leaves nothing pending, so a failed attempt here is not repeated.
    // An empty name is refused by WatchLevelFile.
    entry.swap(m->pendingLevel);
    WatchLevelFile(m, entry);
}

}  // namespace

std::string ClipboardOwnFile() { return Home() + "/.zor/clipboard"; }

bool ClipboardLevelFolderExists() {
    struct stat st;
    return stat(LevelFolder().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ClipboardWatchLevels(ClipboardManager* m) {
    const std::string folder = LevelFolder();
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    closedir(d);
    // The folder watch is set before the scan. A level created between the two steps is then seen
    // by the scan, reported as an event, or both; the other order could miss it.
    int wd = AddInotifyWatch(folder.c_str(), IN_CREATE);
    if (wd >= 0) {
        m->levelFolderWatch = wd;
        if (m->watches.emplace(wd, folder).second)
            fprintf(stderr, "Clipboard watching for %d,%s\n", wd, folder.c_str());
    }
    ScanLevels(m);
}

void ClipboardRemoveWatches(ClipboardManager* m) {
    for (const auto& w : m->watches) RemoveInotifyWatch(w.first);
    m->watches.clear();
    m->levelFolderWatch = -1;
    // The retry callback carries m, so it must not outlive the manager.
    if (gTimer) gTimer->ResetTimeout(new GlobalCallbackWithArg(RetryLevel, m));
}

// An event of the level folder with a name is used up here: the new level's file is watched at
// once or after the delay, and the result is false because there is no content to take yet. Other
// known watches give true and their path.
bool ClipboardManagerFindWatch(ClipboardManager* m, int wd, const char* name, std::string* path) {
    if (!m) return false;
    auto it = m->watches.find(wd);
    if (it == m->watches.end()) return false;
    if (wd == m->levelFolderWatch && name && *name) {
        if (!WatchLevelFile(m, name) && gTimer) {
            // The earlier timeout is reset first, so at most one retry is waiting and its delay
            // starts anew.
            gTimer->ResetTimeout(new GlobalCallbackWithArg(RetryLevel, m));
            m->pendingLevel = name;
            gTimer->SetTimeout(kLevelRetryMs, new GlobalCallbackWithArg(RetryLevel, m));
        }
        return false;
    }
    if (path) *path = it->second;
    return true;
}

void ClipboardManagerTakeFromFile(ClipboardManager* m, int wd) {
    if (!m) return;
    auto it = m->watches.find(wd);
    if (it == m->watches.end()) return;
    if (wd == m->levelFolderWatch) {
        // A level was added: its file is watched from now on.
        ScanLevels(m);
        return;
    }
    // A copy, because erasing the map entry below would destroy the string it refers to.
    const std::string path = it->second;
    // A file replaced through a rename is a new inode: watch that one.
    int now = AddInotifyWatch(path.c_str(), kLevelFileMask);
    // An equal descriptor means the same inode was changed in place. A negative one means the path
    // could not be watched just now; the old entry then stays and the load is still tried.
    if (now >= 0 && now != wd) {
        RemoveInotifyWatch(wd);
        m->watches.erase(wd);
        m->watches.emplace(now, path);
    }
    // Ownership is claimed after a successful load, so a damaged file does not take CLIPBOARD away
    // from its present owner.
    if (!LoadClipboardFromFile(m, path)) return;
    if (!ClipboardTakeClipboard(m, CurrentTime))
        LogMessage("XGetSelectionOwner: Cannot set XA_CLIPBOARD selection owner");
}

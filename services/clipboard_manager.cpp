#include "services/clipboard_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/log.h"
#include "zorcore/dirs.h"

// Only the check for another manager and the save file are done; no
// manager is created yet.

ClipboardManager* gClipboardManager = nullptr;
bool gClipboardManagerTerminated = false;

bool ClipboardManagerCheckRunning(Display* dpy) {
    if (!dpy) return false;
    Atom sel = XInternAtom(dpy, "CLIPBOARD_MANAGER", False);
    return XGetSelectionOwner(dpy, sel) != None;
}

ClipboardManager* ClipboardManagerNew(Display* dpy, bool* terminated, bool macWatches) {
    return nullptr;
}

bool ClipboardManagerProcessEvent(ClipboardManager* manager, XEvent* ev) { return false; }

bool ClipboardManagerFindWatch(ClipboardManager* manager, int wd, char* name, size_t size) {
    return false;
}

void ClipboardManagerTakeFromFile(ClipboardManager* manager, int wd) {}

void ClipboardManagerDestroy(ClipboardManager* manager) {}

int CreateClipboardFile() {
    const char* home = GetZorDir(ZOR_DIR_HOME);
    std::string dir = std::string(home && *home ? home : "") + "/.zor";
    std::string path = dir + "/clipboard";
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return 1;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        LogMessage("Can't create file '%s' to save clipboard", path.c_str());
        return 0;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        LogMessage("Can't create file '%s' to save clipboard", path.c_str());
        return 0;
    }
    if (fd >= 0) close(fd);
    return 1;
}

/*
 * Adds and removes watches on one shared descriptor, doing nothing while it is negative.
 */
#include "core/inotify_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include "core/log.h"

int gInotifyFd = -1;
int gApplicationsWatch = -1;
int gDesktopWatch = -1;
int gToolbarWatch = -1;
int gTrashWatch = -1;
int gAppRcWatch = -1;
int gKeysRcWatch = -1;
bool gSkipAppRcReload = false;
bool gSkipKeysReload = false;

int AddInotifyWatch(const char* path, uint32_t mask) {
    if (gInotifyFd < 0) return -1;
    struct stat st;
    // Tested first, so that a missing path gives -2 without a log line.
    if (!path || stat(path, &st) != 0) return -2;
    int watch = inotify_add_watch(gInotifyFd, path, mask);
    if (watch < 0) LogMessage("inotify_add_watch() for  %s  failed.", path);
    return watch;
}

void RemoveInotifyWatch(int watch) {
    if (watch < 0 || gInotifyFd < 0) return;
    // The caller's variable keeps the old number; it is not reset here.
    inotify_rm_watch(gInotifyFd, watch);
}

#include "shell/desktop_folders.h"

// Per-page desktop folders come with the desktop icons; until then the
// desktop folder stays the plain folder of the platform and nothing is
// created or linked.

void SetupDesktopFolders(int first, int last, bool removeOthers) {
    (void)first;
    (void)last;
    (void)removeOthers;
}

bool LinkDesktopFolder(int n) {
    (void)n;
    return false;
}

/*
 * Defines the inotify descriptors, -1 until set, and two initially clear reload-skip flags.
 */
#include "core/pending_loop.h"

int gInotifyFd = -1;
int gApplicationsWatch = -1;
int gDesktopWatch = -1;
int gToolbarWatch = -1;
int gTrashWatch = -1;
int gAppRcWatch = -1;
int gKeysRcWatch = -1;
bool gSkipAppRcReload = false;
bool gSkipKeysReload = false;

// Least forms of the inotify watches that the main loop reads before their
// owner (start-up's watches) lands; the owner takes them over.
#pragma once

// The one inotify descriptor (-1 when inotify is off).
extern int gInotifyFd;
// Watch descriptors of the watched items (-1 when not watched).
extern int gApplicationsWatch;
extern int gDesktopWatch;
extern int gToolbarWatch;
extern int gTrashWatch;
extern int gAppRcWatch;
extern int gKeysRcWatch;
// Set while the window manager itself rewrites apprc or keyshortcutrc, so
// that its own change causes no reload.
extern bool gSkipAppRcReload;
extern bool gSkipKeysReload;

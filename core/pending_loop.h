// Least forms of the inotify watches and folder checks that the main loop
// reads before their owners (start-up's watches, the folder checks) land;
// the owners take them over.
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

// Folder checks: true when they started a reload.
bool CheckDesktopDir(bool force);
bool CheckToolbarDir(bool force);
bool CheckTrashDir(bool force);
// Timer action: checks the desktop, trash and toolbar folders.
void CheckFoldersTimer();

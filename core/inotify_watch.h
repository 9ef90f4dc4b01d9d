// The program's one inotify descriptor, the watches on it and the flags
// that keep dar-od's own rewrites of watched files from causing a reload.
#pragma once
#include <cstdint>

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

// The mask for watched folders and files: modify, moved from, moved to,
// create, delete, delete self, move self.
constexpr uint32_t kFolderWatchMask = 4034;

// The watch descriptor: -1 without an inotify descriptor, -2 when the path
// does not exist; a refusal of the kernel is logged and its value returned.
int AddInotifyWatch(const char* path, uint32_t mask);
// Removes a watch; nothing for a negative watch or without a descriptor.
void RemoveInotifyWatch(int watch);

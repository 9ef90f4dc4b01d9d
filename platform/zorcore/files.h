// Files: advisory locks, wallpapers, recent entries.
#pragma once
#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cstddef>

// Advisory lock (flock) of an open file: exclusive or shared; wait false
// fails at once when someone else holds it.
bool zorLockFile(int fd, bool exclusive, bool wait);
bool zorUnlockFile(int fd);

// Finds a wallpaper by bare name (with or without extension) in the user's
// and the system's wallpaper folders; svgFormat is the extension an SVG
// would be converted to (unused: SVG files are found as they are).
bool FindWallPaperByName(const char* name, int width, int height, const char* svgFormat, char* out,
                         size_t size);
// The logo of page n (1 to 16), desktop_logo/desktop_logo<n>.png in the
// system tree's wallpapers folder, else in /usr/share/wallpapers.
bool FindPageLogo(int page, char* out, size_t size);

// Records a launched desktop entry in the recent items: a copy in the
// start-menu folder's "recents" (when that folder exists), given the icon
// when it has none, made the newest; the 10 newest are kept. progsOnly
// records applications only.
bool putEntryToRecentsMenu(const char* desktopPath, const char* icon, Display* dpy, bool progsOnly);

// Stores the icon position of the file name in the desktop folder's
// ".directory" (section "IconPosition::<name>", keys X and Y), under the
// file's lock; other sections and keys stay as they are.
bool SaveDesktopItemPosition(const char* folder, const char* name, int x, int y);

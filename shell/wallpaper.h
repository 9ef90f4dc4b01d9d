// The desktop background: the wallpaper of the current page (an image file
// in one of four positions, a colour or the gradient), the logos drawn onto
// it, the root property _XROOTPMAP_ID that publishes it, and the adoption
// of a background that another program puts there. The Desktop operations
// (SetWallPaper, SetBackgroundImage, DrawLogo, SetWallPaperTimer,
// NextWallPaper) are declared with the Desktop.
#pragma once
#include <X11/Xlib.h>

#include <string>

// WallPaper was replaced while running: the settings writer then stores it
// (and the previous string is freed at the next replacement).
extern bool gWallPaperChanged;

// The page whose wallpaper is shown: the current page, 0 without pages.
int CurrentWallPaperPage();

// The X-ZOR-WallPaper value of a ".directory" file when it is longer than
// three characters, with one enclosing pair of double quotes removed; ""
// otherwise (no file, no key, too short).
std::string PageWallPaperValue(const char* directoryFile);

// A run-time change of the wallpaper: the caches of the page (-1 all) are
// dropped (the pager's too when there is a pager) and the background is
// built and shown again, the icons redrawn over it.
void RebuildWallPaper(int page);
// The same without dropping the caches.
void ShowWallPaperAgain();

// A change of the screen size: both caches and the logos are dropped and
// the background is built again.
void WallPaperScreenSizeChanged();

// The root's _XROOTPMAP_ID changed: another program's pixmap there becomes
// the desktop's background (a centred copy of it).
void OnRootPixmapChanged();

// The exit path: both caches cleared, the background released, the logos
// dropped.
void ReleaseWallPaper();

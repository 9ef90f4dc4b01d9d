#include "config/pending_start.h"

// Will read folder 4 (and the application folders) into the start menu.
void LoadStartMenu() {}
// Will read folder 6 into the desktop item list.
void LoadDesktopFolder() {}
// Will read folder 17 into the toolbar item list.
void LoadToolbarFolder() {}
// Will construct, load and apply the theme; without themes there is none.
class DecorTheme* LoadDecorThemeAtStart(const char*) {
    return nullptr;
}

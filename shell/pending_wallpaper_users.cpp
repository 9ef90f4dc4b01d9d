#include "shell/pending_wallpaper_users.h"

// No desktop icon and no switcher draw the wallpaper yet.
void RedrawDesktopIcons() {}
void RefreshSwitcherBackground() {}

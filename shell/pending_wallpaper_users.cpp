#include "shell/pending_wallpaper_users.h"

// No switcher draws the wallpaper yet.
void RefreshSwitcherBackground() {}

// Least form of what the wallpaper tells the window switcher, until the
// switcher draws the wallpaper itself (owner: shell).
#pragma once

// The switcher takes the new background behind it.
void RefreshSwitcherBackground();

// Least forms of what the wallpaper tells the desktop icons and the window
// switcher, until those draw the wallpaper themselves (owner: shell).
#pragma once

// The desktop icons draw themselves again over the new background.
void RedrawDesktopIcons();
// The switcher takes the new background behind it.
void RefreshSwitcherBackground();

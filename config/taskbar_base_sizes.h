// The taskbar sizes as the configuration and the resolution defaults left
// them; the decoration theme falls back to them when it sets no sizes.
#pragma once

extern int gBaseTaskbarHeight;
extern int gBaseTaskbarButtonHeight;
extern int gBaseTaskbarButtonWidth;

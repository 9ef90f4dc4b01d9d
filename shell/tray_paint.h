// The tray window's background and the keyboard flag images.
#pragma once
#include <string>

class MzImage;
class Taskbar;

// The background of a tray window at (trayX, trayY) in the inner window:
// the theme's tray bar, else the piece of the taskbar picture behind it,
// else none. One reference for the caller.
MzImage* MakeTrayBackground(const Taskbar* t, int trayX, int trayY);

// Which icon a keyboard group shows for a BaseKbImage or AltKbImage value
// ("flag": the flag of the group's layout name).
struct KbFlagSource {
    bool load = false;
    std::string name;
    std::string context;  // empty: none
};
KbFlagSource KbFlagImageSource(const char* setting, const char* layoutName, const char* kbImageCtx);

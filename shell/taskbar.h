// The taskbar. Until the taskbar is built, CreateTaskbar makes none and
// gTaskbar stays null; the class holds what the window code reads.
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class Menu;

class Taskbar {
public:
    Taskbar() = default;
    ~Taskbar();

    Menu* menu = nullptr;
    Menu* clockMenu = nullptr;
    Menu* kbMenu = nullptr;
    Menu* securityMenu = nullptr;
    Window inner = 0;
    Window frame = 0;
    Window tray = 0;
    Window pagerWindow = 0;
    int position = 0;  // 0 bottom, 1 top, 2 left, 3 right
    Rect rects[4];     // per position, screen coordinates
    bool hidden = false;
    char* clockFormat = nullptr;

    const Rect& CurrentRect() const { return rects[position >= 0 && position < 4 ? position : 0]; }
    void SetPosition(int newPosition, int flags);
    void Map();
    void Hide();
    void Raise();
    void ArrangeButtons(bool start, bool quickLaunch, bool tasks);
    void GetWorkArea(Rect* out) const;
    void GetAutoHideWorkArea(Rect* out) const;
    bool IsTaskbarWindow(Window w) const;
    void LayoutTray(int flag);
    void RedrawBackground(int flag);
    void DrawClock();
    void UpdateKbIndicator();
    void LoadFlagImages();
};

extern Taskbar* gTaskbar;
extern bool gTaskbarLayoutInProgress;
extern bool gTaskbarHeightChanged;

void CreateTaskbar();

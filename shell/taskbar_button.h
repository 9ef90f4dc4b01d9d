// A window's task button and the tray indicators. Until the taskbar is
// built no button or indicator is made; the classes hold what the window
// code reads.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include "core/rect.h"

class Lumo;
#include <X11/Xutil.h>

class TaskbarButton {
public:
    virtual ~TaskbarButton() = default;
    Window window = 0;
    Rect rect;
    bool pressed = false;
    char* text = nullptr;
    bool textFromIconName = false;
    bool active = false;
    bool blinking = false;
    virtual void Map() {}
    virtual void Unmap() {}
    virtual void Draw() {}
    void UpdateTitle() {}
    void UpdateIcon() {}
    void SetBlinking(bool on) { blinking = on; }
};

class Indicator {
public:
    Window client = 0;
    void Dock(Window w, pid_t pid) {
        client = w;
        (void)pid;
    }
};

Indicator* FindExternalTrayItem(const char* title, const XClassHint* hint);
Indicator* FindIndicatorByName(const char* title, const XClassHint* hint);
Indicator* FindIndicatorByWindow(Window w, bool unlink);

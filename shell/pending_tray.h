// The tray indicators. Until the tray is built no indicator is made; the
// class holds what the window code reads.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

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

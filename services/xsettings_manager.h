// The XSETTINGS manager of a screen: owns _XSETTINGS_S<screen> and publishes
// the shared settings list in _XSETTINGS_SETTINGS of its window.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

using XSettingsTerminateFunc = void (*)(void* data);

struct XSettingsManager {
    Display* display = nullptr;
    int screen = 0;
    Window window = None;
    Atom managerAtom = None;
    Atom selectionAtom = None;
    Atom settingsAtom = None;
    XSettingsTerminateFunc terminate = nullptr;
    void* data = nullptr;
    uint64_t serial = 0;
};

// True when the selection _XSETTINGS_S<screen> has an owner.
bool XSettingsManagerCheckRunning(Display* dpy, int screen);
// Creates the manager of a screen (window, selection, MANAGER message); a
// selection that cannot be taken runs terminate, and the manager is still
// returned. Null without a display.
XSettingsManager* XSettingsManagerNew(Display* dpy, int screen, XSettingsTerminateFunc terminate,
                                      void* data);
// True only for a SelectionClear of the manager's own selection, after its
// terminate action ran.
bool XSettingsManagerProcessEvent(XSettingsManager* manager, XEvent* ev);
// Put a value into the shared list (a result of services/xsettings_list.h).
int XSettingsManagerSetInt(XSettingsManager* manager, const char* name, int value);
int XSettingsManagerSetString(XSettingsManager* manager, const char* name, const char* value);
// Writes all settings to _XSETTINGS_SETTINGS and counts the serial up: 0, or
// 1 when there is no manager.
int XSettingsManagerNotify(XSettingsManager* manager);
void XSettingsManagerDestroy(XSettingsManager* manager);

// One manager per screen (gScreenCount entries), null without managers.
extern XSettingsManager** gXSettingsManagers;
extern bool gXSettingsTerminated;

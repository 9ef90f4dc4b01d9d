#include "services/xsettings_manager.h"

#include <cstdio>

// Only the check for another manager is done; no manager is created yet.

XSettingsManager** gXSettingsManagers = nullptr;
bool gXSettingsTerminated = false;

bool XSettingsManagerCheckRunning(Display* dpy, int screen) {
    if (!dpy) return false;
    char name[32];
    snprintf(name, sizeof name, "_XSETTINGS_S%d", screen);
    Atom sel = XInternAtom(dpy, name, False);
    return XGetSelectionOwner(dpy, sel) != None;
}

XSettingsManager* XSettingsManagerNew(Display* dpy, int screen, XSettingsTerminateFunc terminate,
                                      void* data) {
    return nullptr;
}

bool XSettingsManagerProcessEvent(XSettingsManager* manager, XEvent* ev) { return false; }
void XSettingsManagerSetInt(XSettingsManager* manager, const char* name, int value) {}
void XSettingsManagerSetString(XSettingsManager* manager, const char* name, const char* value) {}
void XSettingsManagerNotify(XSettingsManager* manager) {}
void XSettingsManagerDestroy(XSettingsManager* manager) {}

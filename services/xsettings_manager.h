// The XSETTINGS manager of a screen.
#pragma once
#include <X11/Xlib.h>

struct XSettingsManager;

using XSettingsTerminateFunc = void (*)(void* data);

// True when the selection _XSETTINGS_S<screen> has an owner.
bool XSettingsManagerCheckRunning(Display* dpy, int screen);
// Creates the manager of a screen (window, selection, MANAGER message), or
// returns null.
XSettingsManager* XSettingsManagerNew(Display* dpy, int screen, XSettingsTerminateFunc terminate,
                                      void* data);
// True only for a SelectionClear of the manager's own selection, after its
// terminate action ran.
bool XSettingsManagerProcessEvent(XSettingsManager* manager, XEvent* ev);
void XSettingsManagerSetInt(XSettingsManager* manager, const char* name, int value);
void XSettingsManagerSetString(XSettingsManager* manager, const char* name, const char* value);
// Writes all settings to _XSETTINGS_SETTINGS.
void XSettingsManagerNotify(XSettingsManager* manager);
void XSettingsManagerDestroy(XSettingsManager* manager);

// One manager per screen (gScreenCount entries), null without managers.
extern XSettingsManager** gXSettingsManagers;
extern bool gXSettingsTerminated;

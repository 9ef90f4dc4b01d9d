// The window manager's announcement on the root window (EWMH root
// properties), the client list, the work area, XDND awareness and the
// system-tray selection.
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class Lumo;
template <class T>
class List;

extern Window gDndProxyWindow;

// Start-up: the desktop properties, the current page, XDND on the root and
// _NET_SUPPORTED. The atoms must be interned before (InternAtoms).
void InitEwmh();
void InternMotifHintsAtom();
void InitDesktopProperties();
// _NET_NUMBER_OF_DESKTOPS, _NET_DESKTOP_LAYOUT and _NET_DESKTOP_NAMES of the
// page grid; written again whenever the grid changes.
void WriteDesktopGridProperties();
void SetNetSupported();
void SetSupportingWmCheck(Window w);
void SetXdndAware(Window w);
// Notes that the window list changed: _NET_CLIENT_LIST is rewritten by
// FlushClientList, which the main loop calls before it waits, so the root
// property is right whenever the window manager is idle.
void UpdateClientList();
// Writes _NET_CLIENT_LIST now when the window list changed since it was
// last written.
void FlushClientList();
// Writes _NET_CLIENT_LIST now (gDesktop's windows in list order).
void WriteClientList();
void SetCurrentDesktopProperty(int page);
bool GetCardinalProperty(Window w, Atom property, long* value);
void SetShowingDesktop(long value);

// Forgets what dar-od knew of the window's CARDINAL property (it changed):
// the next write of the work area, the taskbar's strut or the tray
// orientation reads it again.
void ForgetKnownCardinals(Window w, Atom property);
// Writes the CARDINAL values unless the window holds exactly these already.
void SetCardinalsIfChanged(Window w, Atom property, const long* values, int n);
// Recomputes the work area from the taskbar and the struts of the managed
// windows and mirrors it in _NET_WORKAREA.
void UpdateWorkArea(bool force);
// The work area that the struts of the windows leave of the candidate area
// on a desktop of width x height.
Rect ComputeWorkArea(const Rect& candidate, List<Lumo>& windows, int width, int height);

bool AcquireTraySelection(Window tray);
void ReleaseTraySelection(Window tray);

// Colormaps of the focused window (WM_COLORMAP_WINDOWS) and ColormapNotify.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"

namespace {
bool ReadAttributes(Window w, XWindowAttributes* a) { return ReadWindowAttributes(w, a); }

Lumo* LumoOf(Window w) {
    XPointer data = nullptr;
    if (!gLumoContext || XFindContext(gDisplay, w, gLumoContext, &data) != 0) return nullptr;
    return reinterpret_cast<Lumo*>(data);
}
}  // namespace

// The list comes from Xlib and belongs to the record until the next call frees it. A failed read
// or an empty list leaves null and 0, and InstallWindowColormaps then uses the client's own
// colormap alone.
void Lumo::GetColormapWindows() {
    if (colormapWindows) XFree(colormapWindows);
    colormapWindows = nullptr;
    colormapWindowCount = 0;
    if (!gDisplay || !client || clientLost) return;
    Window* list = nullptr;
    int n = 0;
    Status ok;
    {
        XErrorTrap trap;
        ok = XGetWMColormapWindows(gDisplay, client, &list, &n);
    }
    if (ok && list && n > 0) {
        colormapWindows = list;
        colormapWindowCount = n;
    } else if (list) {
        XFree(list);
    }
}

void Lumo::InstallWindowColormaps() {
    if (!gDisplay) return;
    gDesktop.colormapOwner = this;
    const Window self = client ? client : gRoot;
    bool selfListed = false;
    // The list runs from the highest priority down, so it is walked backwards: maps 1 and 2 are
    // installed as 2, then 1, and the first stays in place when the hardware holds only one.
    for (int i = colormapWindowCount - 1; i >= 0; --i) {
        Window w = colormapWindows[i];
        if (!w) continue;
        if (w == self) selfListed = true;
        XWindowAttributes a;
        if (!ReadAttributes(w, &a)) {
            // A window that cannot be read is struck from the list, so later calls pass over it.
            colormapWindows[i] = 0;
            continue;
        }
        if (a.colormap != gDesktop.installedColormap) {
            gDesktop.installedColormap = a.colormap;
            XErrorTrap trap;
            XInstallColormap(gDisplay, a.colormap);
        }
    }
    // A client that does not list itself counts as the first entry, so its own colormap is
    // installed last.
    if (selfListed || clientLost) return;
    XWindowAttributes a;
    if (!ReadAttributes(self, &a)) {
        SetClientLost(true, "InstallWindowColormaps()");
        return;
    }
    if (a.colormap && a.colormap != gDesktop.installedColormap) {
        gDesktop.installedColormap = a.colormap;
        XErrorTrap trap;
        XInstallColormap(gDisplay, a.colormap);
    }
}

void Lumo::ChangeColormap(const XColormapEvent* e) {
    if (!gDisplay || !e) return;
    bool install = false;
    auto takeNew = [](Lumo* l, Window w) -> bool {
        XWindowAttributes a;
        if (!ReadAttributes(w, &a)) return false;
        // The recorded map follows a new one only if this window is the colormap owner and has no
        // list.
        if (gDesktop.colormapOwner == l && l->colormapWindowCount == 0)
            gDesktop.installedColormap = a.colormap;
        return true;
    };
    if (e->c_new) {
        if (!takeNew(this, e->window)) return;
        install = true;
    } else if (e->state == ColormapInstalled) {
        install = false;
    } else if (e->colormap == gDesktop.installedColormap) {
        // The recorded colormap was uninstalled, so it is put back below.
        install = true;
    }
    XEvent next;
    // Queued ColormapNotify events are drained here and the outcome is kept in install, so a burst
    // ends in at most one installation. Events of windows without a record are dropped as well.
    while (XCheckTypedEvent(gDisplay, ColormapNotify, &next)) {
        const XColormapEvent& c = next.xcolormap;
        Lumo* l = LumoOf(c.window);
        if (!l) continue;
        if (c.c_new) {
            if (l->clientLost || !takeNew(l, l->client)) {
                l->SetClientLost(true, "ChangeColormap()");
                return;
            }
            install = true;
        } else if (c.state == ColormapUninstalled && c.colormap == gDesktop.installedColormap) {
            install = false;
        }
    }
    if (install && gDesktop.installedColormap) {
        XSync(gDisplay, False);
        XErrorTrap trap;
        XInstallColormap(gDisplay, gDesktop.installedColormap);
    }
}

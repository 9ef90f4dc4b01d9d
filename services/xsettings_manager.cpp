/*
 * Runs the XSETTINGS manager of a screen through a window that owns the screen's selection and
 * carries the settings property. XSettingsManagerNew takes the selection and announces the
 * manager; the setters then change the shared list, and nothing reaches clients until
 * XSettingsManagerNotify writes it out. Losing the selection, or failing to take it, is reported
 * through the terminate callback, which does not free the manager.
 */
#include "services/xsettings_manager.h"

#include <cstdio>
#include <new>
#include <vector>

#include "services/selection_owner.h"
#include "services/xsettings_list.h"

XSettingsManager** gXSettingsManagers = nullptr;
bool gXSettingsTerminated = false;

namespace {

Atom SelectionAtom(Display* dpy, int screen) {
    char name[32];
    snprintf(name, sizeof name, "_XSETTINGS_S%d", screen);
    return XInternAtom(dpy, name, False);
}

}  // namespace

bool XSettingsManagerCheckRunning(Display* dpy, int screen) {
    if (!dpy) return false;
    return XGetSelectionOwner(dpy, SelectionAtom(dpy, screen)) != None;
}

XSettingsManager* XSettingsManagerNew(Display* dpy, int screen, XSettingsTerminateFunc terminate,
                                      void* data) {
    if (!dpy || screen < 0 || screen >= ScreenCount(dpy)) return nullptr;
    auto* m = new (std::nothrow) XSettingsManager;
    if (!m) return nullptr;
    m->display = dpy;
    m->screen = screen;
    m->managerAtom = XInternAtom(dpy, "MANAGER", False);
    m->selectionAtom = SelectionAtom(dpy, screen);
    m->settingsAtom = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
    m->terminate = terminate;
    m->data = data;
    m->window = CreateSelectionWindow(dpy, screen);
    // The same server time is used for taking the selection and for announcing it.
    Time stamp = GetServerTimestamp(dpy, m->window);
    if (TakeSelection(dpy, m->selectionAtom, m->window, stamp))
        AnnounceManager(dpy, screen, m->selectionAtom, m->window, stamp);
    else if (m->terminate)
        m->terminate(m->data);
    return m;
}

bool XSettingsManagerProcessEvent(XSettingsManager* manager, XEvent* ev) {
    if (!manager || !ev || ev->type != SelectionClear) return false;
    // Both window and selection must match, so the SelectionClear of another screen's manager
    // returns false and can be offered to that one.
    if (ev->xselectionclear.window != manager->window ||
        ev->xselectionclear.selection != manager->selectionAtom)
        return false;
    if (manager->terminate) manager->terminate(manager->data);
    return true;
}

int XSettingsManagerSetInt(XSettingsManager* manager, const char* name, int value) {
    if (!manager) return kXSettingsNoEntry;
    return XSettingsListSetInt(name, value, static_cast<uint32_t>(manager->serial));
}

int XSettingsManagerSetString(XSettingsManager* manager, const char* name, const char* value) {
    if (!manager) return kXSettingsNoEntry;
    return XSettingsListSetString(name, value, static_cast<uint32_t>(manager->serial));
}

int XSettingsManagerNotify(XSettingsManager* manager) {
    if (!manager) return kXSettingsNoMem;
    std::vector<unsigned char> bytes =
        EncodeXSettings(gXSettingsList, static_cast<uint32_t>(manager->serial++));
    XChangeProperty(manager->display, manager->window, manager->settingsAtom, manager->settingsAtom,
                    8, PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    return 0;
}

void XSettingsManagerDestroy(XSettingsManager* manager) {
    if (!manager) return;
    // Destroying the window also makes the X server drop its ownership of the selection. The
    // shared list stays, and a pointer in gXSettingsManagers is the caller's to clear.
    if (manager->display && manager->window) XDestroyWindow(manager->display, manager->window);
    delete manager;
}

#include "shell/taskbar.h"

#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"

Taskbar* gTaskbar = nullptr;
bool gTaskbarLayoutInProgress = false;
bool gTaskbarHeightChanged = false;

// Until the taskbar is drawn it is its tray alone: an unmapped window that
// holds the system-tray selection, so tray clients find their manager. It
// reserves no room; the whole screen is the work area.
void CreateTaskbar() {
    if (!gRootLumo || !UseTaskbar) {
        gTaskbar = nullptr;
        return;
    }
    gTaskbar = new Taskbar;
    gTaskbar->position = TaskbarPosition >= 0 && TaskbarPosition < 4 ? TaskbarPosition : 0;
    if (!gDisplay) return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = SubstructureNotifyMask | StructureNotifyMask;
    gTaskbar->tray = XCreateWindow(gDisplay, gRoot, -1, -1, 1, 1, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    if (!AcquireTraySelection(gTaskbar->tray)) {
        XDestroyWindow(gDisplay, gTaskbar->tray);
        gTaskbar->tray = 0;
    }
}

Taskbar::~Taskbar() {
    if (tray && gDisplay) {
        ReleaseTraySelection(tray);
        XDestroyWindow(gDisplay, tray);
    }
}

void Taskbar::SetPosition(int newPosition, int) {
    if (newPosition >= 0 && newPosition < 4) position = newPosition;
}
void Taskbar::Map() {}
void Taskbar::Hide() {}
void Taskbar::Raise() {}
void Taskbar::ArrangeButtons(bool, bool, bool) {}
void Taskbar::GetWorkArea(Rect* out) const {
    if (out) *out = gScreenRect;
}
void Taskbar::GetAutoHideWorkArea(Rect* out) const {
    if (out) *out = gScreenRect;
}
bool Taskbar::IsTaskbarWindow(Window w) const {
    return w && (w == inner || w == frame || w == tray);
}
void Taskbar::LayoutTray(int) {}
void Taskbar::RedrawBackground(int) {}
void Taskbar::DrawClock() {}
void Taskbar::UpdateKbIndicator() {}
void Taskbar::LoadFlagImages() {}

// The focus window. Until frames exist the focus goes straight to the
// client, or to the focus holder for the desktop.
#include <X11/Xlib.h>

#include "core/globals.h"
#include "core/window_query.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

FocusMgr gFocusMgr;
Lumo* gFocusLumo = nullptr;

void Lumo::SetFocus(bool force) {
    if (!force && gFocusLumo == this) return;
    gFocusLumo = this;
    if (this == gRootLumo || client == gRoot || !client) {
        gDesktop.FocusDummyWindow();
        return;
    }
    if (clientLost || HasFlag(WF_NO_FOCUS)) return;
    SetFocusWindow(client, RevertToParent, CurrentTime, true);
}

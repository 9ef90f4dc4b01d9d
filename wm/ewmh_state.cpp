#include "wm/ewmh_state.h"

#include <X11/Xatom.h>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/lumo.h"

// The page is stored and announced; the window-state bits follow with the
// EWMH window state.
void SetWmDesktop(Lumo* lumo, int64_t page) {
    if (!lumo) return;
    lumo->page = page;
    if (!gDisplay || !lumo->client || lumo->client == gRoot || lumo->clientLost) return;
    long v = page < 0 ? 0xFFFFFFFFL : static_cast<long>(page);
    XErrorTrap trap;
    XChangeProperty(gDisplay, lumo->client, XA_NET_WM_DESKTOP, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
}

void RemoveNetWmState(Lumo*, uint32_t) {}
void SetStackingState(Lumo*, uint32_t) {}

// The passive button grab on a client for click-to-focus and the mouse
// operations with a modifier (AllMouseOps, AltMouseOps).
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

void Lumo::GrabButtons() {
    if (!gDisplay || !client || client == gRoot || clientLost) return;
    unsigned int mods = AllMouseOps ? AnyModifier : (AltMouseOps ? Mod1Mask : 0);
    if (!AllMouseOps && !AltMouseOps) return;
    XErrorTrap trap;
    for (unsigned int b = Button1; b <= Button3; ++b)
        XGrabButton(gDisplay, b, mods, client, True, ButtonPressMask, GrabModeSync, GrabModeAsync,
                    None, gCursors[kArrowCursor]);
}

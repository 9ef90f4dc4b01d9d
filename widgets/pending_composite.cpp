/*
 * Writes one-item properties on a window with X errors trapped, replacing what each property held.
 */
#include "widgets/pending_composite.h"

#include <X11/Xatom.h>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"

void SetCompositeHints(Window w, Atom type, long shadow, unsigned long opacity, long fadeShow,
                       long fadeHide) {
    if (!gDisplay || !w) return;
    XErrorTrap trap;
    // Xlib reads format 32 data as an array of long, even where long has 64 bits, so value must be
    // a long and not a 32-bit integer.
    auto put = [w](Atom property, Atom kind, long value) {
        XChangeProperty(gDisplay, w, property, kind, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    };
    if (type) put(XA_NET_WM_WINDOW_TYPE, XA_ATOM, static_cast<long>(type));
    put(XA_KDE_WM_WINDOW_SHADOW, XA_CARDINAL, shadow);
    put(XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, static_cast<long>(opacity));
    put(XA_ZOR_WM_FADE_SHOW, XA_CARDINAL, fadeShow);
    put(XA_ZOR_WM_FADE_HIDE, XA_CARDINAL, fadeHide);
}

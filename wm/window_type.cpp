/*
 * Turns the properties a client has set on its window into the flags, state, pid and page of its
 * record. ApplyEwmhHints folds the window types into the flag word first and then applies the
 * initial state, so a requested state can override what the type chose. Both steps can mark the
 * window as a dialog, which decides how ApplyTransient treats its owner; pid and page come last.
 */
#include "wm/window_type.h"

#include <X11/Xatom.h>

#include <cstring>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/ewmh_state.h"
#include "wm/function_hooks.h"
#include "wm/icccm_readers.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"
#include "wm/window_query.h"

// An atom not handled here gives an empty effect, so unknown types leave the flags as they are.
WindowTypeEffect WindowTypeFlags(Atom type) {
    WindowTypeEffect e;
    if (type == None) return e;
    if (type == XA_NET_WM_WINDOW_TYPE_DESKTOP) {
        e.set = WF_DESKTOP_TYPE | WF_INIT_MAXIMIZE | WF_ONBOTTOM | WF_NO_TBUTTON | WF_NO_PAGER |
                WF_STICKY;
        e.clear = WF_ONTOP | 0xFF;
    } else if (type == XA_NET_WM_WINDOW_TYPE_DOCK) {
        e.set = WF_ONTOP | WF_NO_TBUTTON | WF_STICKY;
        e.clear = WF_ONBOTTOM | 0xFF;
    } else if (type == XA_NET_WM_WINDOW_TYPE_TOOLBAR || type == XA_NET_WM_WINDOW_TYPE_MENU) {
        e.set = WF_NO_TBUTTON | WF_THIN_BORDER | WF_BUTTON3;
        e.clear = WF_BUTTON1 | WF_BUTTON2;
    } else if (type == XA_NET_WM_WINDOW_TYPE_SPLASH) {
        e.set = WF_DESKTOP_TYPE | WF_ONTOP | WF_NO_TBUTTON | WF_NO_PAGER;
        e.clear = WF_ONBOTTOM | 0xFF;
    } else if (type == XA_NET_WM_WINDOW_TYPE_DIALOG) {
        // A dialog changes no flags by itself; the mark only lets ApplyTransient accept the window
        // without testing its owner.
        e.dialog = true;
    }
    return e;
}

bool ApplyWindowTypes(uint64_t* flags, const long* types, unsigned long count) {
    bool dialog = false;
    for (unsigned long i = 0; types && i < count; ++i) {
        // The clear mask is applied after the set mask, so a bit in both ends up cleared. Later
        // atoms override earlier ones: a dock followed by a desktop type ends with WF_ONBOTTOM and
        // without WF_ONTOP.
        WindowTypeEffect e = WindowTypeFlags(static_cast<Atom>(types[i]));
        *flags = (*flags | e.set) & ~static_cast<uint64_t>(e.clear);
        dialog = dialog || e.dialog;
    }
    return dialog;
}

namespace {

void Set(Lumo* l, uint32_t bits) { l->SetFlags(bits); }
void Clear(Lumo* l, uint32_t bits) { l->ResetFlags(bits); }

// The initial state the client asked for.
void ApplyInitialState(Lumo* l, bool* dialog) {
    uint32_t s = GetNetWmState(l->client);
    if (!s) return;
    if (s & NET_WM_STATE_MODAL) {
        Set(l, WF_MODAL);
        *dialog = true;
    }
    if (s & NET_WM_STATE_STICKY) Set(l, WF_STICKY);
    // One maximised direction is enough to start the window fully maximised.
    if (s & (NET_WM_STATE_MAXIMIZED_VERT | NET_WM_STATE_MAXIMIZED_HORZ)) Set(l, WF_INIT_MAXIMIZE);
    if (s & NET_WM_STATE_SKIP_TASKBAR) Set(l, WF_NO_TBUTTON);
    if (s & NET_WM_STATE_SKIP_PAGER) Set(l, WF_NO_PAGER);
    if (s & NET_WM_STATE_HIDDEN) Set(l, WF_INIT_MINIMIZE);
    if (s & NET_WM_STATE_FULLSCREEN) {
        Set(l, WF_INIT_MAXIMIZE);
        // The mark on the record tells whether it was this window that switched the on-top taskbar
        // off. It stays false when the option was already off or the window is on another screen
        // area.
        if (l->GetScreenArea() == 0 && OnTopTaskbar) {
            RunFunction(ZORWM_DISABLE_ONTOP_TASKBAR);
            l->taskbarHiddenForFullscreen = true;
        } else {
            l->taskbarHiddenForFullscreen = false;
        }
        l->state |= WS_FULLSCREEN;
        Set(l, WF_FULLSCREEN);
        bool launcher = l->name && std::strcmp(l->name, "launcher") == 0;
        // A window kept at the bottom, for example by its desktop type, is not lifted by going
        // fullscreen.
        if (!launcher && !l->HasFlag(WF_ONBOTTOM)) Set(l, WF_ONTOP);
    }
    if (s & NET_WM_STATE_ABOVE) {
        Set(l, WF_ONTOP);
        Clear(l, WF_ONBOTTOM);
    }
    // Runs after the test for above, so a client that asks for both ends up below. Each of the two
    // clears the opposite flag, so they are never both left set here.
    if (s & NET_WM_STATE_BELOW) {
        Set(l, WF_ONBOTTOM);
        Clear(l, WF_ONTOP);
    }
}

void ApplyTransient(Lumo* l, bool dialog) {
    Window owner = 0;
    if (!ReadTransientForHint(l->client, &owner)) return;
    // For a dialog the presence of the hint is enough, even if it names no window or the root.
    // Other windows need a real owner that is not the window itself and that passes the client
    // leader test.
    bool transient =
        dialog || (owner && owner != gRoot && owner != l->client && l->IsOtherClientLeader(owner));
    if (!transient) return;
    Set(l, WF_TRANSIENT | (TransientNotMinimizable ? WF_NO_TBUTTON : 0));
}

void ApplyPid(Lumo* l) {
    // Both 0 and -1 stand for an unknown pid. It is then read from the client, with _ZOR_WM_PID
    // asked only when _NET_WM_PID gives nothing.
    if (l->pid == 0 || l->pid == -1) {
        long v = 0;
        if (!GetCardinalProperty(l->client, XA_NET_WM_PID, &v))
            GetCardinalProperty(l->client, XA_ZOR_WM_PID, &v);
        if (v != 0) l->SetPid(static_cast<int32_t>(v));
        return;
    }
    if (l->pid <= 0) return;
    // A pid already known is written to the window instead, where the branch above can find it if
    // a later record starts without one.
    long v = l->pid;
    XErrorTrap trap;
    XChangeProperty(gDisplay, l->client, XA_ZOR_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
    if (trap.Failed())
        LogMessage("Can't set property _ZOR_WM_PID=%d for window %x err=", l->pid,
                   static_cast<unsigned>(l->client));
}

void ApplyPage(Lumo* l) {
    long v = 0;
    if (!GetCardinalProperty(l->client, XA_NET_WM_DESKTOP, &v)) return;
    // Narrowing to 32 bits first makes the EWMH value for all desktops, 0xFFFFFFFF, come out as -1
    // whatever the width of long. Negative pages are ignored and the record keeps its page.
    int32_t page = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (page >= 0) l->page = page;
}

}  // namespace

void ApplyEwmhHints(Lumo* l) {
    if (!l || !gDisplay || !l->client || l->client == gRoot || l->IsClientLost()) return;
    bool dialog = false;
    PropertyReply types;
    if (GetPropertyReply(l->client, XA_NET_WM_WINDOW_TYPE, 0, 1000, XA_ATOM, false, &types) &&
        types.type == XA_ATOM && types.format == 32 && types.count >= 1 && types.data) {
        // The types work on a copy, so the record changes once, after all atoms were applied in
        // order.
        uint64_t f = l->flags & ~static_cast<uint64_t>(WF_UNSET);
        dialog = ApplyWindowTypes(&f, reinterpret_cast<const long*>(types.data), types.count);
        // All bits are reset before the new word is set; otherwise flags that a type cleared would
        // survive in the record.
        l->ResetFlags(0xFFFFFFFFu);
        l->SetFlags(static_cast<uint32_t>(f));
    }
    ApplyInitialState(l, &dialog);
    ApplyTransient(l, dialog);
    ApplyPid(l);
    ApplyPage(l);
}

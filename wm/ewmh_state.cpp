// _NET_WM_STATE of the managed windows: reading and writing the atom list,
// the initial state and the stacking state.
#include "wm/ewmh_state.h"

#include <X11/Xatom.h>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/allowed_actions.h"
#include "wm/atoms.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"

// Translates _NET_WM_STATE between a bit mask and the atom list stored on a client, and keeps that
// property up to date. Both directions go through NetWmStateAtom, so its case numbers have to
// agree with the bit positions of the NET_WM_STATE constants. No mask is cached here: adding or
// removing bits reads the property, changes the mask and writes the whole list back, after which
// the allowed actions are refreshed. InitNetWmState fills the property from the window's flags,
// and SetWmDesktop records the page beside it.
Atom NetWmStateAtom(int bit) {
    switch (bit) {
        case 0:
            return XA_NET_WM_STATE_MODAL;
        case 1:
            return XA_NET_WM_STATE_STICKY;
        case 2:
            return XA_NET_WM_STATE_MAXIMIZED_VERT;
        case 3:
            return XA_NET_WM_STATE_MAXIMIZED_HORZ;
        case 4:
            return XA_NET_WM_STATE_SHADED;
        case 5:
            return XA_NET_WM_STATE_SKIP_TASKBAR;
        case 6:
            return XA_NET_WM_STATE_SKIP_PAGER;
        case 7:
            return XA_NET_WM_STATE_HIDDEN;
        case 8:
            return XA_NET_WM_STATE_FULLSCREEN;
        case 9:
            return XA_NET_WM_STATE_ABOVE;
        case 10:
            return XA_NET_WM_STATE_BELOW;
        case 11:
            return XA_NET_WM_STATE_DEMANDS_ATTENTION;
        default:
            return None;
    }
}

uint32_t NetWmStateBit(Atom atom) {
    // Without this test, None would match a state atom that is itself still None and yield a bit.
    if (atom == None) return 0;
    for (int i = 0; i < kNetWmStateCount; ++i)
        if (NetWmStateAtom(i) == atom) return 1u << i;
    return 0;
}

// A null list gives 0, and an atom listed twice sets its bit once.
uint32_t NetWmStateMaskOf(const long* atoms, unsigned long count) {
    uint32_t mask = 0;
    for (unsigned long i = 0; atoms && i < count; ++i)
        mask |= NetWmStateBit(static_cast<Atom>(atoms[i]));
    return mask;
}

// For example, mask 0x204 has bits 2 and 9 set, so out receives the MAXIMIZED_VERT atom, then the
// ABOVE atom, and the result is 2. Bits from 12 upwards are dropped.
int NetWmStateAtomsOf(uint32_t mask, long* out) {
    int n = 0;
    for (int i = 0; i < kNetWmStateCount; ++i)
        if (mask & (1u << i)) out[n++] = static_cast<long>(NetWmStateAtom(i));
    return n;
}

uint32_t GetNetWmState(Window w) {
    if (!gDisplay || !w) return 0;
    PropertyReply reply;
    if (!GetPropertyReply(w, XA_NET_WM_STATE, 0, 1000, XA_ATOM, false, &reply)) return 0;
    if (reply.type != XA_ATOM || reply.format != 32 || reply.count < 1 || !reply.data) return 0;
    // Xlib delivers format 32 items as an array of long, even where long has 64 bits.
    return NetWmStateMaskOf(reinterpret_cast<const long*>(reply.data), reply.count);
}

void SetNetWmState(Window w, uint32_t mask) {
    if (!gDisplay || !w || w == gRoot) return;
    long atoms[kNetWmStateCount];
    int n = NetWmStateAtomsOf(mask, atoms);
    NotePropertyWritten(w, XA_NET_WM_STATE);
    XErrorTrap trap;
    // An empty mask writes a list of length 0; the property is replaced, not deleted.
    XChangeProperty(gDisplay, w, XA_NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms), n);
}

void AddNetWmState(Lumo* lumo, uint32_t bits) {
    if (!lumo || lumo->IsClientLost()) return;
    SetNetWmState(lumo->client, GetNetWmState(lumo->client) | bits);
    UpdateAllowedActions(lumo);
}

void RemoveNetWmState(Lumo* lumo, uint32_t bits) {
    if (!lumo || lumo->IsClientLost()) return;
    uint32_t mask = GetNetWmState(lumo->client);
    // With no state there is nothing to take away, so neither the property nor the allowed actions
    // are touched.
    if (!mask) return;
    SetNetWmState(lumo->client, mask & ~bits);
    UpdateAllowedActions(lumo);
}

void ClearStackingState(Lumo* lumo) {
    RemoveNetWmState(lumo, NET_WM_STATE_ABOVE);
    RemoveNetWmState(lumo, NET_WM_STATE_BELOW);
}

void SetStackingState(Lumo* lumo, uint32_t bits) {
    // kStackingNormal lies outside the twelve state bits, so it must be caught here; as a mask it
    // would add no atom.
    if (bits == kStackingNormal)
        ClearStackingState(lumo);
    else
        AddNetWmState(lumo, bits);
}

void InitNetWmState(Lumo* lumo) {
    if (!lumo) return;
    uint32_t mask = 0;
    if (lumo->HasFlag(WF_STICKY)) mask |= NET_WM_STATE_STICKY;
    if (lumo->HasFlag(WF_INIT_MAXIMIZE))
        mask |= NET_WM_STATE_MAXIMIZED_VERT | NET_WM_STATE_MAXIMIZED_HORZ;
    if (lumo->HasFlag(WF_NO_TBUTTON)) mask |= NET_WM_STATE_SKIP_TASKBAR;
    if (lumo->HasFlag(WF_NO_PAGER)) mask |= NET_WM_STATE_SKIP_PAGER;
    if (lumo->HasFlag(WF_INIT_MINIMIZE)) mask |= NET_WM_STATE_HIDDEN;
    if (lumo->HasFlag(WF_ONTOP)) mask |= NET_WM_STATE_ABOVE;
    if (lumo->HasFlag(WF_ONBOTTOM)) mask |= NET_WM_STATE_BELOW;
    // The bits are merged with whatever state the client had already put on its window.
    if (mask) AddNetWmState(lumo, mask);
    // The allowed actions are announced from the start, also for a window
    // whose state is empty: the control menu tells which of them it enables
    // (without one every action is allowed).
    if (lumo->HasFlag(WF_CTRLBTN)) SetAllowedActions(lumo);
}

// The page is stored and announced on the client.
void SetWmDesktop(Lumo* lumo, int64_t page) {
    if (!lumo) return;
    lumo->page = page;
    if (!gDisplay || !lumo->client || lumo->client == gRoot || lumo->clientLost) return;
    // EWMH uses 0xFFFFFFFF for a window shown on all desktops; a negative page stands for that
    // here.
    long v = page < 0 ? 0xFFFFFFFFL : static_cast<long>(page);
    XErrorTrap trap;
    XChangeProperty(gDisplay, lumo->client, XA_NET_WM_DESKTOP, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
}

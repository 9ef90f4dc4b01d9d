// EWMH state of a client window: its page, the _NET_WM_STATE atom list as
// a bit mask, the stacking state and the client's requests to change it.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class Lumo;

// Bits of the _NET_WM_STATE atoms; the list on the client holds the atoms of
// the set bits in bit order.
constexpr uint32_t NET_WM_STATE_MODAL = 0x1;
constexpr uint32_t NET_WM_STATE_STICKY = 0x2;
constexpr uint32_t NET_WM_STATE_MAXIMIZED_VERT = 0x4;
constexpr uint32_t NET_WM_STATE_MAXIMIZED_HORZ = 0x8;
constexpr uint32_t NET_WM_STATE_SHADED = 0x10;
constexpr uint32_t NET_WM_STATE_SKIP_TASKBAR = 0x20;
constexpr uint32_t NET_WM_STATE_SKIP_PAGER = 0x40;
constexpr uint32_t NET_WM_STATE_HIDDEN = 0x80;
constexpr uint32_t NET_WM_STATE_FULLSCREEN = 0x100;
constexpr uint32_t NET_WM_STATE_ABOVE = 0x200;
constexpr uint32_t NET_WM_STATE_BELOW = 0x400;
constexpr uint32_t NET_WM_STATE_DEMANDS_ATTENTION = 0x800;
constexpr int kNetWmStateCount = 12;
// Passed to SetStackingState: neither above nor below.
constexpr uint32_t kStackingNormal = 0x2000;

// The atom of state bit i (0 to 11), and the bit of an atom (0 when unknown).
Atom NetWmStateAtom(int bit);
uint32_t NetWmStateBit(Atom atom);
// The mask of an atom list (unknown atoms ignored), and the atoms of a mask
// in bit order (out has room for kNetWmStateCount); their count.
uint32_t NetWmStateMaskOf(const long* atoms, unsigned long count);
int NetWmStateAtomsOf(uint32_t mask, long* out);

uint32_t GetNetWmState(Window w);
void SetNetWmState(Window w, uint32_t mask);
void AddNetWmState(Lumo* lumo, uint32_t bits);
void RemoveNetWmState(Lumo* lumo, uint32_t bits);
void ClearStackingState(Lumo* lumo);
void SetStackingState(Lumo* lumo, uint32_t bits);
// The initial state from the flags, at manage time.
void InitNetWmState(Lumo* lumo);
void SetWmDesktop(Lumo* lumo, int64_t page);

// A full-screen window stays above the others only while it has the focus:
// when another window takes it, the full-screen windows that would cover
// it go among the normal windows; their own focus lifts them again.
void KeepFullscreenAboveOnlyFocused(Lumo* focused);

// A client's request: action 0 remove, 1 add, 2 toggle; a2 may be 0.
void HandleNetWmStateChange(Lumo* lumo, long action, Atom a1, Atom a2);

// Stacking of the managed frames: the window raised last and the helpers
// that the raise and the map effects share.
#pragma once
#include <X11/Xlib.h>

class Lumo;

// The window raised last (also when a raise was refused because the window
// is kept at the bottom or is not mapped). Pointer, focus and client-message
// code compare with it to avoid raising a window twice.
extern Lumo* gAutoRaiseLumo;

// Spare entries of the restack array beyond one per managed window: room for
// the windows kept above all others, the pager and the taskbar.
constexpr int kRestackSpare = 100;

// The start panel (class "Vud-iradi-dezed" or name "vud-iradi-dezed") gets
// its own map effect from the start button.
bool IsStartPanelWindow(const Lumo* lumo);

// The EWMH hints a client sets before it maps: window type, state,
// transient relation, process id and page, turned into flags at manage time.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class Lumo;

struct WindowTypeEffect {
    uint32_t set = 0;
    uint32_t clear = 0;
    bool dialog = false;
};

// What one _NET_WM_WINDOW_TYPE atom does to the flags.
WindowTypeEffect WindowTypeFlags(Atom type);
// Applies the type atoms in order to the flag word; true when one made the
// window a dialog.
bool ApplyWindowTypes(uint64_t* flags, const long* types, unsigned long count);

// Reads the hints of the client and sets the window's flags, state, pid and
// page (called while the record is built, after the Motif hints).
void ApplyEwmhHints(Lumo* lumo);

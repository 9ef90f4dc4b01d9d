// The interned atoms: one global XA_<name> per atom of wm/atom_list.def.
#pragma once
#include <X11/Xlib.h>

#define DAROD_ATOM(var, name) extern Atom XA_##var;
#include "wm/atom_list.def"
#undef DAROD_ATOM

// _NET_SYSTEM_TRAY_S followed by the default screen number.
extern Atom gTraySelectionAtom;

// Interns every atom in one request (start-up, right after the display is
// open and before anything writes a property). False when the server
// refused; the atoms it could not give stay None.
bool InternAtoms();

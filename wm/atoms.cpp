/*
 * Defines the global atoms and fills them from the server in one request. The same list is
 * expanded into variables, names and addresses, so one index links a name to its variable.
 */
#include "wm/atoms.h"

#include <cstdio>

#include "core/globals.h"
#include "core/log.h"

#define DAROD_ATOM(var, name) Atom XA_##var = None;
#include "wm/atom_list.def"
#undef DAROD_ATOM

Atom gTraySelectionAtom = None;

namespace {
#define DAROD_ATOM(var, name) name,
const char* const kAtomNames[] = {
#include "wm/atom_list.def"
};
#undef DAROD_ATOM
#define DAROD_ATOM(var, name) &XA_##var,
Atom* const kAtomVars[] = {
#include "wm/atom_list.def"
};
#undef DAROD_ATOM
constexpr int kAtomCount = sizeof kAtomNames / sizeof kAtomNames[0];
}  // namespace

bool InternAtoms() {
    if (!gDisplay) return false;
    char trayName[40];
    std::snprintf(trayName, sizeof trayName, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(gDisplay));
    char* names[kAtomCount + 1];
    // Xlib's parameter lacks the const, but the names are only read.
    for (int i = 0; i < kAtomCount; ++i) names[i] = const_cast<char*>(kAtomNames[i]);
    // The tray name depends on the screen number, so it is built at run time and takes the extra
    // last slot.
    names[kAtomCount] = trayName;
    Atom atoms[kAtomCount + 1] = {};
    Status ok = XInternAtoms(gDisplay, names, kAtomCount + 1, False, atoms);
    for (int i = 0; i < kAtomCount; ++i) *kAtomVars[i] = atoms[i];
    gTraySelectionAtom = atoms[kAtomCount];
    if (!ok) LogMessage("Can't intern all atoms");
    return ok != 0;
}

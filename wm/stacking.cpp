// Stacking and mapping. Windows are not framed yet: these keep the record's
// flags and do not touch the server.
#include "wm/lumo.h"

void Lumo::Relayout() {}
void Lumo::RaiseWindow(bool) {}
void Lumo::LowerWindow() {}
void Lumo::MapWindow(bool) { mapped = true; }
void Lumo::ShowWindow(bool) {
    shown = true;
    firstShow = false;
}

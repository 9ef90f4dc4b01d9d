// Opacity of the frame and the client's own opacity.
#include <X11/Xatom.h>

#include "core/globals.h"
#include "wm/property_reader.h"
#include "wm/atoms.h"
#include "wm/lumo.h"

void Lumo::UpdateDecoHash(uint32_t) {}

bool Lumo::ReadClientOpacity() {
    long v[2] = {};
    if (ReadCardinals(client, XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, v, 2) != 1) {
        hasOwnOpacity = false;
        return false;
    }
    ownOpacity = static_cast<uint32_t>(v[0]);
    hasOwnOpacity = true;
    return true;
}

void Lumo::SetFrameOpacity() {}

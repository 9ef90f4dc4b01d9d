// Opacity of the frame: the attribute's or the client's own opacity, or
// DecorOpacity with the decoration hash that tells a compositing manager
// how thick the decorations are.
#include <X11/Xatom.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "widgets/composite_hints.h"
#include "wm/atoms.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"

namespace {
// The platform's compositing manager, known by the name it announces.
constexpr char kPlatformCompositor[] = "zed-arivuru";

uint32_t Byte(int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void PutCardinal(Window w, Atom a, uint32_t v) {
    unsigned long value = v;
    XChangeProperty(gDisplay, w, a, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}
}  // namespace

uint32_t Lumo::CalcDecoHash() const {
    const bool border = HasFlag(WF_BORDER), edge = HasFlag(WF_BORDER_EDGE);
    const bool title = HasFlag(WF_TITLE);
    const int top = (border ? gFrameTopHeight : 0) + (edge ? (title ? gTitleGap : gEdgeWidth) : 0) +
                    (title ? gTitleBarHeight : 0);
    const int right = (border ? gFrameRightWidth : 0) + (edge ? gEdgeWidth : 0);
    const int bottom = (border ? gFrameBottomHeight : 0) + (edge ? gEdgeWidth : 0);
    const int left = (border ? gFrameLeftWidth : 0) + (edge ? gEdgeWidth : 0);
    return Byte(top) << 24 | Byte(right) << 16 | Byte(bottom) << 8 | Byte(left);
}

bool Lumo::ReadClientOpacity() {
    long v[2] = {};
    if (!client || clientLost ||
        ReadCardinals(client, XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, v, 2) < 1) {
        hasOwnOpacity = false;
        return false;
    }
    ownOpacity = static_cast<uint32_t>(v[0]);
    hasOwnOpacity = true;
    return true;
}

void Lumo::SetFrameOpacity(uint32_t opacity) {
    if (!gDisplay || !frame || this == gRootLumo) return;
    XErrorTrap trap;
    decoHash = 0;
    XDeleteProperty(gDisplay, frame, XA_KDE_WM_WINDOW_DECOHASH);
    PutCardinal(frame, XA_NET_WM_WINDOW_OPACITY, opacity);
}

void Lumo::ApplyOpacity() {
    // The attribute's opacity holds like the client's own.
    if (HasFlag(WF_OPACITY))
        SetFrameOpacity(attrOpacity);
    else if (hasOwnOpacity)
        SetFrameOpacity(ownOpacity);
    else
        UpdateDecoHash(false);
}

void Lumo::UpdateDecoHash(bool force) {
    if (dragOpacityActive || !gDisplay || !frame || this == gRootLumo) return;
    if (HasFlag(WF_OPACITY)) return;
    XErrorTrap trap;
    // The client's own opacity is known from managing and its property
    // changes: no read per frame change.
    if (hasOwnOpacity) {
        decoHash = 0;
        XDeleteProperty(gDisplay, frame, XA_KDE_WM_WINDOW_DECOHASH);
        return;
    }
    const uint32_t hash = CalcDecoHash();
    if (!force && hash == decoHash) return;
    decoHash = hash;
    decoHashWritten = true;
    PutCardinal(frame, XA_KDE_WM_WINDOW_DECOHASH, hash);
    const bool translucent =
        hash != 0 &&
        IsCompositeManagerRunning(gDisplay, gScreen, XA_NET_WM_NAME, kPlatformCompositor);
    PutCardinal(frame, XA_NET_WM_WINDOW_OPACITY, translucent ? DecorOpacity : 0xFFFFFFFFu);
}

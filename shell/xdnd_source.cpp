// The XDND source side: the messages of the window manager's own drags and
// the answers to them. Messages for our own windows are handled in place.
#include <X11/Xatom.h>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "shell/xdnd.h"
#include "shell/xdnd_targets.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/property_reader.h"

XClientMessageEvent gDndLastStatus{};
std::string gDndUriText;

namespace {

// Names the root as the source, which is how HandleXdndMessage recognises an own drag handled in
// place. Send replaces it with the proxy.
XEvent Message(Atom type, Window target) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = gDisplay;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(gRoot);
    return e;
}

// Through the server the drag names the proxy as its window: an answer
// sent to the root with an empty event mask would reach no client.
void Send(Window sendTo, XEvent* e) {
    if (!gDisplay || !sendTo) return;
    if (gDndProxyWindow) e->xclient.data.l[0] = static_cast<long>(gDndProxyWindow);
    XErrorTrap trap;
    XSendEvent(gDisplay, sendTo, False, 0, e);
}

bool IsIcon(Window w) { return DesktopIconItemOfWindow(w) != nullptr; }

void HideMarker() {
    if (gTaskbar) gTaskbar->DndMotionOverButtons(0, false, 0, 0);
}

}  // namespace

Window FindXdndTarget(Window w) {
    if (!w || !gDisplay) return 0;
    long proxy = 0;
    // A proxy counts just when its own XdndProxy property names itself; otherwise the id may be
    // left over from a window long gone, and w is judged directly below.
    if (ReadCardinals(w, XA_XdndProxy, XA_WINDOW, &proxy, 1) == 1 && proxy) {
        long self = 0;
        const Window p = static_cast<Window>(proxy);
        if (ReadCardinals(p, XA_XdndProxy, XA_WINDOW, &self, 1) == 1 &&
            static_cast<Window>(self) == p) {
            // A valid proxy must announce XDND itself. If it does not, the answer is 0, without
            // falling back to w.
            PropertyReply r;
            if (GetPropertyReply(p, XA_XdndAware, 0, 1, AnyPropertyType, false, &r) && r.count)
                return p;
            return 0;
        }
    }
    long version = 0;
    return ReadCardinals(w, XA_XdndAware, XA_ATOM, &version, 1) == 1 ? w : 0;
}

void SendXdndEnter(Window target, Window sendTo) {
    XEvent e = Message(XA_XdndEnter, target);
    // The top byte carries protocol version 4. Bit 0 stays clear because both types fit into the
    // message, so the receiver need not read a type list.
    e.xclient.data.l[1] = 4L << 24;
    e.xclient.data.l[2] = static_cast<long>(XA_TEXT_URI_LIST);
    e.xclient.data.l[3] = static_cast<long>(XA_GNOME_COPIED_FILES);
    if (IsIcon(target))
        HandleXdndMessage(&e.xclient);
    else
        Send(sendTo, &e);
}

void SendXdndPosition(Window target, Window sendTo, int x, int y, Atom action) {
    XEvent e = Message(XA_XdndPosition, target);
    // The masks keep a negative coordinate inside its 16 bits; unmasked, the sign bits of y would
    // overwrite x. HandleXdndPosition undoes this packing.
    e.xclient.data.l[2] = static_cast<long>(((static_cast<unsigned long>(x) & 0xFFFF) << 16) |
                                            (static_cast<unsigned long>(y) & 0xFFFF));
    e.xclient.data.l[4] = static_cast<long>(action);
    if (IsIcon(target) || IsInQuickLaunchArea(Point{x, y}) || MenuOfWindow(target))
        HandleXdndMessage(&e.xclient);
    else
        Send(sendTo, &e);
}

void SendXdndLeave(Window target, Window sendTo) {
    XEvent e = Message(XA_XdndLeave, target);
    if (IsIcon(target) || target == gRoot)
        HandleXdndMessage(&e.xclient);
    else
        Send(sendTo, &e);
    // Forgets the last status, so the answer of the target just left cannot be taken for the next
    // one's.
    ResetXdndSource();
}

void SendXdndDrop(Window target, Window sendTo) {
    XEvent e = Message(XA_XdndDrop, target);
    if (IsIcon(target) || target == gRoot) {
        const Window saved = gDndSource;
        // The message names the root as its source, and HandleXdndDrop refuses a drop whose source
        // differs from gDndSource. An enter sent through the server may have recorded the proxy
        // instead.
        gDndSource = gRoot;
        HandleXdndMessage(&e.xclient);
        gDndSource = saved;
    } else {
        Send(sendTo, &e);
    }
}

Atom GetXdndAcceptedAction(Window target) {
    const long* l = gDndLastStatus.data.l;
    // A target of 0 accepts the status of whichever window answered last. When nothing was
    // accepted the drop marker is hidden as well.
    if (gDndLastStatus.message_type && l[0] &&
        (static_cast<Window>(l[0]) == target || target == 0) && (l[1] & 1) && l[4] != None)
        return static_cast<Atom>(l[4]);
    HideMarker();
    return None;
}

void ResetXdndSource() {
    gDndLastStatus = XClientMessageEvent{};
    HideMarker();
}

// Copied whole, because the event can be a local variable of HandleXdndPosition.
void HandleXdndStatus(XClientMessageEvent* ev) { gDndLastStatus = *ev; }

void HandleXdndFinished(XClientMessageEvent* ev) {
    // Folds the outcome into the stored status, so GetXdndAcceptedAction afterwards reports what
    // the drop really did. Just bit 0 is replaced: flags of 3 and a refusal give 2.
    gDndLastStatus.data.l[1] = (gDndLastStatus.data.l[1] & ~1L) | (ev->data.l[1] & 1);
    gDndLastStatus.data.l[4] = ev->data.l[2];
    HideMarker();
}

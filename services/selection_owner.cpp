/*
 * Wraps the steps by which a program becomes the owner of an X manager selection. The window comes
 * first, because its event mask lets the time stamp request get an answer. That stamp is then used
 * to take the selection and is repeated in the MANAGER message.
 */
#include "services/selection_owner.h"

#include <X11/Xatom.h>

Window CreateSelectionWindow(Display* dpy, int screen) {
    const unsigned long white = WhitePixel(dpy, screen);
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), -1, -1, 1, 1, 0, white, white);
    XSelectInput(dpy, w, PropertyChangeMask);
    return w;
}

namespace {

struct StampMatch {
    Window window;
    Atom atom;
};

Bool IsStampEvent(Display*, XEvent* ev, XPointer arg) {
    const StampMatch* m = reinterpret_cast<const StampMatch*>(arg);
    return ev->type == PropertyNotify && ev->xproperty.window == m->window &&
           ev->xproperty.atom == m->atom;
}

}  // namespace

Time GetServerTimestamp(Display* dpy, Window window) {
    Atom prop = XInternAtom(dpy, "_TIMESTAMP_PROP", False);
    const unsigned char a = 'a';
    XChangeProperty(dpy, window, prop, prop, 8, PropModeReplace, &a, 1);
    StampMatch m{window, prop};
    XEvent ev;
    // Blocks until the matching event arrives and leaves other events queued; on a window without
    // PropertyChangeMask it would wait forever.
    XIfEvent(dpy, &ev, IsStampEvent, reinterpret_cast<XPointer>(&m));
    return ev.xproperty.time;
}

bool TakeSelection(Display* dpy, Atom selection, Window window, Time time) {
    XSetSelectionOwner(dpy, selection, window, time);
    // XSetSelectionOwner returns no verdict, and the server ignores a stale time, so the owner is
    // read back.
    return XGetSelectionOwner(dpy, selection) == window;
}

void AnnounceManager(Display* dpy, int screen, Atom selection, Window window, Time time) {
    Window root = RootWindow(dpy, screen);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(time);
    ev.xclient.data.l[1] = static_cast<long>(selection);
    ev.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(dpy, root, False, StructureNotifyMask, &ev);
}

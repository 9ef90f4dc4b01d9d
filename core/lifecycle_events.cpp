// Window life-cycle events. Until windows are managed, a client gets what
// it asks for, so no client waits: a MapRequest maps the window and a
// ConfigureRequest is passed on as asked.
#include "core/event.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/configure_request.h"

void Event::HandleMapRequest(XMapRequestEvent* ev) {
    XErrorTrap trap(gDisplay);
    XMapWindow(gDisplay, ev->window);
}

void Event::HandleMapNotify(XMapEvent* ev) { (void)ev; }
void Event::HandleUnmapNotify(XUnmapEvent* ev) { (void)ev; }
void Event::HandleDestroyNotify(XDestroyWindowEvent* ev) { (void)ev; }

// Managed windows follow the window manager's policy; any other window
// gets what it asks for.
void Event::HandleConfigureRequest(XConfigureRequestEvent* ev) { HandleClientConfigureRequest(ev); }

void Event::HandleCirculateRequest(XCirculateRequestEvent* ev) { (void)ev; }
void Event::HandlePropertyNotify(XPropertyEvent* ev) { (void)ev; }
void Event::HandleColormapNotify(XColormapEvent* ev) { (void)ev; }
void Event::HandleClientMessageEvent(XClientMessageEvent* ev) { (void)ev; }
void Event::HandleShapeNotify(XEvent* ev) { (void)ev; }

void Event::UnmanageWindow(Lumo* lumo, Window window) {
    (void)lumo;
    (void)window;
}

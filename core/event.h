// The single event object as every layer sees it: the main loop, the
// dispatcher and one handler per X event type, plus the facts they share
// (the last press position and the event bases of the X extensions). The
// wiring implements the handlers (app/event.h).
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class Lumo;

class Event {
public:
    virtual ~Event() = default;

    // Runs until a locker panel has finished its input; then returns true.
    virtual bool MainLoop() = 0;
    // Hands one X event to the handler of its type.
    virtual void DispatchEvent(XEvent* ev) = 0;

    // Pointer, keyboard and exposure events.
    virtual void HandleExpose(XExposeEvent* ev) = 0;
    virtual void HandleEnterNotify(XCrossingEvent* ev) = 0;
    virtual void HandleLeaveNotify(XCrossingEvent* ev) = 0;
    virtual void HandleMotionNotify(XMotionEvent* ev) = 0;
    virtual void HandleButtonPress(XButtonEvent* ev) = 0;
    virtual void HandleButtonRelease(XButtonEvent* ev) = 0;
    virtual void HandleKeyPress(XKeyEvent* ev) = 0;
    virtual void HandleKeyRelease(XKeyEvent* ev) = 0;
    virtual void HandleFocusIn(XFocusChangeEvent* ev) = 0;
    virtual void HandleFocusOut(XFocusChangeEvent* ev) = 0;
    // Sends one synthetic button-3 press or release to the window under
    // the pointer.
    virtual void SendButton3AtPointer(Window root, bool press) = 0;

    // Window life-cycle events.
    virtual void HandleMapRequest(XMapRequestEvent* ev) = 0;
    virtual void HandleMapNotify(XMapEvent* ev) = 0;
    virtual void HandleUnmapNotify(XUnmapEvent* ev) = 0;
    virtual void HandleDestroyNotify(XDestroyWindowEvent* ev) = 0;
    virtual void HandleConfigureRequest(XConfigureRequestEvent* ev) = 0;
    virtual void HandleCirculateRequest(XCirculateRequestEvent* ev) = 0;
    virtual void HandlePropertyNotify(XPropertyEvent* ev) = 0;
    virtual void HandleColormapNotify(XColormapEvent* ev) = 0;
    virtual void HandleClientMessageEvent(XClientMessageEvent* ev) = 0;
    virtual void HandleShapeNotify(XEvent* ev) = 0;
    // Ends the management of a window (either may be null or 0).
    virtual void UnmanageWindow(Lumo* lumo, Window window) = 0;

    // The RANDR screen change (also run for a ConfigureNotify of the root).
    virtual void HandleScreenChange(XEvent* ev) = 0;

    IntPair PressPosition() const { return {pressX, pressY}; }

    // Root position of the last button press, stored after its handler ran.
    int pressX = 0;
    int pressY = 0;
    // Event bases, set by the extension queries at start-up.
    int shapeEventBase = 0;
    int randrEventBase = 0;
    int xineramaEventBase = 0;
    int renderEventBase = 0;
    int compositeEventBase = 0;
    int damageEventBase = 0;
    int xfixesEventBase = 0;
};

extern Event& gEvent;

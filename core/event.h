// The single event object: the main loop, the dispatcher and one handler
// per X event type, plus the facts they share (the last press position and
// the event bases of the X extensions).
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class Lumo;

class Event {
public:
    // Runs until a locker panel has finished its input; then returns true.
    bool MainLoop();
    // Hands one X event to the handler of its type.
    void DispatchEvent(XEvent* ev);

    // Pointer, keyboard and exposure events.
    void HandleExpose(XExposeEvent* ev);
    void HandleEnterNotify(XCrossingEvent* ev);
    void HandleLeaveNotify(XCrossingEvent* ev);
    void HandleMotionNotify(XMotionEvent* ev);
    void HandleButtonPress(XButtonEvent* ev);
    void HandleButtonRelease(XButtonEvent* ev);
    void HandleKeyPress(XKeyEvent* ev);
    void HandleKeyRelease(XKeyEvent* ev);
    void HandleFocusIn(XFocusChangeEvent* ev);
    void HandleFocusOut(XFocusChangeEvent* ev);
    // Sends one synthetic button-3 press or release to the window under
    // the pointer.
    void SendButton3AtPointer(Window root, bool press);

    // Window life-cycle events.
    void HandleMapRequest(XMapRequestEvent* ev);
    void HandleMapNotify(XMapEvent* ev);
    void HandleUnmapNotify(XUnmapEvent* ev);
    void HandleDestroyNotify(XDestroyWindowEvent* ev);
    void HandleConfigureRequest(XConfigureRequestEvent* ev);
    void HandleCirculateRequest(XCirculateRequestEvent* ev);
    void HandlePropertyNotify(XPropertyEvent* ev);
    void HandleColormapNotify(XColormapEvent* ev);
    void HandleClientMessageEvent(XClientMessageEvent* ev);
    void HandleShapeNotify(XEvent* ev);
    // Ends the management of a window (either may be null or 0).
    void UnmanageWindow(Lumo* lumo, Window window);

    // The RANDR screen change (also run for a ConfigureNotify of the root).
    void HandleScreenChange(XEvent* ev);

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

extern Event gEvent;

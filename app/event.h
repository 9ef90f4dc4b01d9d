// The event object of the window manager: the main loop (main_loop.cpp),
// the dispatch table (event_dispatch.cpp) and the handlers of the input
// (input_events.cpp), the window life-cycle (lifecycle_events.cpp) and the
// screen change (randr.cpp).
#pragma once
#include "core/event.h"

class WmEvent final : public Event {
public:
    bool MainLoop() override;
    void DispatchEvent(XEvent* ev) override;
    void HandleExpose(XExposeEvent* ev) override;
    void HandleEnterNotify(XCrossingEvent* ev) override;
    void HandleLeaveNotify(XCrossingEvent* ev) override;
    void HandleMotionNotify(XMotionEvent* ev) override;
    void HandleButtonPress(XButtonEvent* ev) override;
    void HandleButtonRelease(XButtonEvent* ev) override;
    void HandleKeyPress(XKeyEvent* ev) override;
    void HandleKeyRelease(XKeyEvent* ev) override;
    void HandleFocusIn(XFocusChangeEvent* ev) override;
    void HandleFocusOut(XFocusChangeEvent* ev) override;
    void SendButton3AtPointer(Window root, bool press) override;
    void HandleMapRequest(XMapRequestEvent* ev) override;
    void HandleMapNotify(XMapEvent* ev) override;
    void HandleUnmapNotify(XUnmapEvent* ev) override;
    void HandleDestroyNotify(XDestroyWindowEvent* ev) override;
    void HandleConfigureRequest(XConfigureRequestEvent* ev) override;
    void HandleCirculateRequest(XCirculateRequestEvent* ev) override;
    void HandlePropertyNotify(XPropertyEvent* ev) override;
    void HandleColormapNotify(XColormapEvent* ev) override;
    void HandleClientMessageEvent(XClientMessageEvent* ev) override;
    void HandleShapeNotify(XEvent* ev) override;
    void UnmanageWindow(Lumo* lumo, Window window) override;
    void HandleScreenChange(XEvent* ev) override;
};

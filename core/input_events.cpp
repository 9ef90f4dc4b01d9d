// Pointer, keyboard and exposure events. Until the owners of the windows
// exist these handlers only keep the X server from waiting: a frozen
// pointer is released after a press.
#include "core/event.h"
#include "core/globals.h"

void Event::HandleExpose(XExposeEvent* ev) { (void)ev; }
void Event::HandleEnterNotify(XCrossingEvent* ev) { (void)ev; }
void Event::HandleLeaveNotify(XCrossingEvent* ev) { (void)ev; }
void Event::HandleMotionNotify(XMotionEvent* ev) { (void)ev; }

void Event::HandleButtonPress(XButtonEvent* ev) {
    (void)ev;
    XAllowEvents(gDisplay, ReplayPointer, CurrentTime);
}

void Event::HandleButtonRelease(XButtonEvent* ev) { (void)ev; }
void Event::HandleKeyPress(XKeyEvent* ev) { (void)ev; }
void Event::HandleKeyRelease(XKeyEvent* ev) { (void)ev; }
void Event::HandleFocusIn(XFocusChangeEvent* ev) { (void)ev; }
void Event::HandleFocusOut(XFocusChangeEvent* ev) { (void)ev; }

void Event::SendButton3AtPointer(Window root, bool press) {
    (void)root;
    (void)press;
}

#include "core/grabs.h"

#include <cstdio>
#include <cstdlib>

int gServerGrabCount = 0;
int gKeyboardGrabCount = 0;
int gPointerGrabCount = 0;

namespace {

// The window and owner-events flag of the keyboard grab held now; 0 when
// none is.
Window gKeyboardHolder = 0;
Bool gKeyboardOwnerEvents = False;

// A debugging switch: unread until the first grab of its kind.
struct DebugSwitch {
    const char* variable;
    int state;  // -1 unread, 0 off, 1 on

    void Read() {
        if (state < 0) state = getenv(variable) ? 1 : 0;
    }
    bool On() const { return state > 0; }
};

DebugSwitch gServerSwitch = {"ZORWM_DEBUG_GRAB_X", -1};
DebugSwitch gKeyboardSwitch = {"ZORWM_DEBUG_GRAB_KBD", -1};
DebugSwitch gPointerSwitch = {"ZORWM_DEBUG_GRAB_MOUSE", -1};

void CountGrab(int& counter, DebugSwitch& sw, const char* kind) {
    ++counter;
    if (sw.On()) fprintf(stderr, "dar-od: grab %s count %d\n", kind, counter);
}

// The release has been sent already; an extra release brings the counter
// back to 0.
void CountUngrab(int& counter, const DebugSwitch& sw, const char* kind) {
    --counter;
    if (sw.On()) fprintf(stderr, "dar-od: un-grab %s count %d\n", kind, counter);
    if (counter < 0) {
        if (sw.On()) fprintf(stderr, "dar-od: extra un-grab %s count %d\n", kind, counter);
        counter = 0;
    }
}

}  // namespace

namespace {
// The server grab is held now (sent and not released since): a nested
// grab adds nothing to it, and after the release that ended it a further
// release has nothing to end. Both are no-ops in the server and are not
// sent. Without a counted grab the requests always go.
bool gServerGrabHeld = false;
}  // namespace

int GrabServer(Display* dpy) {
    gServerSwitch.Read();
    int r = 1;
    if (!(gServerGrabHeld && gServerGrabCount > 0)) r = XGrabServer(dpy);
    gServerGrabHeld = true;
    CountGrab(gServerGrabCount, gServerSwitch, "x server");
    return r;
}

void UngrabServer(Display* dpy) {
    if (gServerGrabHeld || gServerGrabCount <= 0) XUngrabServer(dpy);
    gServerGrabHeld = false;
    XFlush(dpy);
    CountUngrab(gServerGrabCount, gServerSwitch, "x server");
}

int GrabKeyboard(Display* dpy, Window window, Bool ownerEvents, int pointerMode, int keyboardMode,
                 Time time) {
    gKeyboardSwitch.Read();
    int r = XGrabKeyboard(dpy, window, ownerEvents, pointerMode, keyboardMode, time);
    CountGrab(gKeyboardGrabCount, gKeyboardSwitch, "kbd");
    if (r == GrabSuccess) {
        gKeyboardHolder = window;
        gKeyboardOwnerEvents = ownerEvents;
    }
    return r;
}

void UngrabKeyboard(Display* dpy, Time time) {
    gKeyboardHolder = 0;
    XUngrabKeyboard(dpy, time);
    XFlush(dpy);
    CountUngrab(gKeyboardGrabCount, gKeyboardSwitch, "kbd");
}

int GrabPointer(Display* dpy, Window window, Bool ownerEvents, unsigned int eventMask,
                int pointerMode, int keyboardMode, Window confineTo, Cursor cursor, Time time) {
    gPointerSwitch.Read();
    int r = XGrabPointer(dpy, window, ownerEvents, eventMask, pointerMode, keyboardMode, confineTo,
                         cursor, time);
    CountGrab(gPointerGrabCount, gPointerSwitch, "mouse");
    return r;
}

void UngrabPointer(Display* dpy, Time time) {
    XUngrabPointer(dpy, time);
    XFlush(dpy);
    CountUngrab(gPointerGrabCount, gPointerSwitch, "mouse");
}

KeyboardTakeover::KeyboardTakeover(Display* dpy, Window window) : dpy_(dpy), window_(window) {
    // A grab of the root (the locker, a move) is never taken over.
    if (!dpy || !window || !gKeyboardHolder || gKeyboardHolder == DefaultRootWindow(dpy)) return;
    held_ = gKeyboardHolder;
    ownerEvents_ = gKeyboardOwnerEvents;
    if (XGrabKeyboard(dpy, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
        gKeyboardHolder = window;
    else
        held_ = 0;
}

KeyboardTakeover::~KeyboardTakeover() {
    if (!held_) return;
    // Released meanwhile, or taken by another grab (the locker's): that
    // one stays.
    if (gKeyboardHolder != window_) return;
    if (XGrabKeyboard(dpy_, held_, ownerEvents_, GrabModeAsync, GrabModeAsync, CurrentTime) ==
        GrabSuccess) {
        gKeyboardHolder = held_;
        gKeyboardOwnerEvents = ownerEvents_;
    } else {
        XUngrabKeyboard(dpy_, CurrentTime);
        gKeyboardHolder = 0;
    }
}

void ResetGrabCounters() {
    gKeyboardHolder = 0;
    gServerGrabCount = gKeyboardGrabCount = gPointerGrabCount = 0;
    gServerSwitch.state = gKeyboardSwitch.state = gPointerSwitch.state = -1;
}

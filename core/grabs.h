// Counted grabs of the X server, the keyboard and the pointer. Every grab
// and release goes through these, so the main loop can tell that a server
// grab is still held. ZORWM_DEBUG_GRAB_X, ZORWM_DEBUG_GRAB_KBD and
// ZORWM_DEBUG_GRAB_MOUSE (read at the first grab of each kind) print the
// counters on standard error.
#pragma once
#include <X11/Xlib.h>

extern int gServerGrabCount;
extern int gKeyboardGrabCount;
extern int gPointerGrabCount;

int GrabServer(Display* dpy);
void UngrabServer(Display* dpy);
int GrabKeyboard(Display* dpy, Window window, Bool ownerEvents, int pointerMode, int keyboardMode,
                 Time time);
void UngrabKeyboard(Display* dpy, Time time);
int GrabPointer(Display* dpy, Window window, Bool ownerEvents, unsigned int eventMask,
                int pointerMode, int keyboardMode, Window confineTo, Cursor cursor, Time time);
void UngrabPointer(Display* dpy, Time time);

// A modal loop's window takes the keyboard from a grab of ours on another
// window (the maximised pager's) for the scope and gives it back after. A
// grab of the root (the locker, a move) is left alone, as is a keyboard no
// grab of ours holds, and a grab taken meanwhile (the locker's) is not given
// away at the end. The counters do not change.
class KeyboardTakeover {
public:
    KeyboardTakeover(Display* dpy, Window window);
    ~KeyboardTakeover();
    KeyboardTakeover(const KeyboardTakeover&) = delete;
    KeyboardTakeover& operator=(const KeyboardTakeover&) = delete;
    // The window whose grab was taken over, 0 when none was.
    Window TakenFrom() const { return held_; }

private:
    Display* dpy_;
    Window window_;
    Window held_ = 0;
    Bool ownerEvents_ = False;
};

// Sets the counters to 0 and the debugging switches back to unread.
void ResetGrabCounters();

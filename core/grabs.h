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

// Sets the counters to 0 and the debugging switches back to unread.
void ResetGrabCounters();

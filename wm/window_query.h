// Small operations on X windows and properties shared by many parts: window
// tree searches, pid, user time and client leader, the manageable-window
// test, focus and the windows kept above all others.
#pragma once
#include <X11/Xlib.h>

#include "core/cursors.h"
#include "core/geometry.h"

Window FindWindowWithProperty(Window w, Atom property);
Window FindWindowAtPoint(const Point& p, Window w, int depth, Window e1 = 0, Window e2 = 0,
                         Window e3 = 0, Window e4 = 0);
Window GetTopLevelAncestor(Window w);
Window GetWindowUnderPointer();

void GetWindowPid(Window w, int* pid);
bool GetUserTime(Window w, Time* time);
bool IsManageableWindow(Window w, int* state);
bool IsOtherClientLeader(Window w, Window other, Window* leader);

void SetFocusWindow(Window w, int revertTo, Time time, bool announce);
// Whether a focus event was sent before the server saw the last focus
// change asked for through SetFocusWindow: what it tells is out of date.
bool FocusEventIsStale(const XFocusChangeEvent* ev);
// Appends the windows that stay above all others; the array needs room for
// the focus holder, the locker and an owner and a frame per virtual keyboard.
void CollectOnTopWindows(Window* array, int* count);
// The locker's window, which stays above all others; set by the screen
// saver's module. Null or 0: no locker.
using LockerWindowQuery = Window (*)();
extern LockerWindowQuery gLockerWindowQuery;
// Whether the window's WM_NAME or resource name is the text.
bool WindowNamed(Window w, const char* name);
// The first top-level window of that name that is not a frame of ours; the
// managed ones are found by their titles instead.
Window FindUnmanagedToplevelByName(const char* name);
// Followers of the unmanaged on-screen keyboard: a top-level that maps as
// override-redirect (true when it is the keyboard), and one that goes away.
bool NoteOverrideRedirectMapped(Window w);
void NoteTopLevelGone(Window w);
// Puts array[1..] each directly below the one before it (top first). A
// chain that the last restack already set, with no request of dar-od's
// since, is not sent again.
void RestackWindows(Display* dpy, Window* array, int count);
// True when the last restack set this chain (or a run of it) and dar-od has
// sent no request since: the windows stand in this order already.
bool RestackHolds(Display* dpy, const Window* array, int count);

bool IsEitherKeyDown(KeySym k1, KeySym k2);

// Field n (0-based) of the text cut at the separator; only fields followed
// by a separator count. A new text (free with free()), or null.
char* GetNthField(const char* text, int n, const char* separator);

// Small operations on X windows and properties shared by many parts: window
// tree searches, pid, user time and client leader, the manageable-window
// test, drop targets, cursors, focus and the windows kept above all others.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"
#include "core/pending_start.h"  // SetEnvVar, UnsetEnvVar, SetDisplayEnv

class Icon;

// Cursors: 0 left_ptr, 1 sb_h_double_arrow, 2 sb_v_double_arrow, 3 to 6 the
// corners top-left, top-right, bottom-left, bottom-right, 7 watch, 8 fleur,
// 9 watch (busy), 10 circle (dragging).
constexpr int kCursorCount = 11;
extern Cursor gCursors[kCursorCount];
// Creates the cursor table (start-up).
void CreateCursors();

Window FindWindowWithProperty(Window w, Atom property);
Window FindWindowAtPoint(const Point& p, Window w, int depth, Window e1 = 0, Window e2 = 0,
                         Window e3 = 0, Window e4 = 0);
Window GetTopLevelAncestor(Window w);
Window GetWindowUnderPointer();
bool IsDesktopIconWindow(Window w);

void GetWindowPid(Window w, int* pid);
bool GetUserTime(Window w, Time* time);
bool IsManageableWindow(Window w, int* state);
bool IsOtherClientLeader(Window w, Window other, Window* leader);

bool FindDropTarget(const Point& p, Window* out, bool withIcons, Icon* excluded, Window e1 = 0,
                    Window e2 = 0, Window e3 = 0, Window e4 = 0);

void SetRootCursor(int index);
void SetFocusWindow(Window w, int revertTo, Time time, bool announce);
// Appends the windows that stay above all others; the array needs room for
// the focus holder, the locker and an owner and a frame per virtual keyboard.
void CollectOnTopWindows(Window* array, int* count);
void RestackWindows(Display* dpy, Window* array, int count);

bool IsEitherKeyDown(KeySym k1, KeySym k2);

// Field n (0-based) of the text cut at the separator; only fields followed
// by a separator count. A new text (free with free()), or null.
char* GetNthField(const char* text, int n, const char* separator);

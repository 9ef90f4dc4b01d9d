// The pointer cursors of the window manager and the cursor of the root.
#pragma once
#include <X11/Xlib.h>

// Cursors: 0 left_ptr, 1 sb_h_double_arrow, 2 sb_v_double_arrow, 3 to 6 the
// corners top-left, top-right, bottom-left, bottom-right, 7 watch, 8 fleur,
// 9 watch (busy), 10 circle (dragging).
constexpr int kCursorCount = 11;
extern Cursor gCursors[kCursorCount];
// Size of the pointer cursors in pixels (the font cursors are 16).
extern int gCursorSize;
// Creates the cursor table (start-up).
void CreateCursors();

// Shows cursor index on the root window and on the client that the query
// names (the focused one); flushes.
void SetRootCursor(int index);
// The client that shows the root's cursor too; set by the focus code.
// Null or 0: the root only.
using CursorClientQuery = Window (*)();
extern CursorClientQuery gCursorClientQuery;

// The pointer cursors of the window manager and the cursor of the root.
#pragma once
#include <X11/Xlib.h>

// The cursor table's entries: the arrow (left_ptr), the side arrows
// (sb_h_double_arrow, sb_v_double_arrow), the four corners, watch, fleur,
// watch again while busy, and the circle of a drag that cannot drop here.
enum CursorIndex : int {
    kArrowCursor = 0,
    kHorizontalCursor = 1,
    kVerticalCursor = 2,
    kTopLeftCursor = 3,
    kTopRightCursor = 4,
    kBottomLeftCursor = 5,
    kBottomRightCursor = 6,
    kWatchCursor = 7,
    kMoveCursor = 8,
    kBusyCursor = 9,
    kNoDropCursor = 10,
};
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

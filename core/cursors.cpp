/*
 * Owns the cursor table that the theme loader also fills, and shows its entries on the root
 * window. CreateCursors fills only empty entries, so cursors already loaded are kept.
 */
#include "core/cursors.h"

#include <X11/cursorfont.h>

#include "core/globals.h"
#include "core/x_error_trap.h"

Cursor gCursors[kCursorCount] = {};
int gCursorSize = 16;

void CreateCursors() {
    if (!gDisplay) return;
    // Listed in the order of CursorIndex, because the position here is the index in gCursors.
    static const unsigned kShapes[kCursorCount] = {XC_left_ptr,
                                                   XC_sb_h_double_arrow,
                                                   XC_sb_v_double_arrow,
                                                   XC_top_left_corner,
                                                   XC_top_right_corner,
                                                   XC_bottom_left_corner,
                                                   XC_bottom_right_corner,
                                                   XC_watch,
                                                   XC_fleur,
                                                   XC_watch,
                                                   XC_circle};
    for (int i = 0; i < kCursorCount; ++i)
        if (!gCursors[i]) gCursors[i] = XCreateFontCursor(gDisplay, kShapes[i]);
}

CursorClientQuery gCursorClientQuery = nullptr;

void SetRootCursor(int index) {
    // An index outside the table is ignored.
    if (!gDisplay || index < 0 || index >= kCursorCount) return;
    XDefineCursor(gDisplay, gRoot, gCursors[index]);
    if (Window client = gCursorClientQuery ? gCursorClientQuery() : 0) {
        // The client belongs to another program and may vanish at any moment, so an X error from
        // this request must be caught.
        XErrorTrap trap;
        XDefineCursor(gDisplay, client, gCursors[index]);
    }
    XFlush(gDisplay);
}

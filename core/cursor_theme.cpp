/*
 * Reloads the shared cursor table from an Xcursor theme. LoadCursors empties the table through
 * FreeCursors, settles the theme name, sets it for the display, and then loads every shape before
 * giving the root window its arrow.
 */
#include "core/cursor_theme.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

#include <cstdlib>
#include <cstring>

#include "core/cursors.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "zorcore/icon_theme.h"

namespace {

char* gCursorThemeName = nullptr;

// The order must match CursorIndex, since the loading loop uses one index for both tables.
const unsigned kShapes[kCursorCount] = {XC_left_ptr,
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

}  // namespace

void FreeCursors() {
    for (Cursor& c : gCursors) {
        // Without a display the handles are only forgotten.
        if (c && gDisplay) XFreeCursor(gDisplay, c);
        c = 0;
    }
    std::free(gCursorThemeName);
    gCursorThemeName = nullptr;
}

void LoadCursors(const char* theme) {
    if (!gDisplay) return;
    // This frees the stored name, so theme must not be the pointer that CurrentCursorThemeName
    // returned.
    FreeCursors();
    if (!theme || !*theme) {
        const char* current = ZorIconTheme::getCurrentCursorThemeName();
        theme = current && *current ? current : "default";
    }
    gCursorThemeName = strdup(theme);
    const char* now = XcursorGetTheme(gDisplay);
    // The theme is set only when it differs from the display's present one; a refusal is logged
    // and loading continues.
    if ((!now || std::strcmp(now, gCursorThemeName) != 0) &&
        !XcursorSetTheme(gDisplay, gCursorThemeName))
        LogMessage("Cursor theme '%s' isn't accepted by X Server, use default one",
                   gCursorThemeName);
    XErrorTrap trap;
    bool complete = true;
    for (int i = 0; i < kCursorCount; ++i) {
        gCursors[i] = XcursorShapeLoadCursor(gDisplay, kShapes[i]);
        if (!gCursors[i]) gCursors[i] = XCreateFontCursor(gDisplay, kShapes[i]);
        if (!gCursors[i]) complete = false;
    }
    // The size changes only when no entry stayed empty.
    if (complete) gCursorSize = XcursorGetDefaultSize(gDisplay);
    XDefineCursor(gDisplay, gRoot, gCursors[kArrowCursor]);
}

const char* CurrentCursorThemeName() { return gCursorThemeName; }

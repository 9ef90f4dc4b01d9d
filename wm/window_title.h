// The title of a window from its EWMH and ICCCM name properties.
#pragma once
#include <X11/Xlib.h>

// A new text (free with free()), never null: the first non-empty source of
// _NET_WM_NAME, WM_NAME, _NET_WM_ICON_NAME, WM_ICON_NAME (with iconName the
// icon names first). kindMatched, when given, tells whether the text came
// from a source of the kind asked for.
char* GetWindowTitle(Window w, bool iconName, bool* kindMatched);

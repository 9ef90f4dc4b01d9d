// What the desktop settings read from the font and cursor modules: the Xft
// rendering values (gXftSettings), the default font slot's name, and the
// cursor theme name, which stands in (always unset) until the cursor module
// offers one.
#pragma once

// Each gives false while the value is not set.
bool PendingXftAntialias(int* value);
bool PendingXftHinting(int* value);
bool PendingXftRgba(int* value);       // sub-pixel order 1 to 4 (5 none)
bool PendingXftHintStyle(int* value);  // 0 none, 1 slight, 2 medium, 3 full
// The name of the default font (font slot 0).
const char* PendingDefaultFontName();
// The cursor theme in use, null when none is set.
const char* PendingCursorThemeName();

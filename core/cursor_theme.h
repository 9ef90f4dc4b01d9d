// The pointer cursors from a cursor theme.
#pragma once

// Applies the cursor theme (null: the desktop's current one, else
// "default") and loads the cursor table again from it; a shape the theme
// lacks comes from the cursor font. Cursor 0 goes on the root window.
void LoadCursors(const char* theme);
// Frees the cursor table and forgets the theme's name.
void FreeCursors();
// The cursor theme last applied, null before the first.
const char* CurrentCursorThemeName();

// Least forms of window operations that stacking, focus and client messages
// call before their owners offer them; the owners take them over.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class Lumo;

// Client-started interactive move and resize; byPointer false for the
// keyboard variants. side: 1 top, 2 bottom, 4 left, 8 right.
void MoveLumoInteractively(Lumo* lumo, int x, int y, bool byPointer);
void ResizeLumoInteractively(Lumo* lumo, int x, int y, int side, bool byPointer);
// Draws the frame in its focused or unfocused look.
void SetLumoFrameFocusLook(Lumo* lumo, bool active);
// Moves the window to a page of the grid (-1: every page).
bool MoveLumoToPage(Lumo* lumo, int64_t page);

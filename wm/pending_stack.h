// Least forms of the interactive move and resize that clients ask for and of
// the frame's focused look, until the frame is moved and drawn by the
// pointer; pending_stack.cpp also holds the least forms of the pointer
// handling on frames and of the page moves (declared in wm/lumo.h).
#pragma once

class Lumo;

// Client-started interactive move and resize; byPointer false for the
// keyboard variants. side: 1 top, 2 bottom, 4 left, 8 right.
void MoveLumoInteractively(Lumo* lumo, int x, int y, bool byPointer);
void ResizeLumoInteractively(Lumo* lumo, int x, int y, int side, bool byPointer);
// Draws the frame in its focused or unfocused look.
void SetLumoFrameFocusLook(Lumo* lumo, bool active);

// Least form of the frame's focused look, until the frame is drawn;
// pending_stack.cpp also holds the least forms of the pointer handling on
// frames and of the page moves (declared in wm/lumo.h).
#pragma once

class Lumo;

// Draws the frame in its focused or unfocused look.
void SetLumoFrameFocusLook(Lumo* lumo, bool active);

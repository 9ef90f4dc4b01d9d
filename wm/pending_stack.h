// Least forms of the interactive move and resize that clients and the
// frame's pointer handling ask for, until the frame is moved and resized by
// the pointer.
#pragma once

class Lumo;

// Client-started interactive move and resize; byPointer false for the
// keyboard variants. side: 1 top, 2 bottom, 4 left, 8 right.
void MoveLumoInteractively(Lumo* lumo, int x, int y, bool byPointer);
void ResizeLumoInteractively(Lumo* lumo, int x, int y, int side, bool byPointer);

// Frames sent to another page are moved from the main loop, a slice at a
// time: a burst of page moves (a pager or a script sending many windows
// away at once) announces every new page at once and leaves the server
// free to answer the other clients between the slices.
#pragma once

class Lumo;

// Forgets a window's move still waiting (the window is being released).
void DropPageMove(const Lumo* l);

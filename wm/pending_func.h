// Least forms of window operations the FIFO interpreter calls before the
// window code offers them; their owner takes them over.
#pragma once

class Lumo;

// Moves the window (and its transients) to a page of the grid.
void LumoMoveToPage(Lumo* lumo, int page);

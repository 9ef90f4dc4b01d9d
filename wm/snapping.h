// Snapping of a moving window to the edges of other windows, the taskbar and
// the work area, and the resistance of the work area's edges.
#pragma once
#include "core/rect.h"

class Lumo;

struct SnapDistances {
    int windows = 0;     // attraction to other windows' edges, 0 off
    int edges = 0;       // attraction to the work area's edges, 0 off
    int resistance = 0;  // how far past the work area a window stays put, 0 off
};

// Attracts r (screen coordinates) to the obstacles' edges (in their order),
// then to the work area's edges, then applies the edges' resistance.
void SnapRect(Rect* r, const Rect* obstacles, int count, const Rect& workArea,
              const SnapDistances& d);

// The same with the visible windows other than moving (and the taskbar) as
// obstacles and the configured distances.
void SnapToEdges(const Lumo* moving, Rect* r);

// Pure geometry of cascading and tiling many windows.
#pragma once
#include <cstdint>

#include "core/geometry.h"
#include "core/rect.h"

// The cascade walks diagonals from the work area's top-left corner in
// steps of step pixels; a new diagonal starts one step further right once
// a position would pass the area's middle, and from the corner again once
// the start would.
struct CascadeCursor {
    Point pos;
    int32_t diagonal = 0;
};
void StartCascade(CascadeCursor* c, const Rect& workArea);
void NextCascadePosition(CascadeCursor* c, int32_t step, const Rect& workArea);

// Rows and columns of the grid for n windows: the square root rounded
// down, then columns added (rows once the columns pass twice the rows)
// until every window has a cell.
void MatrixGridSize(int n, int* rows, int* cols);

// What a quick stroke with the rubber band on the free desktop does: a
// wide flat stroke pages left or right, a tall narrow one up or down, a
// large square one toggles the full-screen pager.
#pragma once
#include <cstdint>

#include "core/geometry.h"

// The function number the stroke runs (the paging or full-screen pager
// functions), 0 for none. band is the rectangle spanned from the press
// point s; minWidth and maxHeight are the gesture settings.
uint32_t PagingGestureFunction(const Rect& band, const Point& s, uint32_t minWidth,
                               uint32_t maxHeight);

// The rubber band kept off the taskbar at position (0 bottom, 1 top,
// 2 left, 3 right) when it overlaps the work area.
Rect ClipBandToTaskbar(const Rect& band, int position, const Rect& taskbar, const Rect& workArea);

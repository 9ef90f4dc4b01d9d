// Least forms of the page-switch calls that the pager and the shell
// functions make before the page switcher offers them; their owner takes
// them over.
#pragma once
#include "core/geometry.h"

// Switches from the old origin to the origin already stored in gPaging,
// moving the windows (hideTaskbar: an auto-hide taskbar slides away).
void PagingSwitchTo(const Point& oldOrigin, bool hideTaskbar);
// Pages by one screen, 0 left, 1 right, 2 up, 3 down, with wrap-around.
void PagingPageByDirection(int direction);
// Clamps the origin and maps or unmaps the paging belts.
void PagingUpdateBelts();

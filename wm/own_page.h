// The page that holds a window.
#pragma once
#include <cstdint>

// The origin of the page of size pageSize that holds the coordinate, by
// floor division: -1 lies on the page at -pageSize, -pageSize on that same
// page too. A page size below 1 gives 0.
int32_t PageOriginOf(int32_t coordinate, int32_t pageSize);

class Lumo;
// A window made sticky while it lies on another page than the visible one
// comes to the same place on the visible page; otherwise it would keep its
// place off the screen on every page.
void BringOntoVisiblePage(Lumo* l);

#include "shell/pending_page_switch.h"

#include "shell/paging.h"

// One page: nothing switches, the origin stays where it was.
void PagingSwitchTo(const Point& oldOrigin, bool) {
    if (gPaging) gPaging->origin = oldOrigin;
}
void PagingPageByDirection(int) {}
void PagingUpdateBelts() {}

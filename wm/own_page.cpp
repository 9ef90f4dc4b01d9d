// Switching the view to the page of a window.
#include "wm/own_page.h"

#include "config/variables.h"
#include "core/geometry.h"
#include "core/screens.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "wm/lumo.h"

int32_t PageOriginOf(int32_t coordinate, int32_t pageSize) {
    if (pageSize < 1) return 0;
    int32_t q = coordinate / pageSize;
    if (coordinate % pageSize != 0 && coordinate < 0) --q;
    return q * pageSize;
}

void Lumo::GoToOwnPage() {
    if (this == gRootLumo || !gPaging || !UsePager || !gPager || HasFlag(WF_STICKY)) return;
    const Point p = ReferencePoint(frameRect);
    const Point origin{PageOriginOf(p.x, static_cast<int32_t>(gScreenRect.width)),
                       PageOriginOf(p.y, static_cast<int32_t>(gScreenRect.height))};
    gPaging->MoveTo(origin, false);
}

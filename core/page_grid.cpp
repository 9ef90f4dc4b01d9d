/*
 * Rounds a desktop point toward zero to a page corner: with pages 1000 wide, x 2500 gives 2000 and
 * -300 gives 0.
 */
#include "core/page_grid.h"

#include "core/screens.h"

PageGrid* (*gPageGridSource)() = nullptr;

void SnapToPage(Point* out, const Point& p, int pageWidth, int pageHeight) {
    if (!out) return;
    if (pageWidth < 1) pageWidth = static_cast<int>(gScreenRect.width);
    if (pageHeight < 1) pageHeight = static_cast<int>(gScreenRect.height);
    out->x = pageWidth > 0 ? p.x / pageWidth * pageWidth : 0;
    out->y = pageHeight > 0 ? p.y / pageHeight * pageHeight : 0;
}

// The pager's arithmetic: the size of the page area for a requested size
// and grid, the maximised page area, where the free pager stands, and the
// scaling between desktop coordinates and page-area coordinates. Pure
// functions of their arguments; the Pager members call them with the
// screen, the grid and the settings.
#pragma once
#include <cstdint>

#include "core/geometry.h"
#include "core/rect.h"

// The page-area size for a requested width and height (0: not given) on a
// grid of columns x rows, with the desktop size dw x dh. A grid below 1 in
// either direction gives (0, 0); otherwise every cell is at least 1 x 1
// pixel, so that nothing divides by a zero cell. embedded raises the width
// to the height when it is smaller.
IntPair CalcPageAreaSize(int width, int height, int columns, int rows, int dw, int dh,
                         bool embedded);

// The maximised page area on a root of sw x sh (its size less the frame's
// borders and title strip, in the grid's proportions).
Rect CalcMaximizedPageArea(int sw, int sh, int columns, int rows, int dw, int dh, bool embedded);

// Whether a page-area width and height are those of the maximised pager.
bool IsMaximizedSize(uint32_t width, uint32_t height, const Rect& maximized);

// The frame position of the free pager for its page-area geometry and the
// work area (taskbarPosition -1: no taskbar).
Point CalcFreePagerPosition(const GeometrySpec& g, const Rect& workArea, int taskbarPosition,
                            int sw, int sh);

// One page cell and the grid offset, for the conversions.
struct PagerScale {
    int32_t pageWidth = 1;
    int32_t pageHeight = 1;
    int32_t topLeftColumn = 0;
    int32_t topLeftRow = 0;
    int32_t screenWidth = 1;
    int32_t screenHeight = 1;
};

Point DesktopToPagerPoint(const PagerScale& s, const Point& p);
// The rectangle less its border, at least 1 x 1.
Rect DesktopToPagerRect(const PagerScale& s, const Rect& r);
Point PagerToDesktopPoint(const PagerScale& s, const Point& p);

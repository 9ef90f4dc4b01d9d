// The page grid. Until page switching is built, the grid is one page whose
// origin is (0, 0).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "core/geometry.h"
#include "core/rect.h"

class Paging {
public:
    Paging(IntPair topLeftPage, IntPair gridSize);
    ~Paging() = default;

    Point origin;         // visible page, virtual-desktop coordinates
    IntPair topLeftPage;  // grid position of the page shown at the top left
    int32_t columns = 1;
    int32_t rows = 1;

    void DestroyBelts();
    void RaiseBelts();
    bool IsBeltWindow(Window w) const;
    Point BeltEntered(const Point& pointer);
    void MoveTo(const Point& newOrigin, bool flag);
    void GotoPage(int page);
    int PageNumber(int column, int row) const;
    int PageNumberAt(const Point* p) const;
    Point PageOrigin(int page) const;
};

extern Paging* gPaging;

// The origin of the page that holds the point; a page size below 1 stands
// for the screen's width or height.
void SnapToPage(Point* out, const Point& p, int pageWidth, int pageHeight);

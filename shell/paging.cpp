#include "shell/paging.h"

#include "core/screens.h"

Paging* gPaging = nullptr;

// One page: the grid asked for is kept by the real page switcher; until it
// exists every window lives on page 0.
Paging::Paging(IntPair topLeft, IntPair gridSize) : topLeftPage{0, 0} {
    (void)topLeft;
    (void)gridSize;
}

void Paging::DestroyBelts() {}
void Paging::RaiseBelts() {}
bool Paging::IsBeltWindow(Window) const { return false; }
Point Paging::BeltEntered(const Point&) { return Point{}; }
void Paging::MoveTo(const Point&, bool) {}
void Paging::GotoPage(int) {}

int Paging::PageNumber(int column, int row) const {
    if (columns <= 1 && rows <= 1) return 0;
    if (column < 0) column = 0;
    if (column >= columns) column = columns - 1;
    if (row < 0) row = 0;
    if (row >= rows) row = rows - 1;
    return column + columns * row;
}

int Paging::PageNumberAt(const Point* p) const {
    Point q = p ? *p : origin;
    int w = static_cast<int>(gScreenRect.width);
    int h = static_cast<int>(gScreenRect.height);
    if (w < 1 || h < 1) return 0;
    return PageNumber(q.x / w - topLeftPage.first, q.y / h - topLeftPage.second);
}

Point Paging::PageOrigin(int page) const {
    if (columns <= 1 && rows <= 1) return Point{};
    int w = static_cast<int>(gScreenRect.width);
    int h = static_cast<int>(gScreenRect.height);
    if (page < columns) return Point{(page > 0 ? page : 0) * w, 0};
    if (page <= columns * rows) return Point{(page % columns) * w, (page / columns) * h};
    return Point{(columns - 1) * w, (rows - 1) * h};
}

void SnapToPage(Point* out, const Point& p, int pageWidth, int pageHeight) {
    if (!out) return;
    if (pageWidth < 1) pageWidth = static_cast<int>(gScreenRect.width);
    if (pageHeight < 1) pageHeight = static_cast<int>(gScreenRect.height);
    out->x = pageWidth > 0 ? p.x / pageWidth * pageWidth : 0;
    out->y = pageHeight > 0 ? p.y / pageHeight * pageHeight : 0;
}

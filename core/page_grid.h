// The page grid as the window code sees it: the desktop coordinates of the
// page the screen shows and the grid's size. The paging object owns and
// updates the record and carries out the page requests; code below it
// reads the record and asks through these calls without knowing it.
#pragma once
#include <cstdint>

#include "core/geometry.h"
#include "core/rect.h"

class PageGrid {
public:
    virtual ~PageGrid() = default;

    Point origin;         // desktop coordinates of the screen's top-left corner
    IntPair topLeftPage;  // column and row of the top-left page, each 0 or below
    int32_t columns = 1;
    int32_t rows = 1;

    // A grid of one page: every operation returns at once.
    bool IsOff() const { return columns < 2 && rows < 2; }
    int PageCount() const { return IsOff() ? 1 : columns * rows; }

    virtual int PageNumber(int column, int row) const = 0;
    // The page of a desktop point; null: the page nearest to the origin.
    virtual int PageNumberAt(const Point* p) const = 0;
    // The origin of a page relative to the top-left page.
    virtual Point PageOrigin(int page) const = 0;
    // The desktop origin of the first page.
    virtual Point FirstOrigin() const = 0;

    virtual void MoveTo(const Point& target, bool hideTaskbar) = 0;
    virtual void GotoPage(int page) = 0;
    // The pointer met a paging belt during a drag: the pointer's total shift.
    virtual Point BeltEntered(const Point& pointer) = 0;
    virtual void RaiseBelts() = 0;

protected:
    PageGrid() = default;
    PageGrid(const PageGrid&) = delete;
    PageGrid& operator=(const PageGrid&) = delete;
};

// The grid the paging code keeps (null while there is none); the paging
// code installs the source.
extern PageGrid* (*gPageGridSource)();
inline PageGrid* CurrentPageGrid() { return gPageGridSource ? gPageGridSource() : nullptr; }

// The desktop origin of the page shown, (0, 0) without a grid.
inline Point ShownPageOrigin() {
    const PageGrid* g = CurrentPageGrid();
    return g ? g->origin : Point{};
}

// The origin of the page that holds the point; a page size below 1 stands
// for the screen's width or height.
void SnapToPage(Point* out, const Point& p, int pageWidth, int pageHeight);

// The page grid: the desktop is a grid of screen-sized pages of which the
// screen shows one. Frames are held in desktop coordinates (page (0, 0) at
// (0, 0)) and shown at their desktop position less the origin. The object
// switches pages (moving every frame), keeps the eight paging belts along
// the screen edges and corners, and shows the new page's number through an
// outside on-screen display command.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/page_grid.h"
#include "core/rect.h"

class Lumo;

class Paging : public PageGrid {
public:
    // Belt indexes.
    enum {
        kBottom,
        kTop,
        kLeft,
        kRight,
        kBottomLeft,
        kBottomRight,
        kTopLeft,
        kTopRight,
        kBeltCount
    };
    // Directions of PageByDirection.
    enum { kLeftward, kRightward, kUpward, kDownward };

    // A size below 1 in either direction, or a top-left page that leaves out
    // page (0, 0), is logged and corrected; the belts are made when
    // PagingBeltSize is above 0 and the grid has more than one page.
    Paging(IntPair topLeftPage, IntPair gridSize);
    ~Paging() override;
    Paging(const Paging&) = delete;
    Paging& operator=(const Paging&) = delete;

    Window belt[kBeltCount] = {};
    bool beltActive[kBeltCount] = {};
    // origin, topLeftPage, columns and rows: the page-grid record.

    // Belts (shell/page_belts.cpp).
    void DestroyBelts();
    void CreateBelts();
    void SetBeltCursors(bool redefine);
    Rect GetBeltRect(int index) const;
    int BeltIndexAt(const Point& p) const;
    bool IsBeltWindow(Window w) const;
    // Clamps the origin into the grid and maps the belts that lead somewhere.
    void UpdateBelts();
    void RaiseBelts() override;
    // Pages by PagingMovement percent towards the belt and warps the
    // pointer back inside; the amount paged.
    Point PageByBelt(Window w, bool hideTaskbar);
    // The resistance wait on a belt during a drag, then the page and the
    // pointer push; the pointer's total shift (zero when nothing paged).
    Point BeltEntered(const Point& pointer) override;
    // The pointer came onto a belt: after the resistance, when the pointer
    // is still on that belt, the page and the pointer push follow (from
    // gTimer; the main loop goes on meanwhile).
    void BeltCrossed(const Point& pointer);

    // Page arithmetic.
    int PageNumber(int column, int row) const override;
    // The page of a desktop point; null: the page nearest to the origin.
    int PageNumberAt(const Point* p) const override;
    // The origin of a page relative to the top-left page.
    Point PageOrigin(int page) const override;
    // The desktop origins of the first and the last page.
    Point FirstOrigin() const override;
    Point LastOrigin() const;
    // Where one step in a direction leads from the current origin, wrapping
    // in reading order; wrapped tells whether the step left the grid.
    Point DirectionTarget(int direction, bool* wrapped) const;

    // Switching.
    void SwitchTo(const Point& oldOrigin, bool hideTaskbar);
    void MoveTo(const Point& target, bool hideTaskbar) override;
    void GotoPage(int page) override;
    void PageByDirection(int direction);
    // The on-screen display of a page number (shell/page_osd.cpp).
    void ShowPageOsd(int page);

    // Shows a page at once, without animation, sound or display, when the
    // frames are shown relative to another origin (a rebuilt grid).
    void ShowAtOnce(const Point& shownOrigin, int page);

    // Puts a page switch still stepping at its end: the frames at their
    // places on the new page, then what follows a switch.
    void FinishSwitch();
    bool SwitchRuns() const { return switching.running; }

private:
    // A switch stepping from gTimer, 10 ms a step, then the three passes of
    // its last step, each once the server has taken the one before. The
    // origin is the new page's from the start, so that every reader sees
    // where the switch leads; only the frames on the screen go through the
    // steps.
    struct Switch {
        bool running = false;
        Point from, to;
        int steps = 0;
        int step = 0;
        int pass = -1;  // the list of the last step moving; -1 while stepping
        std::vector<Lumo*> lists[3];
        uint32_t generation = 0;
        int oldPage = 0, newPage = 0;
        bool hideTaskbar = false;
    };
    Switch switching;
    int armedBelt = -1;
    void BeltResisted();
    // The push of PagingShiftCursor after a belt's page; its shift.
    Point PushPointer(int belt);
    void SwitchStep();
    // Sticky windows keep their place on the screen: their desktop place
    // follows the origin.
    void StickyFollow(const Point& from, const Point& to);
    // The frames shown as if the screen stood at `at` on the way to `to`.
    void ShowFramesAt(const Point& at, const Point& to);
    void SortLastStep(const Point& from, const Point& to, int steps, std::vector<Lumo*> lists[3]);
    void NextPassAfterServer();
    // Moves the frames of the next list of the last step; the switch's end
    // after the last.
    void RunPass();
    void MoveFrames(const Point& oldOrigin, const Point& target);
    void AfterSwitch(int oldPage, int newPage, bool hideTaskbar);
};

extern Paging* gPaging;

// Builds the grid anew (after a change of PagingSize or TopLeftPage): the
// old belts go, the new grid's EWMH properties are written, and the view
// returns to the page it showed (the last page when that one is gone),
// without animation.
void RebuildPaging(IntPair topLeftPage, IntPair gridSize);

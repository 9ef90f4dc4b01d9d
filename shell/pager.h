// The pager: the page grid in miniature, with the page numbers, the frame
// of the page on the screen (the visible area) and a miniature of every
// managed window. It stands free on the screen, embedded in the taskbar, or
// maximised over the whole screen.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "core/geometry.h"
#include "core/rect.h"
#include "shell/miniature.h"
#include "shell/pager_geometry.h"
#include "wm/panels.h"

class Lumo;
class MzImage;
class FrameButton3;

class Pager : public PagerPanel {
public:
    // A pager without windows (the settings writer's tests).
    Pager() = default;
    explicit Pager(const GeometrySpec& geometry);
    ~Pager() override;
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    Window titleWindow = 0;
    GeometrySpec geometry{};  // of the page area
    int32_t pageWidth = 1;
    int32_t pageHeight = 1;
    MzImage* background = nullptr;
    MzImage* currentPageImage = nullptr;
    Pixmap titlePixmap = 0;
    Pixmap gradientPixmap = 0;
    GC gc = nullptr;
    FrameButton3* closeButton = nullptr;
    int visibility = VisibilityUnobscured;
    bool mapped = false;

    void Destroy();
    void Map();
    void Unmap();
    void Raise();
    void Lower();
    void Move();
    bool IsPagerWindow(Window w) const;

    void OnExpose(Window w);
    void OnButtonPress(Window w, Window child, const Point& root, const Point& point, Time time);
    void ShowMenu(Window w, const Point& root);

    void RealToPagerPoint(Point* out, const Point& p) const;
    void RealToPagerRect(Rect* out, const Rect& r) const;
    void PagerToRealPoint(Point* out, const Point& p) const;
    Rect GetPageRect(int page) const;
    int PageFromPoint(Window w, const Point& p) const;

    void DrawGrid();
    void DrawPageNumber();
    void UpdateVisibleArea();
    void DrawFrame();
    void UpdateGradient();

    // Backgrounds (pager_background.cpp).
    void ChooseBackground();
    void SetBackgroundImage(MzImage* image, bool perPage);
    void CreateBackground();

    void ShowCloseButton(Lumo* lumo);
    void HideCloseButton();
    void RebuildMiniatures(Window* saved, int count, bool update);

private:
    // The page-cell scale the conversions between desktop and pager use.
    PagerScale Scale() const;
    void CalcPosition();
    void CreateTitle();
    void MoveLoop(const Point& start);
    void ScrollLoop(const Point& start);
    bool IsFree() const;
};

extern Pager* gPager;

// Destroys the old pager (keeping its miniature windows) and builds a new one
// from PagerGeometry while UsePager is on; the new pager, or null. With
// update, every miniature is moved and sized to its window again.
Pager* CreatePager(bool update);

// The page-area size for a requested size and grid (the desktop size and
// EmbeddedPager from the settings).
IntPair CalcPageSize(IntPair requested, IntPair grid);
// The maximised page area on the root window.
Rect CalcMaximizedPagerRect();
bool IsMaximizedGeometry(const GeometrySpec& g);

// The managed windows whose reference point lies in a desktop rectangle;
// color, when given, gets the number colour for the page (black with
// windows, dark gray without).
int CountPageWindows(const Rect& r, unsigned long* color);

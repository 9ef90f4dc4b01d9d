// The pager with the window miniatures. Until the pager is built,
// CreatePager makes none; the class holds what the window code reads.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include "core/geometry.h"
#include "core/rect.h"

class Lumo;

class Pager {
public:
    Pager() = default;
    explicit Pager(const GeometrySpec& geometry);
    ~Pager() = default;

    Window window = 0;
    Window container = 0;
    Window background = 0;
    Rect rect;  // screen coordinates
    bool maximized = false;
    int visibility = VisibilityUnobscured;

    void Map();
    void Move();
    void Raise();
    bool IsMaximized() const { return maximized; }
    bool IsPagerWindow(Window w) const;
    void RealToPagerPoint(Point* out, const Point& p) const;
    void RealToPagerRect(Rect* out, const Rect& r) const;
    void HideCloseButton();
    void Destroy();
};

extern Pager* gPager;
void CreatePager(bool flag);

class Miniature {
public:
    Miniature(Lumo* lumo, const Rect& frameRect);
    ~Miniature() = default;

    Window window = 0;
    Picture picture = 0;
    bool active = false;
    bool mapped = false;
    Lumo* lumo = nullptr;

    void Map() { mapped = true; }
    void Unmap() { mapped = false; }
    void Move(const Point& p);
    void MoveResize(const Rect& r);
    void Raise();
    void UpdateThumbnail();
    void HideCloseButton();
};

void RestackMiniatures(Miniature** array, int count);

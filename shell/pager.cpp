#include "shell/pager.h"

#include "config/variables.h"
#include "core/screens.h"

Pager* gPager = nullptr;

void CreatePager(bool) {
    delete gPager;
    gPager = new Pager(PagerGeometry);
}

// The pager's windows come with the pager itself; until then it only holds
// its configured place, on the screen: a negative offset counts from the
// right or bottom edge, as in an X geometry.
Pager::Pager(const GeometrySpec& g) {
    int32_t x = g.x, y = g.y;
    if (g.xGravity == -2)
        x = static_cast<int32_t>(gScreenRect.width) + g.x - static_cast<int32_t>(g.width);
    if (g.yGravity == -2)
        y = static_cast<int32_t>(gScreenRect.height) + g.y - static_cast<int32_t>(g.height);
    rect = Rect{gScreenRect.x + x, gScreenRect.y + y, g.width, g.height};
}

void Pager::Map() {}
void Pager::Move() {}
void Pager::Raise() {}
bool Pager::IsPagerWindow(Window w) const {
    return w && (w == window || w == container || w == background);
}
void Pager::RealToPagerPoint(Point* out, const Point& p) const {
    if (out) *out = p;
}
void Pager::RealToPagerRect(Rect* out, const Rect& r) const {
    if (!out) return;
    *out = r;
    if (out->width < 1) out->width = 1;
    if (out->height < 1) out->height = 1;
}
void Pager::HideCloseButton() {}
void Pager::Destroy() {}

Miniature::Miniature(Lumo* l, const Rect&) : lumo(l) {}
void Miniature::Move(const Point&) {}
void Miniature::MoveResize(const Rect&) {}
void Miniature::Raise() {}
void Miniature::UpdateThumbnail() {}
void Miniature::HideCloseButton() {}

void RestackMiniatures(Miniature**, int) {}

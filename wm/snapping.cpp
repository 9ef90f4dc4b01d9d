/*
 * Adjusts a moving rectangle's position, never its size, so that it lines up with nearby edges.
 * SnapToEdges gathers the obstacles in screen coordinates and hands them to SnapRect, which passes
 * one running position through each obstacle, the work area's edges and the resistance in turn.
 * Each stage sees the result of the one before, so a later match overrides an earlier one.
 */
#include "wm/snapping.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/variables.h"
#include "core/list.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/panels.h"

namespace {

// Distances are taken in 64 bits: a rectangle's sides may lie anywhere a
// 32-bit coordinate and an unsigned size put them.
bool Near(int64_t a, int64_t b, int64_t t) { return std::llabs(a - b) <= t; }

// One obstacle's pull on the position (X, Y) of a w x h rectangle.
void SnapToObstacle(int64_t* px, int64_t* py, int64_t w, int64_t h, const Rect& o, int64_t t) {
    int64_t X = *px, Y = *py;
    const int64_t ox = o.x, oy = o.y;
    const int64_t OR = ox + o.width, OB = oy + o.height;
    // The vertical spans must overlap or touch before a side edge attracts. Where both the bottoms
    // and the tops are near, the top is tested last and wins.
    if (Y <= OB && Y + h >= oy) {
        if (Near(OR, X, t)) {
            if (Near(Y + h, OB, t)) Y = OB - h;
            if (Near(Y, oy, t)) Y = oy;
            X = OR;
        }
        if (Near(X + w, ox, t)) {
            X = ox - w;
            if (Near(Y + h, OB, t)) Y = OB - h;
            if (Near(Y, oy, t)) Y = oy;
        }
    }
    if (X <= OR && X + w >= ox) {
        if (Near(Y + h, oy, t)) {
            Y = oy - h;
            if (Near(X + w, OR, t)) X = OR - w;
            if (Near(X, ox, t)) X = ox;
        }
        if (Near(OB, Y, t)) {
            if (Near(X + w, OR, t)) X = OR - w;
            if (Near(X, ox, t)) X = ox;
            Y = OB;
        }
    }
    // The vertical step may have made the spans touch, so the sides are tried again. With t 10, an
    // obstacle from 100 to 200 both ways and a 50 x 50 rectangle at (195, 45), Y becomes 50 above,
    // and only now does X become 200.
    if (Y <= OB && Y + h >= oy) {
        if (Near(X + w, ox, t)) X = ox - w;
        if (Near(OR, X, t)) X = OR;
    }
    *px = X;
    *py = Y;
}

int32_t ToCoord(int64_t v) {
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace

void SnapRect(Rect* r, const Rect* obstacles, int count, const Rect& workArea,
              const SnapDistances& d) {
    if (!r) return;
    const int64_t w = r->width, h = r->height;
    int64_t x = r->x, y = r->y;
    if (d.windows != 0 && obstacles) {
        for (int i = 0; i < count; ++i) SnapToObstacle(&x, &y, w, h, obstacles[i], d.windows);
    }
    const int64_t wx = workArea.x, wy = workArea.y;
    const int64_t wr = wx + workArea.width, wb = wy + workArea.height;
    // Left and top are tested last and win when the rectangle nearly fills the work area.
    if (d.edges != 0) {
        if (Near(wr, x + w, d.edges)) x = wr - w;
        if (Near(wx, x, d.edges)) x = wx;
        if (Near(wb, y + h, d.edges)) y = wb - h;
        if (Near(wy, y, d.edges)) y = wy;
    }
    // The limit is exclusive: with a left edge at 0 and a resistance of 20, x = -19 returns to 0
    // while -20 stays.
    if (d.resistance != 0) {
        const int64_t q = d.resistance;
        if (x < wx && x > wx - q)
            x = wx;
        else if (x + w > wr && x + w - wr < q)
            x = wr - w;
        if (y < wy && y > wy - q) {
            y = wy;
        } else if (y + h > wb && y + h - wb < q) {
            y = wb - h;
            // A rectangle taller than the work area would end above it, so its top is kept in view
            // instead.
            if (y < wy) y = wy;
        }
    }
    r->x = ToCoord(x);
    r->y = ToCoord(y);
}

void SnapToEdges(const Lumo* moving, Rect* r) {
    if (!r) return;
    std::vector<Rect> obstacles;
    if (SnappingMove != 0) {
        // Frame records count from the whole desktop's origin: with the shown page at 1920, a
        // frame at x 2100 becomes 180.
        const Point o = ShownPageOrigin();
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
            const Lumo* l = n->item;
            if (l == moving || l == gRootLumo) continue;
            if ((l->state & WS_MINIMIZED) || !l->mapped) continue;
            Rect f = l->frameRect;
            f.x -= o.x;
            f.y -= o.y;
            obstacles.push_back(f);
        }
        // The taskbar is not in the window list: it counts as one more
        // window, once it has a size.
        if (UseTaskbar && CurrentTaskbar() && CurrentTaskbar()->CurrentRect().width &&
            CurrentTaskbar()->CurrentRect().height)
            obstacles.push_back(CurrentTaskbar()->CurrentRect());
    }
    // With window snapping off the list is empty, yet the work area's edges and the resistance
    // still apply.
    SnapRect(r, obstacles.data(), static_cast<int>(obstacles.size()), gWorkArea,
             SnapDistances{SnappingMove, SnappingEdges, EdgeResistance});
}

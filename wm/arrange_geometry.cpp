#include "wm/arrange_geometry.h"

#include <cmath>

void StartCascade(CascadeCursor* c, const Rect& wa) {
    c->pos = Point{wa.x, wa.y};
    c->diagonal = 0;
}

void NextCascadePosition(CascadeCursor* c, int32_t step, const Rect& wa) {
    const int32_t midX = wa.x + static_cast<int32_t>(wa.width / 2);
    const int32_t midY = wa.y + static_cast<int32_t>(wa.height / 2);
    if (c->pos.x + step <= midX && c->pos.y + step <= midY) {
        c->pos.x += step;
        c->pos.y += step;
        return;
    }
    c->pos.y = wa.y;
    c->pos.x = wa.x + step * (c->diagonal + 1);
    c->diagonal += 1;
    if (c->pos.x > midX) {
        c->pos.x = wa.x;
        c->diagonal = 0;
    }
}

void MatrixGridSize(int n, int* rows, int* cols) {
    int r = n > 0 ? static_cast<int>(std::sqrt(static_cast<double>(n))) : 0;
    // Guard the floating-point root against rounding at perfect squares.
    while ((r + 1) * (r + 1) <= n) ++r;
    while (r > 0 && r * r > n) --r;
    int c = r;
    while (r * c < n) {
        if (c > 2 * r) {
            while (r * c < n) ++r;
        } else {
            ++c;
        }
    }
    *rows = r;
    *cols = c;
}

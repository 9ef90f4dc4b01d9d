/*
 * Computes positions and grid sizes for arranging windows, without touching any window.
 * StartCascade must set the cursor before NextCascadePosition advances it.
 */
#include "wm/arrange_geometry.h"

#include <cmath>

void StartCascade(CascadeCursor* c, const Rect& workArea) {
    c->pos = Point{workArea.x, workArea.y};
    c->diagonal = 0;
}

void NextCascadePosition(CascadeCursor* c, int32_t step, const Rect& workArea) {
    const int32_t midX = workArea.x + static_cast<int32_t>(workArea.width / 2);
    const int32_t midY = workArea.y + static_cast<int32_t>(workArea.height / 2);
    // In a 1000 x 800 area at 0,0 with step 30, the first diagonal ends at 390,390, as 420 passes
    // the middle 400; the next starts at 30,0.
    if (c->pos.x + step <= midX && c->pos.y + step <= midY) {
        c->pos.x += step;
        c->pos.y += step;
        return;
    }
    c->pos.y = workArea.y;
    c->pos.x = workArea.x + step * (c->diagonal + 1);
    c->diagonal += 1;
    if (c->pos.x > midX) {
        c->pos.x = workArea.x;
        c->diagonal = 0;
    }
}

void MatrixGridSize(int n, int* rows, int* cols) {
    int r = n > 0 ? static_cast<int>(std::sqrt(static_cast<double>(n))) : 0;
    // Guard the floating-point root against rounding at perfect squares.
    while ((r + 1) * (r + 1) <= n) ++r;
    while (r > 0 && r * r > n) --r;
    // For 7 windows, 2 x 2 grows to 2 rows of 4.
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

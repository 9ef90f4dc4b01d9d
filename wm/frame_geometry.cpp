// Frame geometry. Windows are not framed yet: the frame rectangle follows
// the client rectangle and nothing is reconfigured.
#include "config/variables.h"
#include "core/screens.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"

int gTitleGap = 3;

void Lumo::CalcFrameRect(Rect* out, const Point& origin) const {
    if (!out) return;
    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    out->x = clientRect.x + origin.x;
    out->y = clientRect.y + origin.y;
    out->width = clientRect.width + left + right;
    out->height = clientRect.height + top + bottom + title + edge;
}

void Lumo::ConfigureFrame(bool) {}
void Lumo::KeepOnScreen(bool) {}

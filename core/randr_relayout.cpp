/*
 * Computes rectangles for a screen-size change from its parameters alone, touching no shared
 * state. Sums and differences run in signed 64 bits, because the unsigned 32-bit sizes would wrap
 * below zero when subtracted.
 */
#include "core/randr_relayout.h"

#include <algorithm>

namespace {
bool IsEmpty(const Rect& r) { return r.width == 0 || r.height == 0; }

// The page origin of a coordinate on a grid of pages of the given size
// (truncating toward zero).
int64_t PageOrigin(int64_t v, int64_t size) { return size > 0 ? v / size * size : 0; }
}  // namespace

ScreenAreas ComputeScreenAreas(uint32_t W, uint32_t H, uint32_t w, uint32_t h,
                               const Rect& adjacent) {
    ScreenAreas a;
    int64_t sw = W, sh = H, dw = w, dh = h;
    a.rightOfPrimary =
        Rect{static_cast<int32_t>(w), 0, static_cast<uint32_t>(std::max<int64_t>(0, sw - dw)), H};
    a.belowPrimary =
        Rect{0, static_cast<int32_t>(h), W, static_cast<uint32_t>(std::max<int64_t>(0, sh - dh))};
    // Keeps the areas from overlapping in the corner: a 3000 x 2000 screen with a 1920 x 1080
    // primary gives 1080 x 2000 on the right and 1920 x 920 below.
    if (!IsEmpty(a.rightOfPrimary) && !IsEmpty(a.belowPrimary) && W && H) a.belowPrimary.width = w;
    if (H <= h && IsEmpty(a.belowPrimary) && adjacent.height)
        a.rightOfPrimary.height = adjacent.height;
    if (w >= a.belowPrimary.width && IsEmpty(a.rightOfPrimary) && adjacent.width)
        a.belowPrimary.width = adjacent.width;
    return a;
}

Rect RelayoutFrameRect(const Rect& frame, uint32_t oldW, uint32_t oldH, uint32_t newW,
                       uint32_t newH, bool centerWindowPos) {
    if (!oldW || !oldH) return frame;
    const int64_t x = frame.x, y = frame.y, fw = frame.width, fh = frame.height;
    const int64_t ow = oldW, oh = oldH, nw = newW, nh = newH;
    const int64_t refX = centerWindowPos ? x + fw / 2 : x;
    const int64_t refY = centerWindowPos ? y + fh / 2 : y;
    const int64_t column = refX / ow, row = refY / oh;
    const int64_t originX = PageOrigin(refX, ow), originY = PageOrigin(refY, oh);

    // A centred reference can lie on a page that the left edge has not reached: x 1800, width 400,
    // pages of 1920 give column 1 and offset -120, raised to 0.
    int64_t dx = std::max<int64_t>(0, x - originX);
    int64_t dy = std::max<int64_t>(0, y - originY);
    // Pulls the frame back inside the page: offset 1480, width 400 on a new width of 1280 becomes
    // 880. The offset goes negative only when the frame is wider than the screen.
    if (dx + fw > nw) dx = nw - fw;
    if (dy + fh > nh) dy = nh - fh;

    Rect r = frame;
    if (dx >= 0 && dy >= 0) {
        r.x = static_cast<int32_t>(dx + column * nw);
        r.y = static_cast<int32_t>(dy + row * nh);
        return r;
    }
    // The window is larger than the new screen: scale it with the screen.
    const float rx = static_cast<float>(newW) / static_cast<float>(oldW);
    const float ry = static_cast<float>(newH) / static_cast<float>(oldH);
    // One oversized axis brings both here, and the scaling starts from the unclamped offsets. From
    // 2000 to 1000 wide, offset 100 becomes 50 and width 1200 becomes 600; an axis that grows
    // keeps its frame size.
    const int64_t sx = static_cast<int64_t>(static_cast<float>(x - originX) * rx);
    const int64_t sy = static_cast<int64_t>(static_cast<float>(y - originY) * ry);
    r.x = static_cast<int32_t>(std::max<int64_t>(0, sx) + column * nw);
    r.y = static_cast<int32_t>(std::max<int64_t>(0, sy) + row * nh);
    if (rx < 1.0f) r.width = static_cast<uint32_t>(static_cast<float>(frame.width) * rx);
    if (ry < 1.0f) r.height = static_cast<uint32_t>(static_cast<float>(frame.height) * ry);
    return r;
}

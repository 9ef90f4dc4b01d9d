/*
 * Computes the rectangle of a window that fills an area and the limits for growing one up to its
 * neighbours, from the arguments alone. Each axis is handled by itself. RectCorners gives the
 * inclusive corners that CalcExpandLimits takes, and each obstacle narrows the same limits
 * further.
 */
#include "wm/maximize_geometry.h"

#include <algorithm>

Rect CalcMaximizedFrame(const Rect& area, const MaximizeHints& h, const Rect* limit,
                        const Rect& workArea) {
    const int64_t dw = h.decoWidth, dh = h.decoHeight;
    const int64_t aw = area.width, ah = area.height;
    const int64_t incW = h.incWidth > 0 ? h.incWidth : 1;
    const int64_t incH = h.incHeight > 0 ? h.incHeight : 1;
    // With an area of 1000, decoration 10, base 4 and increment 7, wMax is 1000, 986 / 7 gives 140
    // steps, and the width is 10 + 4 + 980 = 994.
    int64_t wMax = dw + std::min<int64_t>(aw - dw, h.maxWidth);
    int64_t hMax = dh + std::min<int64_t>(ah - dh, h.maxHeight);
    const int64_t lw = limit && limit->width >= 1 ? limit->width : workArea.width;
    const int64_t lh = limit && limit->height >= 1 ? limit->height : workArea.height;
    wMax = std::min(wMax, lw);
    hMax = std::min(hMax, lh);
    // Truncating division, as C++ does: never one increment more than fits.
    int64_t width = dw + h.baseWidth + ((wMax - h.baseWidth - dw) / incW) * incW;
    int64_t height = dh + h.baseHeight + ((hMax - h.baseHeight - dh) / incH) * incH;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    int64_t x = area.x, y = area.y;
    // The decoration counts as well: with aw 1000 and dw 10, a width of 969 is centred at offset
    // 15, while 970 stays at the area's edge.
    if (width < aw - dw - 20) x = area.x + (aw - width) / 2;
    if (height < ah - dh - 20) y = area.y + (ah - height) / 2;
    return Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint32_t>(width),
                static_cast<uint32_t>(height)};
}

void CalcExpandLimits(int directions, const int32_t o[4], const int32_t w[4], int32_t limits[4]) {
    const bool overlapsVertically = o[3] > w[1] && o[1] < w[3];
    const bool overlapsHorizontally = o[2] > w[0] && o[0] < w[2];
    // Only an obstacle wholly to the left that shares some rows counts. If its last column is 99,
    // the limit becomes 100.
    if ((directions & kExpandLeft) && o[2] <= w[0] && overlapsVertically)
        limits[0] = std::max(limits[0], o[2] + 1);
    if ((directions & kExpandRight) && w[2] <= o[0] && overlapsVertically)
        limits[2] = std::min(limits[2], o[0] - 1);
    if ((directions & kExpandUp) && o[3] <= w[1] && overlapsHorizontally)
        limits[1] = std::max(limits[1], o[3] + 1);
    if ((directions & kExpandDown) && w[3] <= o[1] && overlapsHorizontally)
        limits[3] = std::min(limits[3], o[1] - 1);
}

void RectCorners(const Rect& r, int32_t out[4]) {
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.x + static_cast<int32_t>(r.width) - 1;
    out[3] = r.y + static_cast<int32_t>(r.height) - 1;
}

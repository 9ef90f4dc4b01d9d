// Pure geometry of maximising, expanding and tiling: the frame rectangle a
// window gets when it fills an area, honouring its size hints.
#pragma once
#include <cstdint>

#include "core/rect.h"

// What of a window's size hints and decoration the rectangle depends on.
struct MaximizeHints {
    int32_t maxWidth = 32767;  // client maximum size
    int32_t maxHeight = 32767;
    int32_t incWidth = 1;  // resize increments (at least 1)
    int32_t incHeight = 1;
    int32_t baseWidth = 0;  // client base size
    int32_t baseHeight = 0;
    int32_t decoWidth = 0;   // left + right border
    int32_t decoHeight = 0;  // top + bottom border, title and edge
};

// The frame rectangle for the area: as large as the maximum size allows,
// capped by the limit's size (or the work area's when there is no limit or
// it is empty), fitted to the increments, and centred in the area on each
// axis where it falls more than 20 pixels short.
Rect CalcMaximizedFrame(const Rect& area, const MaximizeHints& hints, const Rect* limit,
                        const Rect& workArea);

// Expansion directions.
constexpr int kExpandLeft = 1;
constexpr int kExpandRight = 2;
constexpr int kExpandUp = 4;
constexpr int kExpandDown = 8;

// Narrows the expansion limits {left, top, right, bottom} of the window by
// one obstacle; both rectangles are given by their inclusive corners
// {x1, y1, x2, y2}.
void CalcExpandLimits(int directions, const int32_t obstacle[4], const int32_t window[4],
                      int32_t limits[4]);

// The inclusive corners {x1, y1, x2, y2} of a rectangle.
void RectCorners(const Rect& r, int32_t out[4]);

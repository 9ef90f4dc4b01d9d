// The arithmetic of a screen-size change: the screen areas beside the
// primary screen, and where a window goes when the screen changes size.
#pragma once
#include <cstdint>

#include "core/rect.h"

struct ScreenAreas {
    Rect rightOfPrimary;
    Rect belowPrimary;
};

// The areas right of and below the primary screen, for a screen of W x H
// whose primary screen (the desktop) is w x h, with the Xinerama screen
// adjacent to the primary one (all zero when there is none).
ScreenAreas ComputeScreenAreas(uint32_t W, uint32_t H, uint32_t w, uint32_t h,
                               const Rect& adjacent);

// Where a frame rectangle goes when the screen changes from oldW x oldH to
// newW x newH: it keeps its page column and row and its offset in the page
// as far as it fits; a window larger than the new screen is scaled down.
// The reference point is the centre with centerWindowPos, else the top-left
// corner.
Rect RelayoutFrameRect(const Rect& frame, uint32_t oldW, uint32_t oldH, uint32_t newW,
                       uint32_t newH, bool centerWindowPos);

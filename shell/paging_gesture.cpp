/*
 * Turns the rectangle of a rubber band into a function number, and trims such a rectangle to the
 * side of the taskbar. Both functions are plain arithmetic on their arguments, without shared
 * state or X calls, so neither depends on the other having run. The first sorts the stroke by
 * width and height, then reads its direction from the press point; the second moves at most one
 * edge of the band.
 */
#include "shell/paging_gesture.h"

#include <algorithm>

#include "core/function_numbers.h"

uint32_t PagingGestureFunction(const Rect& band, const Point& s, uint32_t minWidth,
                               uint32_t maxHeight) {
    const uint32_t w = band.width, h = band.height;
    // The sizes are unsigned, so the smaller is taken from the larger.
    const uint32_t skew = h > w ? h - w : w - h;
    enum { kNone, kHorizontal, kVertical, kPager } stroke = kNone;
    // With minWidth 100 and maxHeight 50, a 300x30 band is horizontal here, 300x250 (skew 50) is
    // the pager, and 40x300 falls through to vertical. The order matters: a nearly square band
    // must meet the skew test before the flat and narrow ones.
    if (h <= minWidth)
        stroke = h < maxHeight && w > minWidth ? kHorizontal : kNone;
    else if (w > minWidth && skew <= 99)
        stroke = kPager;
    else if (w > minWidth && h < maxHeight)
        stroke = kHorizontal;
    else if (w < maxHeight)
        stroke = kVertical;
    else if (w > minWidth)
        stroke = kPager;
    switch (stroke) {
        case kHorizontal:
            // A drag to the left brings the page on the right.
            return band.x < s.x ? ZORWM_RIGHT_PAGING : ZORWM_LEFT_PAGING;
        case kVertical:
            // The band's top above the press point means an upward drag, which brings the page
            // below.
            return band.y < s.y ? ZORWM_DOWN_PAGING : ZORWM_UP_PAGING;
        case kPager:
            return ZORWM_TOGGLE_FULLSCREEN_PAGER;
        default:
            return 0;
    }
}

Rect ClipBandToTaskbar(const Rect& band, int position, const Rect& taskbar, const Rect& workArea) {
    // The edges are summed in 64 bits so that position plus size cannot overflow.
    const int64_t right = static_cast<int64_t>(band.x) + band.width;
    const int64_t bottom = static_cast<int64_t>(band.y) + band.height;
    const bool overlaps =
        band.x < workArea.x + static_cast<int64_t>(workArea.width) && workArea.x < right &&
        band.y < workArea.y + static_cast<int64_t>(workArea.height) && workArea.y < bottom;
    if (!overlaps) return band;
    Rect r = band;
    switch (position) {
        case 0:  // bottom: not below the taskbar's top
            // A band at y 900 of height 200 over a taskbar at 1060 ends at 1100 and is cut to
            // height 160; one starting below 1060 gets height 0.
            if (bottom > taskbar.y)
                r.height = static_cast<uint32_t>(std::max<int64_t>(0, taskbar.y - r.y));
            break;
        case 1:  // top: not above the work area
            if (r.y < workArea.y) {
                // The height is counted from the old bottom edge, which stays put while y moves
                // down.
                r.height = static_cast<uint32_t>(std::max<int64_t>(0, bottom - workArea.y));
                r.y = workArea.y;
            }
            break;
        case 2:  // left: not left of the work area
            if (r.x < workArea.x) {
                r.width = static_cast<uint32_t>(std::max<int64_t>(0, right - workArea.x));
                r.x = workArea.x;
            }
            break;
        case 3:  // right: not right of the taskbar's left edge
            if (right > taskbar.x)
                r.width = static_cast<uint32_t>(std::max<int64_t>(0, taskbar.x - r.x));
            break;
        default:
            break;
    }
    return r;
}

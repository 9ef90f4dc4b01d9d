// The frame rectangle of one step of an interactive resize: the dragged
// edges follow the pointer in whole size increments, within the client's
// minimum and maximum sizes and clear of the taskbar.
#pragma once
#include <X11/Xutil.h>

#include "core/geometry.h"
#include "core/rect.h"

// Resize directions, combined for the corners.
constexpr int kResizeTop = 1;
constexpr int kResizeBottom = 2;
constexpr int kResizeLeft = 4;
constexpr int kResizeRight = 8;

// Size hints of the client inner sizes, clamped to X's range: increments
// at least 1, the minimum not above the maximum.
struct ResizeLimits {
    int baseWidth = 0, baseHeight = 0;
    int minWidth = 0, minHeight = 0;
    int maxWidth = 32767, maxHeight = 32767;
    int incWidth = 1, incHeight = 1;
};
ResizeLimits ResizeLimitsFromHints(const XSizeHints& hints);

// The taskbar the resize keeps clear of (active false: none).
struct TaskbarClearance {
    bool active = false;
    int position = 0;  // 0 bottom, 1 top, 2 left, 3 right
    Rect taskbar;
    Rect workArea;
};

// Computes *r for the directions with the fixed corner anchor, the point
// where the dragged edges go and the decoration size deco (frame less
// client); the taskbar may be null.
void RoundResizeRect(Rect* r, int directions, const Point& anchor, const Point& pointer,
                     const Point& deco, const ResizeLimits& limits,
                     const TaskbarClearance* taskbar);

// The stepwise map, unmap and move effect of frames, as pure geometry.
#pragma once
#include <vector>

#include "core/geometry.h"
#include "core/rect.h"

struct EffectPlan {
    bool resizeOnly = false;  // styles 1 and 2 resize in place
    std::vector<Rect> steps;  // screen rectangles, in order
};

// The steps of effect style (0 to 9) over n steps for a frame at the screen
// rectangle frame. Style 6 travels between the point from and the frame
// (growing: from the point; shrinking: to it) with the offset added to every
// step but the last; style 9 goes from source to target.
EffectPlan PlanEffect(int style, bool growing, int n, const Rect& frame, const Point& from,
                      const Point& offset, const Rect& source, const Rect& target);

// The stepwise map, unmap and move effect of frames, as pure geometry.
#pragma once
#include <X11/Xlib.h>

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

class Lumo;

// Effects run from the main loop's timer: every running effect takes one step
// per tick, all together, so that a burst of page moves ends in as many ticks
// as one move has steps and dar-od serves its clients meanwhile. The first
// step is taken at once. At its end the frame is put where its record says
// (and unmapped first, for an effect that ends with the unmap).
enum class EffectStop {
    Drop,     // forget the effect (its window is going away)
    Finish,   // take its end now
    Restore,  // put the frame where its record says, mapped as it is
};
void StartFrameEffect(Lumo* lumo, Window w, EffectPlan plan, bool unmapAtEnd, const Rect& expected);
bool StopFrameEffect(Window w, EffectStop how);
bool FrameEffectRuns(Window w);
// Where a running effect last put the window; false when none moves it.
bool EffectPlace(Window w, Rect* out);
// True while an effect that ends with the unmap runs on the window.
bool FrameEffectUnmaps(Window w);
void StopFrameEffectsOf(const Lumo* lumo);

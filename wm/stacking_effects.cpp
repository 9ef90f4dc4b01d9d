// The stepwise effect: the frame grows when mapped and shrinks when
// unmapped, in one of ten styles; style 9 moves between two rectangles for
// cascading, tiling and page moves.
#include "wm/stacking_effects.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/paging.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "wm/lumo.h"
#include "wm/stacking.h"

namespace {

uint32_t Scaled(uint32_t d, int i, int n, bool growing) {
    int64_t v =
        growing ? static_cast<int64_t>(d) * i / n : static_cast<int64_t>(d) * (n + 1 - i) / n;
    return v < 1 ? 1u : static_cast<uint32_t>(v);
}

int RoundAway(double v, bool up) { return static_cast<int>(up ? v + 0.5 : v - 0.5); }

}  // namespace

EffectPlan PlanEffect(int style, bool growing, int n, const Rect& f, const Point& from,
                      const Point& offset, const Rect& source, const Rect& target) {
    EffectPlan plan;
    if (style < 0 || style > 9 || n < 1) style = 0;
    if (style == 0) {
        if (growing) plan.steps.push_back(f);
        return plan;
    }
    plan.resizeOnly = style == 1 || style == 2;
    if (style == 9) {
        const Rect& s = source;
        const Rect& t = target;
        if (s.x == t.x && s.y == t.y && s.width == t.width && s.height == t.height) return plan;
        int mx = RoundAway(static_cast<double>(t.x - s.x) / n, s.x < t.x);
        int my = RoundAway(static_cast<double>(t.y - s.y) / n, s.y < t.y);
        for (int i = 1; i < n; ++i) {
            double w = s.width + (static_cast<double>(t.width) - s.width) * i / n;
            double h = s.height + (static_cast<double>(t.height) - s.height) * i / n;
            plan.steps.push_back(Rect{s.x + (i - 1) * mx, s.y + (i - 1) * my,
                                      static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
        }
        plan.steps.push_back(t);
        return plan;
    }
    Point start{f.x, f.y}, end{f.x, f.y};
    if (style == 6) {
        start = growing ? from : Point{f.x, f.y};
        end = growing ? Point{f.x, f.y} : from;
    }
    const int mx = (end.x - start.x) / n;
    const int my = (end.y - start.y) / n;
    for (int i = 1; i <= n; ++i) {
        uint32_t sw = Scaled(f.width, i, n, growing);
        uint32_t sh = Scaled(f.height, i, n, growing);
        Rect r{f.x, f.y, f.width, f.height};
        switch (style) {
            case 1:
                r.height = sh;
                break;
            case 2:
                r.width = sw;
                break;
            case 3:
                r.height = sh;
                r.y = f.y + (static_cast<int>(f.height) - static_cast<int>(sh)) / 2;
                break;
            case 4:
                r.width = sw;
                r.x = f.x + (static_cast<int>(f.width) - static_cast<int>(sw)) / 2;
                break;
            case 5:
                r.width = sw;
                r.height = sh;
                r.x = f.x + (static_cast<int>(f.width) - static_cast<int>(sw)) / 2;
                r.y = f.y + (static_cast<int>(f.height) - static_cast<int>(sh)) / 2;
                break;
            case 6:
                r.width = sw;
                r.height = sh;
                if (i < n) {
                    r.x = start.x + offset.x + (i - 1) * mx;
                    r.y = start.y + offset.y + (i - 1) * my;
                } else {
                    r.x = end.x;
                    r.y = end.y;
                }
                break;
            case 7:
                r.width = sw;
                r.x = f.x + static_cast<int>(f.width) - static_cast<int>(sw);
                break;
            case 8:
                r.height = sh;
                r.y = f.y + static_cast<int>(f.height) - static_cast<int>(sh);
                break;
            default:
                break;
        }
        plan.steps.push_back(r);
    }
    return plan;
}

namespace {

// A frame on its way through an effect's steps. `expected` and `origin` are
// where the window's record and the page grid stood when the effect began: a
// frame that is moved or resized meanwhile (a client's configure, a drag, a
// page switch) ends its effect at once at its new place.
struct RunningEffect {
    Lumo* lumo = nullptr;
    Window window = 0;
    std::vector<Rect> steps;
    size_t next = 0;
    bool resizeOnly = false;
    bool unmapAtEnd = false;
    Rect expected;
    Point origin;
};

constexpr uint64_t kStepMs = 10;
// The most frames stepped together: each step of each frame is server work
// (the move and the exposures under it), so a burst beyond this (a pager or
// a script sending many windows away at once) puts the later frames at
// their end at once and the whole burst ends within a few frames.
constexpr size_t kMaxRunning = 16;
std::vector<RunningEffect> gRunning;
bool gTickQueued = false;

Point PageOrigin() { return gPaging ? gPaging->origin : Point{}; }

void ApplyStep(const RunningEffect& e, const Rect& r) {
    if (e.resizeOnly)
        XResizeWindow(gDisplay, e.window, r.width, r.height);
    else
        XMoveResizeWindow(gDisplay, e.window, r.x, r.y, r.width, r.height);
}

// Puts the frame where its record says, on the page shown now.
void PutAtRecord(const RunningEffect& e) {
    const Rect& r = e.lumo->frameRect;
    const Point o = PageOrigin();
    const Rect s = ClampXRect(static_cast<int64_t>(r.x) - o.x, static_cast<int64_t>(r.y) - o.y,
                              r.width, r.height);
    XMoveResizeWindow(gDisplay, e.window, s.x, s.y, s.width, s.height);
}

void EndEffect(const RunningEffect& e, EffectStop how) {
    if (how == EffectStop::Drop || !gDisplay) return;
    XErrorTrap trap;
    if (how == EffectStop::Finish && e.unmapAtEnd) XUnmapWindow(gDisplay, e.window);
    PutAtRecord(e);
}

bool Stale(const RunningEffect& e) {
    return e.lumo->frameRect != e.expected || PageOrigin() != e.origin;
}

void TickEffects();

void QueueTick() {
    if (gTickQueued || !gTimer) return;
    gTickQueued = true;
    gTimer->SetTimeout(kStepMs, new GlobalCallback(TickEffects));
}

// One step of every running effect, then one flush.
void TickEffects() {
    gTickQueued = false;
    if (!gDisplay) {
        gRunning.clear();
        return;
    }
    // End actions may map, unmap or configure; they run after the list is
    // settled so that nothing they cause can touch it mid-walk.
    std::vector<RunningEffect> ended;
    {
        XErrorTrap trap;
        for (size_t i = 0; i < gRunning.size();) {
            RunningEffect& e = gRunning[i];
            if (!Stale(e) && e.next < e.steps.size()) ApplyStep(e, e.steps[e.next++]);
            if (Stale(e) || e.next >= e.steps.size()) {
                ended.push_back(std::move(e));
                gRunning.erase(gRunning.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (const RunningEffect& e : ended) EndEffect(e, EffectStop::Finish);
    XFlush(gDisplay);
    if (!gRunning.empty()) QueueTick();
}

}  // namespace

void StartFrameEffect(Lumo* lumo, Window w, EffectPlan plan, bool unmapAtEnd,
                      const Rect& expected) {
    if (!lumo || !w || !gDisplay) return;
    StopFrameEffect(w, EffectStop::Drop);
    if (plan.steps.empty()) return;
    RunningEffect e;
    e.lumo = lumo;
    e.window = w;
    e.steps = std::move(plan.steps);
    e.resizeOnly = plan.resizeOnly;
    e.unmapAtEnd = unmapAtEnd;
    e.expected = expected;
    e.origin = PageOrigin();
    if (gRunning.size() >= kMaxRunning) {
        // Too many at once: the frame shows its last step.
        XErrorTrap trap;
        e.next = e.steps.size();
        ApplyStep(e, e.steps.back());
    } else {
        // The first step shows at once, as the map or move it comes with.
        XErrorTrap trap;
        ApplyStep(e, e.steps[e.next++]);
    }
    if (e.next >= e.steps.size()) {
        // The last step is the end place; a frame that shrinks away is
        // unmapped and put back at its record.
        if (e.unmapAtEnd) EndEffect(e, EffectStop::Finish);
        return;
    }
    gRunning.push_back(std::move(e));
    QueueTick();
}

bool StopFrameEffect(Window w, EffectStop how) {
    for (size_t i = 0; i < gRunning.size(); ++i) {
        if (gRunning[i].window != w) continue;
        RunningEffect e = std::move(gRunning[i]);
        gRunning.erase(gRunning.begin() + static_cast<std::ptrdiff_t>(i));
        EndEffect(e, how);
        return true;
    }
    return false;
}

bool EffectPlace(Window w, Rect* out) {
    for (const RunningEffect& e : gRunning) {
        if (e.window != w || e.next == 0 || e.resizeOnly) continue;
        *out = e.steps[e.next - 1];
        return true;
    }
    return false;
}

bool FrameEffectRuns(Window w) {
    return std::any_of(gRunning.begin(), gRunning.end(),
                       [w](const RunningEffect& e) { return e.window == w; });
}

bool FrameEffectUnmaps(Window w) {
    for (const RunningEffect& e : gRunning)
        if (e.window == w) return e.unmapAtEnd;
    return false;
}

void StopFrameEffectsOf(const Lumo* lumo) {
    std::erase_if(gRunning, [lumo](const RunningEffect& e) { return e.lumo == lumo; });
}

namespace {

// Root position of a window's top-left corner; false when it has none.
bool RootCorner(Window w, Point* out) {
    if (!w) return false;
    XErrorTrap trap;
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(gDisplay, w, gRoot, 0, 0, &x, &y, &child)) return false;
    *out = Point{x, y};
    return true;
}

}  // namespace

void Lumo::AnimateMoveResize(Window w, bool growing, int style, int steps, const Rect& target,
                             const Rect& source) {
    if (!w || !gDisplay) return;
    const bool transient = HasFlag(WF_TRANSIENT) || transientOwner;
    if (transient) {
        if (steps < 1) return;
        style = 1;
    }
    Rect screen = frameRect;
    if (gPaging) {
        screen.x -= gPaging->origin.x;
        screen.y -= gPaging->origin.y;
    }
    Point from{0, 0}, offset{0, 0};
    Rect src = source;
    if (style == 6 && steps >= 1) {
        Window ref = 0;
        const bool startPanel = IsStartPanelWindow(this);
        if (startPanel && gRootLumo && gRootLumo->taskbarButton)
            ref = gRootLumo->taskbarButton->window;
        else if (startPanel && gTaskbar)
            ref = gTaskbar->frame;
        else if (taskbarButton)
            ref = taskbarButton->window;
        bool haveRef = RootCorner(ref, &from);
        if (!haveRef) {
            Window r = 0, c = 0;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned int mask = 0;
            XQueryPointer(gDisplay, gRoot, &r, &c, &rx, &ry, &wx, &wy, &mask);
            from = Point{rx, ry};
        }
        if (from.x < 0 || from.y < 0) {
            style = 5;
        } else if (haveRef && gTaskbar) {
            const Rect& tr = gTaskbar->CurrentRect();
            const int n = steps;
            switch (gTaskbar->position) {
                case 0:
                    offset.y = -static_cast<int>(tr.height + screen.height / n);
                    break;
                case 1:
                    offset.y = static_cast<int>(tr.height + screen.height / n);
                    break;
                case 2:
                    offset.x = static_cast<int>(tr.width + screen.width / n);
                    break;
                case 3:
                    offset.x = -static_cast<int>(tr.width + screen.width / n);
                    break;
                default:
                    break;
            }
        }
    } else if (style == 9 && steps >= 1) {
        // From where the frame shows now: the step of an effect still
        // running, else its record's place on the page shown (no round
        // trip: a burst of page moves asks the server nothing).
        if ((src.width == 0 || src.height == 0) && !EffectPlace(w, &src))
            src = Rect{screen.x, screen.y, frameRect.width, frameRect.height};
        if (src.x < 0 || src.y < 0) style = 5;
    }
    EffectPlan plan = PlanEffect(style, growing, steps, screen, from, offset, src, target);
    // The record's place the steps lead to: a page move ends at its target.
    const Rect expected = style == 9 ? target : frameRect;
    StartFrameEffect(this, w, std::move(plan), !growing, expected);
}

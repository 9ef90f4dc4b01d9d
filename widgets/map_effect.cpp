/*
 * Animates a window's size and place in timed steps. AnimateWindowMap shows the first step, puts
 * the effect in gRunning and arms a tick on its timer queue; TickQueue then advances the effects
 * of that queue and rearms itself while it still showed steps. An end action runs after its effect
 * has left the list, so it may start or end other effects. PlayWindowMapEffect uses the same steps
 * on a timer of its own and waits for them.
 */
#include "widgets/map_effect.h"

#include <sys/select.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/callback.h"
#include "core/globals.h"
#include "core/modal_wait.h"
#include "core/timer.h"
#include "core/x_error_trap.h"

namespace {

constexpr uint64_t kStepMs = 10;

// A length scaled by f / n, at least one pixel.
unsigned Scaled(unsigned length, int f, int n) {
    // The product is taken in 64 bits before the division. X refuses a window of width or height
    // 0, hence the floor: 200 at 3 of 10 gives 60, 5 at 1 of 10 gives 0 and becomes 1.
    const int64_t v = static_cast<int64_t>(length) * f / n;
    return static_cast<unsigned>(std::max<int64_t>(v, 1));
}

struct RunningMapEffect {
    Window window = 0;
    XRectangle r{};
    bool showing = true;
    int effect = 0;
    int n = 0;
    int next = 1;  // the step shown at the next tick; n + 1: the end action
    int sx = 0, sy = 0, tx = 0, ty = 0;
    MapEffectEnd atEnd;
    Timer* queue = nullptr;
};

std::vector<RunningMapEffect> gRunning;

void ShowStep(const RunningMapEffect& e, int i) {
    const XRectangle& r = e.r;
    const int n = e.n;
    // i counts from 1 to n both ways; hiding turns it round, so with n = 10 step 3 scales by 3/10
    // when showing and by 8/10 when hiding. A hiding effect therefore ends at 1/n of r, not at
    // nothing.
    const int f = e.showing ? i : n + 1 - i;
    const unsigned w2 = Scaled(r.width, f, n), h2 = Scaled(r.height, f, n);
    const Window w = e.window;
    switch (e.effect) {
        case 1:
            XResizeWindow(gDisplay, w, r.width, h2);
            break;
        case 2:
            XResizeWindow(gDisplay, w, w2, r.height);
            break;
        case 3:
            XMoveResizeWindow(gDisplay, w, r.x, r.y + (r.height - static_cast<int>(h2)) / 2,
                              r.width, h2);
            break;
        case 4:
            XMoveResizeWindow(gDisplay, w, r.x + (r.width - static_cast<int>(w2)) / 2, r.y, w2,
                              r.height);
            break;
        case 5:
            XMoveResizeWindow(gDisplay, w, r.x + (r.width - static_cast<int>(w2)) / 2,
                              r.y + (r.height - static_cast<int>(h2)) / 2, w2, h2);
            break;
        default: {
            // The distance per step is divided first and loses its remainder, so the last step
            // takes the target itself: from 0 to 105 in 10 steps gives 10, 20 and so on to 90,
            // then 105.
            const int x = i == n ? e.tx : e.sx + (e.tx - e.sx) / n * i;
            const int y = i == n ? e.ty : e.sy + (e.ty - e.sy) / n * i;
            XMoveResizeWindow(gDisplay, w, x, y, w2, h2);
            break;
        }
    }
}

void TickQueue(void* arg);

void QueueTick(Timer* queue) {
    if (!queue) return;
    // One tick per queue steps all of its effects together.
    queue->ResetTimeout(new GlobalCallbackWithArg(TickQueue, queue));
    queue->SetTimeout(kStepMs, new GlobalCallbackWithArg(TickQueue, queue));
}

// Removes the effect from the list; the caller runs its end.
RunningMapEffect Take(size_t i) {
    RunningMapEffect e = std::move(gRunning[i]);
    gRunning.erase(gRunning.begin() + static_cast<std::ptrdiff_t>(i));
    return e;
}

void TickQueue(void* arg) {
    Timer* queue = static_cast<Timer*>(arg);
    if (!gDisplay) {
        gRunning.clear();
        return;
    }
    // End actions may map, unmap or start other effects: they run after
    // the list is settled.
    std::vector<MapEffectEnd> ended;
    bool more = false;
    {
        XErrorTrap trap;
        for (size_t i = 0; i < gRunning.size();) {
            RunningMapEffect& e = gRunning[i];
            if (e.queue != queue) {
                ++i;
                continue;
            }
            if (e.next <= e.n) {
                ShowStep(e, e.next++);
                // Set for the last step too, so that one more tick comes to run the end: n = 5
                // shows steps 2 to 5 on four ticks and ends on the fifth.
                more = true;
                ++i;
                continue;
            }
            // Take erases entry i and the next one moves into its place, so i stays; e is no
            // longer valid after this.
            ended.push_back(std::move(Take(i).atEnd));
        }
    }
    XFlush(gDisplay);
    if (more) QueueTick(queue);
    for (MapEffectEnd& end : ended)
        if (end) end();
}

}  // namespace

void AnimateWindowMap(Window w, const XRectangle& r, bool showing, int effect, int n,
                      MapEffectEnd atEnd, Timer* queue) {
    if (w) EndWindowMapEffect(w, true);
    if (!queue) queue = gTimer;
    if (!gDisplay || !w || effect == 0 || n <= 0 || effect < 1 || effect > 6 || !queue) {
        if (gDisplay && w && effect > 6 && n != 0) {
            XErrorTrap trap;
            XMoveResizeWindow(gDisplay, w, r.x, r.y, r.width, r.height);
        }
        if (atEnd) atEnd();
        return;
    }
    RunningMapEffect e;
    e.window = w;
    e.r = r;
    e.showing = showing;
    e.effect = effect;
    e.n = n;
    e.atEnd = std::move(atEnd);
    e.queue = queue;
    // Zoom: from the pointer to the rectangle's corner, or back.
    e.sx = e.tx = r.x;
    e.sy = e.ty = r.y;
    XErrorTrap trap;
    if (effect == 6) {
        Window root = 0, child = 0;
        int px = 0, py = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(gDisplay, gRoot, &root, &child, &px, &py, &wx, &wy, &mask);
        if (showing) {
            e.sx = px;
            e.sy = py;
        } else {
            e.tx = px;
            e.ty = py;
        }
    }
    ShowStep(e, e.next++);
    XFlush(gDisplay);
    gRunning.push_back(std::move(e));
    QueueTick(queue);
}

bool EndWindowMapEffect(Window w, bool finish) {
    for (size_t i = 0; i < gRunning.size(); ++i) {
        if (gRunning[i].window != w) continue;
        // Taken out before the end action runs, so that an action which starts or ends effects
        // does not find this one again.
        RunningMapEffect e = Take(i);
        if (finish && gDisplay) {
            {
                XErrorTrap trap;
                if (e.next <= e.n) ShowStep(e, e.n);
            }
            if (e.atEnd) e.atEnd();
        }
        return true;
    }
    return false;
}

bool WindowMapEffectRuns(Window w) {
    return std::any_of(gRunning.begin(), gRunning.end(),
                       [w](const RunningMapEffect& e) { return e.window == w; });
}

void PlayWindowMapEffect(Window w, const XRectangle& r, bool showing, int effect, int n) {
    // This timer lives only until the return, so the entry that points to it must have left
    // gRunning by then; the closing EndWindowMapEffect sees to that when the wait breaks off.
    Timer steps;
    AnimateWindowMap(w, r, showing, effect, n, {}, &steps);
    while (WindowMapEffectRuns(w)) {
        if (!steps.CheckTimeout(nullptr)) break;
        // The X events wait for the dialog's loop; a signal ends the wait.
        if (!WaitForModalTime(&steps)) break;
    }
    // Ended early (or without a display): the last step all the same.
    EndWindowMapEffect(w, true);
}

// The two drags of the taskbar: its border strip changes the bar's
// thickness (and with it the number of rows), its inner window moves the
// bar to the screen edge whose triangle holds the pointer. Both run a loop
// of their own that serves only their events, the exposures and the due
// timers, with a rubber band on the root unless the opaque mode is on.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/modal_wait.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/taskbar.h"
#include "shell/taskbar_rebuild.h"
#include "shell/taskbar_sizes.h"
#include "widgets/preset_colors.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

namespace {

bool gDragRunning = false;

Rect ScreenArea() {
    if (gRootLumo && gRootLumo->frameRect.width && gRootLumo->frameRect.height)
        return gRootLumo->frameRect;
    return gScreenRect;
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The rubber band: drawn with the inverting GC, a second drawing erases it.
class Band {
public:
    ~Band() { Hide(); }
    void Show(const Rect& r) {
        if (shown_ && SameRect(r, at_)) return;
        Hide();
        at_ = r;
        Draw();
        shown_ = true;
    }
    void Hide() {
        if (!shown_) return;
        Draw();
        shown_ = false;
    }

private:
    void Draw() {
        if (!gDisplay || !gXorGC) return;
        const unsigned w = at_.width > 1 ? at_.width - 1 : 1,
                       h = at_.height > 1 ? at_.height - 1 : 1;
        XDrawRectangle(gDisplay, gRoot, gXorGC, at_.x, at_.y, w, h);
        XFlush(gDisplay);
    }
    Rect at_;
    bool shown_ = false;
};

// The loop both drags share. motion is called for each handled pointer
// point; the result is false for a cancel, true with the end point.
bool RunDrag(const Point& press, Cursor lockCursor, const std::function<void(const Point&)>& motion,
             Point* end) {
    static const char kDashes[] = {4, 4};
    static const char kPlain[] = {1, 1};
    XSetDashes(gDisplay, gXorGC, 0, kDashes, 2);
    // Escape and Delete reach the loop wherever the keyboard focus is.
    const bool keyboard = XGrabKeyboard(gDisplay, gRoot, False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    constexpr long kMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           PointerMotionMask | Button1MotionMask | ExposureMask;
    bool locked = false, done = false, ended = false;
    Point last = press;
    while (!done) {
        XEvent e;
        if (!XCheckMaskEvent(gDisplay, kMask, &e)) {
            if (gTimer) gTimer->CheckTimeout(nullptr);
            // A termination request cancels the drag.
            if (!WaitForModalInput(gTimer)) break;
            continue;
        }
        switch (e.type) {
            case KeyPress:
            case KeyRelease: {
                const KeySym sym = XLookupKeysym(&e.xkey, 0);
                if (sym == XK_Escape || sym == XK_Delete) done = true;
                break;
            }
            case ButtonPress:
                if (e.xbutton.button == Button3 || !locked) break;
                *end = Point{e.xbutton.x_root, e.xbutton.y_root};
                done = ended = true;
                break;
            case ButtonRelease:
                if (!LockDragState) {
                    *end = Point{e.xbutton.x_root, e.xbutton.y_root};
                    done = ended = true;
                } else if (!locked) {
                    locked = GrabPointer(gDisplay, gRoot, True, ButtonPressMask | PointerMotionMask,
                                         GrabModeAsync, GrabModeAsync, gRoot, lockCursor,
                                         CurrentTime) == GrabSuccess;
                }
                break;
            case MotionNotify: {
                // A later motion already queued stands for this one.
                while (XCheckMaskEvent(gDisplay, PointerMotionMask | Button1MotionMask, &e)) {
                }
                if (!e.xmotion.same_screen) break;
                const Point p{e.xmotion.x_root, e.xmotion.y_root};
                if (std::abs(p.x - last.x) < DndDragThreshold &&
                    std::abs(p.y - last.y) < DndDragThreshold)
                    break;
                last = p;
                motion(p);
                break;
            }
            case Expose:
                gEvent.HandleExpose(&e.xexpose);
                if (gTimer) gTimer->CheckTimeout(nullptr);
                break;
            default:
                break;
        }
        if (!done && gTimer) gTimer->CheckTimeout(nullptr);
    }
    if (locked) UngrabPointer(gDisplay, CurrentTime);
    if (keyboard) XUngrabKeyboard(gDisplay, CurrentTime);
    XSetDashes(gDisplay, gXorGC, 0, kPlain, 2);
    return ended;
}

// Marks a drag of the bar for its length.
class Running {
public:
    Running() { gDragRunning = true; }
    ~Running() { gDragRunning = false; }
};

}  // namespace

bool TaskbarDragRunning() { return gDragRunning; }

void Taskbar::OnButton1Motion(Window w, const Point& press) {
    if (FixedTaskbar || gDragRunning) return;
    if (w == inner)
        DragToEdge(press);
    else if (w == frame)
        DragResize(press);
}

void Taskbar::DragResize(const Point& p0) {
    if (DisableDesktopChange || !gDisplay || !frame || position < 0 || position > 3) return;
    Running running;
    const Rect R0 = rects[position];
    const int rows0 = TaskbarRows;
    const Rect s = ScreenArea();
    const int Ws = static_cast<int>(s.width), Hs = static_cast<int>(s.height);
    const int rowHeight = gTaskbarRowHeight > 0 ? gTaskbarRowHeight : 1;
    Band band;
    if (!OpaqueResize) band.Show(R0);
    Rect proposed = R0;
    const auto propose = [&](const Point& p) {
        const int dx = p.x - p0.x, dy = p.y - p0.y;
        int x = R0.x, y = R0.y, w = static_cast<int>(R0.width), h = static_cast<int>(R0.height);
        switch (position) {
            case 0:
                y += dy, h -= dy;
                break;
            case 1:
                h += dy;
                break;
            case 2:
                w += dx;
                break;
            default:
                x += dx, w -= dx;
                break;
        }
        int rows = 1;
        if (IsHorizontal()) {
            h = std::max(6, std::min(h, Hs / 2));
            // Fewer rows keep their buttons' height: the bar stays thick
            // enough for one row of them (only the one row of a one-row
            // bar shrinks with its buttons).
            if (rows0 > 1) h = std::max(h, std::min(gTaskButtonHeight + 6, Hs / 2));
            if (position == 0) y = Hs - h;
            rows = h / rowHeight;
        } else {
            w = std::max(std::max(6, LeastVerticalWidth()), std::min(w, Ws / 2));
            if (position == 3) x = Ws - w;
            rows = w / rowHeight;
        }
        proposed = Rect{x, y, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        return rows < 1 ? 1 : rows;
    };
    const auto motion = [&](const Point& p) {
        const int rows = propose(p);
        if (OpaqueResize) {
            if (SameRect(proposed, rects[position])) return;
            rects[position] = proposed;
            SetPosition(position, false, false);
        } else {
            band.Show(proposed);
            TaskbarRows = rows;
        }
    };
    Point end;
    const bool ended = RunDrag(p0, gCursors[IsHorizontal() ? 2 : 1], motion, &end);
    band.Hide();
    if (!ended) {
        if (!OpaqueResize) TaskbarRows = rows0;
        return;
    }
    if (!SameRect(proposed, rects[position])) {
        rects[position] = proposed;
        SetPosition(position, false, true);
    }
    if (TaskbarRows != 0 && TaskbarRows != rows0) return;  // the rows changed, not the row
    if (!SameRect(rects[position], R0)) {
        const Rect& r = rects[position];
        SetHeight(static_cast<int>(IsHorizontal() ? r.height : r.width));
    }
}

void Taskbar::DragToEdge(const Point& p0) {
    if (DisableDesktopChange || !gDisplay || !frame || position < 0 || position > 3) return;
    const Rect s = ScreenArea();
    const int Ws = static_cast<int>(s.width), Hs = static_cast<int>(s.height);
    // The two outermost pixels along the bar's own edge start nothing.
    const bool outer = (position == 0 && p0.y >= Hs - 2) || (position == 1 && p0.y <= 1) ||
                       (position == 2 && p0.x <= 1) || (position == 3 && p0.x >= Ws - 2);
    if (outer) return;
    Running running;
    Band band;
    if (!OpaqueMove) band.Show(CurrentRect());
    int edge = position;
    const auto motion = [&](const Point& p) {
        const int e = ScreenTriangle(p.x, p.y, Ws, Hs);
        if (e == edge) return;
        edge = e;
        if (OpaqueMove)
            SetPosition(edge, false, false);
        else
            band.Show(rects[edge]);
    };
    Point end;
    const bool ended = RunDrag(p0, None, motion, &end);
    band.Hide();
    if (!ended) return;
    SetPosition(ScreenTriangle(end.x, end.y, Ws, Hs), false, true);
    Raise();
}

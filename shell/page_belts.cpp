// The eight paging belts: invisible windows along the screen's edges and
// corners that switch the page when the pointer rests on them.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/callback.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/modal_wait.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "shell/menu.h"
#include "shell/paging.h"
#include "wm/window_query.h"

namespace {

// The belt cursors by index (gCursors: 1 horizontal, 2 vertical double
// arrow, 3 to 6 the corners top-left, top-right, bottom-left, bottom-right).
constexpr int kBeltCursor[Paging::kBeltCount] = {2, 2, 1, 1, 5, 6, 3, 4};

// The signs of a belt's direction (x, y).
constexpr int kBeltDir[Paging::kBeltCount][2] = {{0, 1},  {0, -1}, {-1, 0},  {1, 0},
                                                 {-1, 1}, {1, 1},  {-1, -1}, {1, -1}};

// The right and lower edges are outside: x 0 with width 5 holds 0 to 4. The casts keep the sums
// signed, so that negative coordinates compare properly.
bool InRect(const Rect& r, const Point& p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + static_cast<int>(r.width) &&
           p.y < r.y + static_cast<int>(r.height);
}

// The screen without its belts: 1920 by 1080 with a belt size of 2 gives 1916 by 1076 at (2, 2).
// When the belts leave no room the size is 0 and no point lies inside.
Rect InnerRect() {
    const int b = PagingBeltSize, w = static_cast<int>(gScreenRect.width),
              h = static_cast<int>(gScreenRect.height);
    return Rect{b, b, static_cast<uint32_t>(w - 2 * b > 0 ? w - 2 * b : 0),
                static_cast<uint32_t>(h - 2 * b > 0 ? h - 2 * b : 0)};
}

}  // namespace

// The corners are squares of the belt size and the edges fill the gaps between them, so that no
// two belts overlap. At 1920 by 1080 with size 2, the bottom belt is 1916 by 2 at (2, 1078).
Rect Paging::GetBeltRect(int index) const {
    const int b = PagingBeltSize, w = static_cast<int>(gScreenRect.width),
              h = static_cast<int>(gScreenRect.height);
    // A negative length becomes 0 before the cast, which would make it huge.
    auto R = [](int x, int y, int rw, int rh) {
        return Rect{x, y, static_cast<uint32_t>(rw > 0 ? rw : 0),
                    static_cast<uint32_t>(rh > 0 ? rh : 0)};
    };
    switch (index) {
        case kBottom:
            return R(b, h - b, w - 2 * b, b);
        case kTop:
            return R(b, 0, w - 2 * b, b);
        case kLeft:
            return R(0, b, b, h - 2 * b);
        case kRight:
            return R(w - b, b, b, h - 2 * b);
        case kBottomLeft:
            return R(0, h - b, b, b);
        case kBottomRight:
            return R(w - b, h - b, b, b);
        case kTopLeft:
            return R(0, 0, b, b);
        case kTopRight:
            return R(w - b, 0, b, b);
        default:
            return Rect{};
    }
}

// Meant for points on the screen but outside InnerRect, which callers test first. Other points are
// reported and give 0, which is also a real belt's index.
int Paging::BeltIndexAt(const Point& p) const {
    for (int i = 0; i < kBeltCount; ++i)
        if (InRect(GetBeltRect(i), p)) return i;
    AssertFailed("paging", 708);
    return 0;
}

bool Paging::IsBeltWindow(Window w) const {
    // A slot without a window holds 0, so window 0 must be turned away before the comparison.
    if (!w || PagingBeltSize <= 0) return false;
    for (Window b : belt)
        if (b == w) return true;
    return false;
}

// Slots and active flags are cleared together; a flag left set would keep UpdateBelts from mapping
// a new window.
void Paging::DestroyBelts() {
    for (int i = 0; i < kBeltCount; ++i) {
        if (belt[i] && gDisplay) {
            XErrorTrap trap;
            XDestroyWindow(gDisplay, belt[i]);
        }
        belt[i] = 0;
        beltActive[i] = false;
    }
}

// Builds the belts anew from the present screen and belt size; when paging is off or the size is
// 0, the old ones are just removed.
void Paging::CreateBelts() {
    DestroyBelts();
    if (!gDisplay || IsOff() || PagingBeltSize <= 0) return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = EnterWindowMask | LeaveWindowMask | PointerMotionMask | Button1MotionMask;
    for (int i = 0; i < kBeltCount; ++i) {
        const Rect r = GetBeltRect(i);
        // An InputOnly window takes pointer events without drawing anything, and must have depth 0
        // and border 0. A side of 0 becomes 1, as X refuses empty windows. The windows stay
        // unmapped until UpdateBelts.
        belt[i] =
            XCreateWindow(gDisplay, gRoot, r.x, r.y, r.width ? r.width : 1, r.height ? r.height : 1,
                          0, 0, InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    }
    UpdateBelts();
    SetBeltCursors(false);
}

void Paging::SetBeltCursors(bool redefine) {
    if (!gDisplay) return;
    for (int i = 0; i < kBeltCount; ++i) {
        if (!belt[i]) continue;
        if (redefine) XUndefineCursor(gDisplay, belt[i]);
        XDefineCursor(gDisplay, belt[i], gCursors[kBeltCursor[i]]);
    }
}

// Keeps origin within the page grid and maps the belts behind which there is still something to
// page to.
void Paging::UpdateBelts() {
    const bool haveBelts = PagingBeltSize > 0 && gDisplay;
    // Maps or unmaps on a change only, so beltActive has to match the window's real state at all
    // times.
    auto show = [&](int i, bool on) {
        if (!haveBelts || !belt[i]) return;
        if (on && !beltActive[i])
            XMapRaised(gDisplay, belt[i]);
        else if (!on && beltActive[i])
            XUnmapWindow(gDisplay, belt[i]);
        beltActive[i] = on;
    };
    if (!UsePager) {
        for (int i = 0; i < kBeltCount; ++i) show(i, false);
        return;
    }
    const Point first = FirstOrigin(), last = LastOrigin();
    bool left = true, right = true, top = true, bottom = true;
    // At the first origin there is nothing further left, so the left belt goes. With a single
    // column of pages both tests hold and both side belts go.
    if (origin.x <= first.x) origin.x = first.x, left = false;
    if (origin.x >= last.x) origin.x = last.x, right = false;
    if (origin.y <= first.y) origin.y = first.y, top = false;
    if (origin.y >= last.y) origin.y = last.y, bottom = false;
    // Comes after the limits above, because origin must be kept in range even when there are no
    // belts.
    if (!haveBelts) return;
    show(kLeft, left);
    show(kRight, right);
    show(kTop, top);
    show(kBottom, bottom);
    // A corner pages both ways at once and is shown only when both directions are open.
    show(kBottomLeft, bottom && left);
    show(kBottomRight, bottom && right);
    show(kTopLeft, top && left);
    show(kTopRight, top && right);
}

void Paging::RaiseBelts() {
    if (!gDisplay) return;
    for (int i = 0; i < kBeltCount; ++i)
        if (belt[i] && beltActive[i]) XRaiseWindow(gDisplay, belt[i]);
}

// Returns the shift asked for, or a zero point when the window is no belt. The origin is changed
// first and SwitchTo gets the old one to compare with.
Point Paging::PageByBelt(Window w, bool hideTaskbar) {
    int index = -1;
    for (int i = 0; i < kBeltCount; ++i)
        if (w && belt[i] == w) index = i;
    if (index < 0) return Point{};
    const int m = PagingMovement;
    const int W = static_cast<int>(gScreenRect.width), H = static_cast<int>(gScreenRect.height);
    // PagingMovement is a percentage of the screen: 50 on a screen 1920 by 1080 gives (-960, 540)
    // for the bottom left corner.
    const Point d{kBeltDir[index][0] * (m * W / 100), kBeltDir[index][1] * (m * H / 100)};
    const Point old = origin;
    origin.x += d.x;
    origin.y += d.y;
    SwitchTo(old, hideTaskbar);
    if (gDisplay) {
        Window root, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned int mask;
        if (XQueryPointer(gDisplay, gRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
            const int b = PagingBeltSize;
            // The pointer goes back by the shift to stay over the same spot of the desktop: at
            // 1919 after a shift of 960 it lands on 959. A full shift of 1920 gives -1, which the
            // limits raise to the belt size, so that it does not land on the opposite belt.
            int x = rx - d.x, y = ry - d.y;
            if (x > W - b - 1) x = W - b - 1;
            if (x < b) x = b;
            if (y > H - b - 1) y = H - b - 1;
            if (y < b) y = b;
            XWarpPointer(gDisplay, None, gRoot, 0, 0, 0, 0, x, y);
        }
    }
    // No sound when the switch left the origin where it was, as at the edge of the grid.
    if (origin != old) PlaySound(PagingSound, false);
    return d;
}

// Moves the pointer on in the belt's direction and returns by how much: 20 at the bottom left
// corner gives (-20, 20).
Point Paging::PushPointer(int i) {
    const int s = PagingShiftCursor;
    if (PagingBeltSize <= 0 || s == 0) return Point{};
    const Point shift{kBeltDir[i][0] * s, kBeltDir[i][1] * s};
    // Without a target window the warp is relative to the pointer's present place.
    XWarpPointer(gDisplay, None, None, 0, 0, 0, 0, shift.x, shift.y);
    return shift;
}

// The belt check for a running drag: it blocks for the resistance time, then pages. The result is
// how far desktop and pointer moved together, for the drag to add; zero means that no switch took
// place.
Point Paging::BeltEntered(const Point& p) {
    if (PagingBeltSize <= 0 || !gDisplay || IsAnyMenuMapped()) return Point{};
    const Rect inner = InnerRect();
    if (InRect(inner, p)) return Point{};
    const int i = BeltIndexAt(p);
    if (!beltActive[i] || !belt[i]) return Point{};
    // The drag's loop waits here: a motion back inside or the belt's leave
    // ends the wait, and so does a termination request.
    const long end = ModalClockMs() + PagingResistance;
    for (;;) {
        XEvent ev;
        // Motion along the belt is swallowed and does not extend the wait, since the end time was
        // fixed before the loop.
        if (XCheckTypedEvent(gDisplay, MotionNotify, &ev)) {
            if (InRect(inner, Point{ev.xmotion.x_root, ev.xmotion.y_root})) return Point{};
            continue;
        }
        if (XCheckTypedWindowEvent(gDisplay, belt[i], LeaveNotify, &ev)) return Point{};
        const long left = end - ModalClockMs();
        if (left <= 0) break;
        if (!WaitForModalInput(nullptr, left)) return Point{};
    }
    Point d = PageByBelt(belt[i], true);
    // The frames follow the drag at once.
    FinishSwitch();
    // The sync brings in the exposures the switch caused, so that they are handled now and not
    // only after the drag.
    XSync(gDisplay, False);
    XEvent ev;
    while (XCheckTypedEvent(gDisplay, Expose, &ev)) gEvent.HandleExpose(&ev.xexpose);
    const Point shift = PushPointer(i);
    d.x += shift.x;
    d.y += shift.y;
    return d;
}

// The counterpart of BeltEntered outside a drag: it does not wait but arms a timer and remembers
// the belt for BeltResisted.
void Paging::BeltCrossed(const Point& p) {
    if (PagingBeltSize <= 0 || !gDisplay || !gTimer || IsAnyMenuMapped()) return;
    if (InRect(InnerRect(), p)) return;
    const int i = BeltIndexAt(p);
    if (!beltActive[i] || !belt[i]) return;
    // Each crossing starts the resistance anew.
    armedBelt = i;
    gTimer->ResetTimeout(new Callback<Paging>(this, &Paging::BeltResisted));
    gTimer->SetTimeout(static_cast<uint64_t>(PagingResistance),
                       new Callback<Paging>(this, &Paging::BeltResisted));
}

void Paging::BeltResisted() {
    // Taken and cleared at once, so that one crossing pages at most once. The conditions are
    // tested again because they may have changed while the timer ran.
    const int i = armedBelt;
    armedBelt = -1;
    if (i < 0 || PagingBeltSize <= 0 || !gDisplay || IsAnyMenuMapped() || !beltActive[i] ||
        !belt[i])
        return;
    // Pages only when the pointer rests on the same belt.
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    if (!XQueryPointer(gDisplay, gRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) return;
    const Point p{rx, ry};
    // InnerRect is asked first, since BeltIndexAt reports an error for a point inside it.
    if (InRect(InnerRect(), p) || BeltIndexAt(p) != i) return;
    PageByBelt(belt[i], true);
    // The push follows the switch, because PageByBelt sets the pointer to an absolute place and
    // would work from the pushed position otherwise.
    PushPointer(i);
}

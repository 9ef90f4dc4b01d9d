// The taskbar among the other windows: mapping, raising and lowering it,
// and the auto-hide that slides it to a 2-pixel strip and back, armed by
// the pointer leaving and entering the bar.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "shell/toolbar_menu.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"

namespace {

// Uses the root window's frame as long as it has a size, and the whole screen when gRootLumo is
// missing or either side of its frame is 0.
Rect ScreenArea() {
    if (gRootLumo && gRootLumo->frameRect.width && gRootLumo->frameRect.height)
        return gRootLumo->frameRect;
    return gScreenRect;
}

}  // namespace

// Leaves 2 pixels of the bar visible at the edge chosen by position. On an area 1080 high,
// position 0 puts the frame's top at 1078; a bar 40 high in position 1 gets y = 2 - 40 = -38, so
// its last two rows show. The strip must stay reachable, because the pointer entering the frame is
// what arms Show.
Point Taskbar::HiddenOrigin() const {
    const Rect s = ScreenArea();
    const Rect& r = CurrentRect();
    switch (position) {
        case 0:
            return Point{0, static_cast<int>(s.height) - 2};
        case 1:
            return Point{0, 2 - static_cast<int>(r.height)};
        case 2:
            return Point{2 - static_cast<int>(r.width), 0};
        default:
            return Point{static_cast<int>(s.width) - 2, 0};
    }
}

void Taskbar::Unmap() {
    EndSlide();
    mapped = false;
    if (gDisplay && frame) XUnmapWindow(gDisplay, frame);
    UpdateWorkArea(false);
}

void Taskbar::Lower() {
    if (!OnTopTaskbar && gDisplay && frame) XLowerWindow(gDisplay, frame);
    UpdateWorkArea(false);
}

void Taskbar::ArmHide() {
    if (gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(TaskbarHideDelay),
                           new Callback<Taskbar>(this, &Taskbar::Hide));
}

void Taskbar::ArmShow() {
    if (gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(TaskbarShowDelay),
                           new Callback<Taskbar>(this, &Taskbar::Show));
}

void Taskbar::StartSlide(bool showing, const Point& from, const Point& to) {
    // A slide still running is finished, follow-up work included, before its fields are
    // overwritten.
    EndSlide();
    slide = Slide{true, showing, from, to, GradTaskbarMotionSpeed, GradTaskbarMotionSpeed};
    // Without steps (or a queue) the bar goes to its end at once.
    if (slide.steps < 1 || !gTimer) slide.left = 0;
    // The first step is taken at once, so n steps need n - 1 waits of 10 ms.
    SlideStep();
}

// Step k of n stands (n - k) / n of the way, the last one on the target.
void Taskbar::SlideStep() {
    if (!slide.running) return;
    if (slide.left > 0) --slide.left;
    if (gDisplay && frame) {
        XErrorTrap trap;
        const int n = slide.steps > 0 ? slide.steps : 1, k = slide.left;
        const Point& a = slide.from;
        const Point& t = slide.to;
        // Measured back from the target, so integer rounding cannot miss the end. From y = 1040 to
        // 1078 in 4 steps, k = 3 gives 1078 - 38 * 3 / 4 = 1050, then come 1059, 1069 and 1078.
        XMoveWindow(gDisplay, frame, t.x + (a.x - t.x) * k / n, t.y + (a.y - t.y) * k / n);
        XFlush(gDisplay);
    }
    if (slide.left > 0) {
        gTimer->SetTimeout(10, new Callback<Taskbar>(this, &Taskbar::SlideStep));
        return;
    }
    // Cleared before the follow-up, so that an EndSlide reached from there returns at once instead
    // of stepping again.
    slide.running = false;
    if (slide.showing)
        AfterShow();
    else
        AfterHide();
}

void Taskbar::EndSlide() {
    if (!slide.running) return;
    if (gTimer) gTimer->ResetTimeout(new Callback<Taskbar>(this, &Taskbar::SlideStep));
    // With no steps left, the direct call puts the frame on its target and runs AfterHide or
    // AfterShow before EndSlide returns.
    slide.left = 0;
    SlideStep();
}

void Taskbar::Hide() {
    if (hidden) return;
    if (gStartMenu && gStartMenu->shown) return;
    // Set as the slide starts, not when it ends, so a Show during the slide is accepted and a
    // second Hide is ignored.
    hidden = true;
    const Rect& r = CurrentRect();
    StartSlide(false, Point{r.x, r.y}, HiddenOrigin());
}

void Taskbar::AfterHide() {
    if (gDisplay && frame) XClearWindow(gDisplay, frame);
    if (OnTopTaskbar)
        Raise();
    else
        UpdateWorkArea(false);
}

void Taskbar::Show() {
    if (!hidden) return;
    hidden = false;
    const Rect& r = CurrentRect();
    StartSlide(true, HiddenOrigin(), Point{r.x, r.y});
}

void Taskbar::AfterShow() {
    if (gDisplay && frame) XClearWindow(gDisplay, frame);
    DrawFrame(false);
    Raise();
    if (TaskbarAutoHide) {
        ArrangeButtons(true, true, true);
        DrawClock();
        UpdateKbIndicator();
    }
}

void Taskbar::OnEnter(Window w, int mode) {
    if (w == tray) OnClockEnter();
    // NotifyUngrab marks a crossing caused by a grab ending rather than by the pointer moving, so
    // it arms nothing.
    if (w != frame || !TaskbarAutoHide || mode == NotifyUngrab || !hidden) return;
    ArmShow();
}

void Taskbar::OnLeave(Window w, int rootX, int rootY, int mode) {
    if (w == tray) CancelClockTooltip();
    if (w != frame || !TaskbarAutoHide || mode == NotifyUngrab || hidden) return;
    if (IsAnyMenuMapped()) return;
    Rect a;
    GetWorkArea(&a);
    const bool inside = rootX >= a.x && rootY >= a.y && rootX < a.x + static_cast<int>(a.width) &&
                        rootY < a.y + static_cast<int>(a.height);
    // Only a pointer that went into the work area arms the hiding; one that left the frame towards
    // other places leaves the bar out.
    if (inside) ArmHide();
}

void Taskbar::OnButtonPress(Window) {
    HideAllMenus(false, false);
    HideAllTooltips();
    if (!OnTopTaskbar) Raise();
}

void Taskbar::OnButton3Press(const XButtonEvent* ev) {
    if (!ev) return;
    if (ev->window == tray) {
        OnClockButton3Press(ev);
        return;
    }
    HideAllMenus(false, false);
    HideAllTooltips();
    if (ev->window == inner)
        OpenToolbarMenuAt(this, Point{ev->x, ev->y}, Point{ev->x_root, ev->y_root});
    // The taskbar menu is the fallback: it opens when the attempt above left no quick-launch menu
    // shown.
    if (!gToolbarMenu || !gToolbarMenu->shown) OpenMenuAt(ev->x_root, ev->y_root);
}

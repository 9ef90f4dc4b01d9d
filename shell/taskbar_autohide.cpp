// The taskbar among the other windows: mapping, raising and lowering it,
// and the auto-hide that slides it to a 2-pixel strip and back, armed by
// the pointer leaving and entering the bar.
#include <X11/Xlib.h>
#include <unistd.h>

#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "shell/toolbar_menu.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"

namespace {

Rect ScreenArea() {
    if (gRootLumo && gRootLumo->frameRect.width && gRootLumo->frameRect.height)
        return gRootLumo->frameRect;
    return gScreenRect;
}

// Slides the frame from one point to another in n steps of 10 ms, the last
// one on the target; at once for n below 1.
void Slide(Window frame, int x0, int y0, int xt, int yt) {
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    const int n = GradTaskbarMotionSpeed;
    if (n < 1) {
        XMoveWindow(gDisplay, frame, xt, yt);
        return;
    }
    for (int k = n - 1; k >= 0; --k) {
        XMoveWindow(gDisplay, frame, xt + (x0 - xt) * k / n, yt + (y0 - yt) * k / n);
        XFlush(gDisplay);
        usleep(10000);
    }
}

}  // namespace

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

void Taskbar::Hide() {
    if (hidden) return;
    if (gStartMenu && gStartMenu->shown) return;
    hidden = true;
    const Rect& r = CurrentRect();
    const Point t = HiddenOrigin();
    Slide(frame, r.x, r.y, t.x, t.y);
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
    const Point s = HiddenOrigin();
    Slide(frame, s.x, s.y, r.x, r.y);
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
    if (w != frame || !TaskbarAutoHide || mode == NotifyUngrab || !hidden) return;
    ArmShow();
}

void Taskbar::OnLeave(Window w, int rootX, int rootY, int mode) {
    if (w == tray) CancelClockTooltip();
    if (w != frame || !TaskbarAutoHide || mode == NotifyUngrab || hidden) return;
    if (IsAnyMenuMapped()) return;
    Rect a;
    GetWorkArea(&a);
    const bool inside = rootX >= a.x && rootY >= a.y &&
                        rootX < a.x + static_cast<int>(a.width) &&
                        rootY < a.y + static_cast<int>(a.height);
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
    if (ev->window == inner) OpenToolbarMenuAt(this, Point{ev->x, ev->y}, Point{ev->x_root, ev->y_root});
    if (!gToolbarMenu || !gToolbarMenu->shown) OpenMenuAt(ev->x_root, ev->y_root);
}

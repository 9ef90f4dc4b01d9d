// Pointer handling on frames: presses, drags, releases and crossings on the
// title bar, the borders, the corners, the control button and (with a
// modifier) the client; and the page moves of a window.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "widgets/popup_hooks.h"
#include "widgets/tooltip.h"
#include "wm/control_menu.h"
#include "wm/ewmh_state.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/panels.h"
#include "wm/stacking.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

// Turns button, motion and crossing events on a frame into focus, stacking, moves, resizes and
// menus. A press on a frame part sets WS_DRAGGING, motion then moves the window from the title bar
// or resizes it from a border, and the release clears the flag. With the right modifier a press on
// the client does the same under an explicit pointer grab. The root record passes through the same
// handlers and branches off for the desktop's own actions.
extern bool gCloseMenuOnRelease;

namespace {
// The parameter is the event's modifier mask, not the window's state flags. AllMouseOps needs no
// key; AltMouseOps needs Mod1.
bool ModifierOps(unsigned int state) { return AllMouseOps || (AltMouseOps && (state & Mod1Mask)); }

// The resize direction of a border part; 10 (bottom-right) for any other.
int Direction(const Lumo* l, Window w, bool* isBorder) {
    // The codes are bits: left 4, right 8, top 1, bottom 2. A corner is the sum of its two sides,
    // so top left is 4 + 1 = 5 and bottom right 8 + 2 = 10.
    static const int kSide[4] = {4, 8, 1, 2};
    static const int kCorner[4] = {5, 9, 6, 10};
    for (int i = 0; i < 4; ++i) {
        if (w == l->sides[i]) {
            if (isBorder) *isBorder = true;
            return kSide[i];
        }
        if (w == l->corners[i]) {
            if (isBorder) *isBorder = true;
            return kCorner[i];
        }
    }
    if (isBorder) *isBorder = false;
    return 10;
}

// The control button and the client do not count, so a plain press on them does not start a drag.
bool IsFramePart(const Lumo* l, Window w) {
    if (w == l->titleBar || w == l->frame) return true;
    for (int i = 0; i < 4; ++i)
        if (w == l->sides[i] || w == l->corners[i] || w == l->edges[i]) return true;
    return false;
}

void RaiseFocusedForAutoRaise() {
    if (::AutoRaise && gFocusLumo && gFocusLumo != gAutoRaiseLumo) gFocusLumo->RaiseWindow(true);
}
}  // namespace

void Lumo::OnButton1Press(Window w, Time time, const Point& p, unsigned int modifiers) {
    if (this != gRootLumo && titleTooltip) titleTooltip->Cancel();
    if (UseTaskbar && TaskbarAutoHide && CurrentTaskbar() && !CurrentTaskbar()->hidden)
        CurrentTaskbar()->Hide();
    bool raised = false;
    const bool onCtrl = ctrlButton && w == ctrlButton;
    // Handled before the menus are hidden, because OnCtrlButtonPress has to see whether its own
    // menu is still open.
    if (onCtrl) {
        OnCtrlButtonPress(time, p, modifiers);
        return;
    }
    HideShellMenus(true, false);
    HideShellTooltips();
    if (gFocusLumo != this) SetFocus(true);
    // gFocusLumo is tested again, since the SetFocus above need not have made this window the
    // focused one.
    if (this != gRootLumo && gFocusLumo == this && !clientLost) {
        // The click-to-focus grab has done its work: the client gets its
        // plain button grabs back.
        if (clickFocusGrabCount > 1) {
            --clickFocusGrabCount;
        } else {
            clickFocusGrabCount = 0;
            XErrorTrap trap;
            // Removes all our button grabs on the client at once, which is why GrabButtons has to
            // follow.
            XUngrabButton(gDisplay, AnyButton, AnyModifier, client);
            GrabButtons();
        }
        SetFocusWindow(client, RevertToParent, CurrentTime, true);
    }
    NotifyDesktopChanged(DesktopChange::SelectionEnds);
    if (this == gRootLumo) {
        // A double click on the free desktop toggles the full-screen pager,
        // a single one starts the rubber band.
        const bool twice = IsDoubleClick(lastClientClick, time, lastClientPoint, p, false);
        lastClientClick = time;
        lastClientPoint = p;
        if (twice) {
            if (UsePager && CurrentPager()) RunFunction(ZORWM_TOGGLE_FULLSCREEN_PAGER);
        } else {
            NotifyDesktopPressed(p);
        }
        return;
    }
    // A press on the frame raises the window in any case; one on the client does so only with
    // ClickingRaises.
    if (ClickingRaises || w != client) {
        RaiseWindow(true);
        raised = true;
    }
    if (w == titleBar) OnTitleDoubleClick(time, p);
    if (IsFramePart(this, w)) state |= WS_DRAGGING;
    if (!raised && ::AutoRaise && gFocusLumo == this && gAutoRaiseLumo != this) RaiseWindow(true);
    // From here on only a press on the client with the mouse operations enabled is left.
    if (w != client || !ModifierOps(modifiers)) return;
    if (!HasFlag(WF_TRANSIENT) && IsDoubleClick(lastClientClick, time, lastClientPoint, p, false)) {
        lastClientClick = time;
        lastClientPoint = p;
        // Passes the stored title time as the new one, so the two times compared there are equal;
        // the client's own click was recorded just above.
        OnTitleDoubleClick(lastTitleClick, p);
        state |= WS_DRAGGING;
    } else if (!(state & WS_MAXIMIZED)) {
        lastClientClick = time;
        lastClientPoint = p;
        state |= WS_DRAGGING;
        // Held only while MoveWindow runs. Moving needs button 1 motion, and the release ends the
        // drag.
        GrabPointer(gDisplay, client, True, ButtonReleaseMask | Button1MotionMask, GrabModeAsync,
                    GrabModeAsync, None, None, CurrentTime);
        MoveWindow(p, true);
        UngrabPointer(gDisplay, CurrentTime);
    } else {
        // A maximized window is not moved, but the click is remembered so that a second one can
        // count as a double click.
        lastClientClick = time;
        lastClientPoint = p;
    }
}

void Lumo::OnBorderPress(Window w, Time, const Point& p, unsigned int modifiers) {
    if (this != gRootLumo && titleTooltip) titleTooltip->Cancel();
    bool border = false;
    // Only the border flag is wanted here; the direction itself is worked out again in
    // OnPointerMotion.
    Direction(this, w, &border);
    if (border) state |= WS_DRAGGING;
    RaiseFocusedForAutoRaise();
    if (this == gRootLumo || w != client || !ModifierOps(modifiers) || (state & WS_MAXIMIZED))
        return;
    state |= WS_DRAGGING;
    GrabPointer(gDisplay, client, True, ButtonReleaseMask | Button2MotionMask, GrabModeAsync,
                GrabModeAsync, None, None, CurrentTime);
    // A resize started inside the client has no border to follow, so it uses 10, the bottom-right
    // corner.
    ResizeWindow(p, 10, true);
    UngrabPointer(gDisplay, CurrentTime);
}

void Lumo::OnMenuButtonPress(Window w, Time, const Point& p, unsigned int) {
    HideShellMenus(true, false);
    HideShellTooltips();
    if (this != gRootLumo && titleTooltip) titleTooltip->Cancel();
    RaiseFocusedForAutoRaise();
    if (this == gRootLumo) {
        NotifyDesktopChanged(DesktopChange::SelectionEnds);
        if (gFocusLumo != this) SetFocus(true);
    } else {
        if (gFocusLumo != this) SetFocus(true);
        // A window that is not mapped cannot be raised into view, so it is restored instead.
        if (mapped)
            RaiseWindow(true);
        else
            RestoreWindow(true, true, true);
        // A press elsewhere on the window ends with focus and raise; only the title bar and the
        // control button open the menu.
        if (w != titleBar && w != ctrlButton) return;
    }
    if (!ctrlMenu) {
        AssertFailed("wm", __LINE__);
        return;
    }
    // The owner is set before the menu is placed and shown, so it is already this window when the
    // menu appears.
    SetControlMenuOwner(ctrlMenu, this);
    Point at;
    int gravity = 0;
    PlaceControlMenu(ctrlMenu, &at, p, &gravity);
    ShowControlMenu(ctrlMenu, at.x, at.y, gravity);
}

void Lumo::OnButtonRelease(Window) {
    state &= ~WS_DRAGGING;
    // The flag is global, so the first release handled by any record closes the menu.
    if (gCloseMenuOnRelease) {
        HideControlMenu(ctrlMenu);
        gCloseMenuOnRelease = false;
    }
}

void Lumo::OnPointerMotion(Window w, const Point& p, XMotionEvent*) {
    if (state & WS_MAXIMIZED) return;
    if (w == titleBar) {
        MoveWindow(p, true);
        return;
    }
    // A window that is neither side nor corner gives direction 10.
    ResizeWindow(p, Direction(this, w, nullptr), true);
}

void Lumo::OnTitleMotion(Window, const Point& p) {
    if (!(state & WS_MAXIMIZED)) MoveWindow(p, true);
}

void Lumo::RestartTooltip(Window w) {
    if (w == titleBar && titleTooltip && !titleTooltip->shown) titleTooltip->Restart();
}

void Lumo::OnEnter(Window w, unsigned int modifiers) {
    // Comes before the focus tests, so the full title also appears with click-to-focus. Only a
    // shortened title has one to show.
    if (w == titleBar && titleShortened && titleTooltip)
        titleTooltip->Schedule(Tooltip::kDefaultDelay);
    // Holding all keys of the mask keeps the focus where it is. With Control and Shift in the
    // mask, Control alone does not block it; a mask of 0 turns off focus by crossing altogether.
    if (NoFocusChangeMask == 0 || (modifiers & NoFocusChangeMask) == NoFocusChangeMask) return;
    if (ClickToFocus || (NoDesktopFocus && this == gRootLumo)) return;
    if ((state & WS_MINIMIZED) || HasFlag(WF_FOCUS_ON_CLICK) || gFocusLumo == this) return;
    // An open menu must not lose the focus because the pointer crosses a window on the way.
    if (AnyShellMenuShown()) return;
    if (::AutoRaise) RaiseWindow(false);
    SetFocus(true);
}

void Lumo::OnLeave(Window w) {
    if (w == titleBar && titleTooltip) titleTooltip->Cancel();
}

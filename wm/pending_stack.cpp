// Least forms of the frame's focus look,
// the pointer handling on frames and the page moves, until the frame's own
// pointer code, its look and the page grid exist. Each is defined here
// only; the code that takes one over deletes it here.
#include "wm/pending_stack.h"

#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/window_query.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "wm/ewmh_state.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/stacking.h"

void SetLumoFrameFocusLook(Lumo*, bool) {}

// Pointer handling on frames: focus and raise on a click, focus follows
// the pointer when asked. Moves, resizes, menus and tooltips come with the
// frame's own pointer code.
void Lumo::OnButton1Press(Window w, Time, const Point&, unsigned int) {
    if (this == gRootLumo) {
        if (gFocusLumo != this) SetFocus(true);
        return;
    }
    if (gFocusLumo != this) SetFocus(true);
    if (gFocusLumo == this && !clientLost) {
        // The click-to-focus grab has done its work: the client gets its
        // plain button grabs back.
        if (clickFocusGrabCount > 1) {
            --clickFocusGrabCount;
        } else {
            clickFocusGrabCount = 0;
            XErrorTrap trap;
            XUngrabButton(gDisplay, AnyButton, AnyModifier, client);
            GrabButtons();
        }
        SetFocusWindow(client, RevertToParent, CurrentTime, true);
    }
    if (ClickingRaises || w != client)
        RaiseWindow(true);
    else if (::AutoRaise && gAutoRaiseLumo != this)
        RaiseWindow(true);
}

void Lumo::OnBorderPress(Window, Time, const Point&, unsigned int) {
    if (::AutoRaise && gFocusLumo && gFocusLumo != gAutoRaiseLumo) gFocusLumo->RaiseWindow(true);
}

void Lumo::OnMenuButtonPress(Window, Time, const Point&, unsigned int) {
    if (this == gRootLumo) {
        if (gFocusLumo != this) SetFocus(true);
        return;
    }
    if (gFocusLumo != this) SetFocus(true);
    if (mapped) RaiseWindow(true);
}

void Lumo::OnButtonRelease(Window) { state &= ~WS_DRAGGING; }
void Lumo::OnPointerMotion(Window, const Point&, XMotionEvent*) {}
void Lumo::OnTitleMotion(Window, const Point&) {}
void Lumo::RestartTooltip(Window) {}

void Lumo::OnEnter(Window, unsigned int modifiers) {
    if (NoFocusChangeMask == 0 || (modifiers & NoFocusChangeMask) == NoFocusChangeMask) return;
    if (ClickToFocus || (NoDesktopFocus && this == gRootLumo)) return;
    if ((state & WS_MINIMIZED) || HasFlag(WF_FOCUS_ON_CLICK) || gFocusLumo == this) return;
    if (IsAnyMenuMapped()) return;
    if (::AutoRaise) RaiseWindow(false);
    SetFocus(true);
}

void Lumo::OnLeave(Window) {}

// One page is all the grid has until pages switch: the page is recorded and
// announced.
bool Lumo::MoveToPage(int64_t newPage) {
    if (this == gRootLumo) return false;
    if (newPage < 0) {
        SetFlags(WF_STICKY);
        SetWmDesktop(this, kAllPages);
    } else {
        ResetFlags(WF_STICKY);
        SetWmDesktop(this, newPage);
    }
    return true;
}

// Least forms until their owners offer them. The pointer operations of the
// frames are weak so that the frame's own pointer code replaces them.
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

void MoveLumoInteractively(Lumo*, int, int, bool) {}
void ResizeLumoInteractively(Lumo*, int, int, int, bool) {}
void SetLumoFrameFocusLook(Lumo*, bool) {}

// Pointer handling on frames: focus and raise on a click, focus follows
// the pointer when asked. Moves, resizes, menus and tooltips come with the
// frame's own pointer code.
__attribute__((weak)) void Lumo::OnButton1Press(Window w, Time, const Point&, unsigned int) {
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

__attribute__((weak)) void Lumo::OnBorderPress(Window, Time, const Point&, unsigned int) {
    if (::AutoRaise && gFocusLumo && gFocusLumo != gAutoRaiseLumo) gFocusLumo->RaiseWindow(true);
}

__attribute__((weak)) void Lumo::OnMenuButtonPress(Window, Time, const Point&, unsigned int) {
    if (this == gRootLumo) {
        if (gFocusLumo != this) SetFocus(true);
        return;
    }
    if (gFocusLumo != this) SetFocus(true);
    if (mapped) RaiseWindow(true);
}

__attribute__((weak)) void Lumo::OnButtonRelease(Window) { state &= ~WS_DRAGGING; }
__attribute__((weak)) void Lumo::OnPointerMotion(Window, const Point&, XMotionEvent*) {}
__attribute__((weak)) void Lumo::OnTitleMotion(Window, const Point&) {}
__attribute__((weak)) void Lumo::RestartTooltip(Window) {}

__attribute__((weak)) void Lumo::OnEnter(Window, unsigned int modifiers) {
    if (NoFocusChangeMask == 0 || (modifiers & NoFocusChangeMask) == NoFocusChangeMask) return;
    if (ClickToFocus || (NoDesktopFocus && this == gRootLumo)) return;
    if ((state & WS_MINIMIZED) || HasFlag(WF_FOCUS_ON_CLICK) || gFocusLumo == this) return;
    if (IsAnyMenuMapped()) return;
    if (::AutoRaise) RaiseWindow(false);
    SetFocus(true);
}

__attribute__((weak)) void Lumo::OnLeave(Window) {}

__attribute__((weak)) void Lumo::GrabButtons() {
    if (!gDisplay || !client || client == gRoot || clientLost) return;
    unsigned int mods = AllMouseOps ? AnyModifier : (AltMouseOps ? Mod1Mask : 0);
    if (!AllMouseOps && !AltMouseOps) return;
    XErrorTrap trap;
    for (unsigned int b = Button1; b <= Button3; ++b)
        XGrabButton(gDisplay, b, mods, client, True, ButtonPressMask, GrabModeSync, GrabModeAsync,
                    None, gCursors[0]);
}

// One page is all the grid has until pages switch: the page is recorded and
// announced.
__attribute__((weak)) bool Lumo::MoveToPage(int64_t newPage) {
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


bool MoveLumoToPage(Lumo* lumo, int64_t page) { return lumo && lumo->MoveToPage(page); }

// A client's request to change its _NET_WM_STATE (the client message): each
// state atom named in the request has its block, tried in a fixed order.
#include <cstring>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/log.h"
#include "core/screens.h"
#include "widgets/frame_button.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/own_page.h"
#include "wm/window_observer.h"

namespace {

constexpr long kRemove = 0;
constexpr long kAdd = 1;
constexpr long kToggle = 2;

bool ValidAction(long action) {
    if (action == kRemove || action == kAdd || action == kToggle) return true;
    LogMessage("Unknow action %d in change window state event", static_cast<int>(action));
    return false;
}

// Whether to set a flag that is now `on`, for the action.
bool Wanted(long action, bool on) { return action == kAdd || (action == kToggle && !on); }

bool IsLauncher(const Lumo* l) { return l->name && std::strcmp(l->name, "launcher") == 0; }

void PutOnTopList(Lumo* l) {
    // Removing first keeps the window from being listed twice and moves one already listed to the
    // tail.
    gDesktop.onTopWindows.Remove(l);
    gDesktop.onTopWindows.InsertTail(l);
}

// Pagers and panels read the state list: it follows each change.
void WriteStateBit(Lumo* l, uint32_t bit, bool on) {
    if (on)
        AddNetWmState(l, bit);
    else
        RemoveNetWmState(l, bit);
}

void ChangeSticky(Lumo* l, long action) {
    bool on = l->HasFlag(WF_STICKY);
    bool want = Wanted(action, on);
    // A request for the value the window already has ends here, without a property write.
    if (want == on) return;
    if (want) {
        BringOntoVisiblePage(l);
        l->SetFlags(WF_STICKY);
    } else {
        l->ResetFlags(WF_STICKY);
    }
    l->SetFrameRect(l->frameRect, false, true);
    WriteStateBit(l, NET_WM_STATE_STICKY, want);
}

// Both directions are maximised or restored as one; there is no separate vertical or horizontal
// state here.
void ChangeMaximized(Lumo* l, long action) {
    bool on = (l->state & WS_MAXIMIZED) != 0;
    if (Wanted(action, on)) {
        if (on) return;
        // The frame button switches to kind 3 only when maximising succeeded; a restore sets it
        // back to kind 1.
        if (l->MaximizeWindow(true, false, false) && l->frameButtons[1])
            SetFrameButtonKind(l->frameButtons[1], 3);
    } else if (on) {
        if (l->frameButtons[1]) SetFrameButtonKind(l->frameButtons[1], 1);
        l->RestoreWindow(true, false, true);
    }
}

void ChangeSkipTaskbar(Lumo* l, long action) {
    bool on = l->HasFlag(WF_NO_TBUTTON);
    bool want = Wanted(action, on);
    if (want == on) return;
    if (want) {
        l->SetFlags(WF_NO_TBUTTON);
        NotifyWindowChanged(l, WindowChange::TaskbarSkipOn);
    } else {
        l->ResetFlags(WF_NO_TBUTTON);
        NotifyWindowChanged(l, WindowChange::TaskbarSkipOff);
    }
    WriteStateBit(l, NET_WM_STATE_SKIP_TASKBAR, want);
    // Sent after the flag and the property are both up to date, so whoever reads them in response
    // finds the new value.
    NotifyDesktopChanged(DesktopChange::TaskList);
}

void ChangeSkipPager(Lumo* l, long action) {
    bool on = l->HasFlag(WF_NO_PAGER);
    if (action == kToggle) {
        // A toggle flips the flag only.
        if (on)
            l->ResetFlags(WF_NO_PAGER);
        else
            l->SetFlags(WF_NO_PAGER);
        WriteStateBit(l, NET_WM_STATE_SKIP_PAGER, !on);
        return;
    }
    if (action == kAdd && !on) {
        l->SetFlags(WF_NO_PAGER);
        NotifyWindowChanged(l, WindowChange::PagerSkipOn);
        WriteStateBit(l, NET_WM_STATE_SKIP_PAGER, true);
    } else if (action == kRemove && on) {
        l->ResetFlags(WF_NO_PAGER);
        NotifyWindowChanged(l, WindowChange::PagerSkipOff);
        WriteStateBit(l, NET_WM_STATE_SKIP_PAGER, false);
    }
}

void ChangeHidden(Lumo* l, long action) {
    // The current value comes from WS_MINIMIZED, not from the property, so a HIDDEN atom the
    // client wrote itself does not count.
    bool on = (l->state & WS_MINIMIZED) != 0;
    if (Wanted(action, on)) {
        if (!on) l->MinimizeWindow(true, false, true);
    } else if (on) {
        l->RestoreWindow(true, false, true);
    }
}

void EnterFullscreen(Lumo* l) {
    l->stateBeforeFullscreen = l->state;
    // The taskbar gives way just for a window on screen area 0. taskbarHiddenForFullscreen
    // remembers that this window caused it, so that LeaveFullscreen does not enable an on-top
    // taskbar that was off beforehand.
    if (l->GetScreenArea() == 0 && OnTopTaskbar) {
        RunFunction(ZORWM_DISABLE_ONTOP_TASKBAR);
        l->taskbarHiddenForFullscreen = true;
    } else {
        l->taskbarHiddenForFullscreen = false;
    }
    // The rectangle to come back to is the client's, as maximising keeps it.
    if (!(l->state & WS_MAXIMIZED)) l->rectBeforeMaximize = l->clientRect;
    // Must be saved before the next line clears the low eight flag bits, since LeaveFullscreen
    // hands these flags back to SetFlags.
    l->flagsBeforeFullscreen = l->flags;
    l->ResetFlags(0xFF);
    l->SetFrameRect(gRootLumo ? gRootLumo->frameRect : gScreenRect, false, true);
    l->Relayout();
    // The launcher and windows kept at the bottom fill the screen without being lifted above the
    // others.
    if (!IsLauncher(l) && !l->HasFlag(WF_ONBOTTOM)) {
        l->SetFlags(WF_ONTOP);
        PutOnTopList(l);
        l->RaiseWindow(false);
        AddNetWmState(l, NET_WM_STATE_ABOVE);
    }
    l->state |= WS_FULLSCREEN;
    AddNetWmState(l, NET_WM_STATE_FULLSCREEN);
}

void LeaveFullscreen(Lumo* l) {
    RemoveNetWmState(l, NET_WM_STATE_FULLSCREEN);
    l->state &= ~WS_FULLSCREEN;
    // Otherwise the next focus would still find a note that the window had been lowered as a
    // full-screen window.
    l->fullscreenLowered = false;
    if (!IsLauncher(l) && !l->HasFlag(WF_ONBOTTOM)) {
        gDesktop.onTopWindows.Remove(l);
        l->ResetFlags(WF_ONTOP);
        ClearStackingState(l);
    }
    if (!OnTopTaskbar && l->taskbarHiddenForFullscreen) RunFunction(ZORWM_ENABLE_ONTOP_TASKBAR);
    l->taskbarHiddenForFullscreen = false;
    const Rect before = l->rectBeforeMaximize;
    if (!(l->stateBeforeFullscreen & WS_MAXIMIZED)) {
        l->SetFlags(static_cast<uint32_t>(l->flagsBeforeFullscreen));
        // A width or height of zero means there is no usable rectangle to return to, and the
        // window takes the work area instead.
        if (before.width && before.height) {
            l->clientRect = before;
            l->CalcFrameRect(l->clientRect, true, false, true);
        } else {
            l->frameRect = gWorkArea;
        }
    } else {
        l->SetFlags(static_cast<uint32_t>(l->flagsBeforeMaximize));
        // Cleared so that MaximizeWindow starts from a window that does not count as maximised.
        l->state &= ~WS_MAXIMIZED;
        if (l->MaximizeWindow(false, false, false) && l->frameButtons[1])
            SetFrameButtonKind(l->frameButtons[1], 3);
        // Maximised again from the full screen: the rectangle a restore goes
        // back to is still the one from before the first maximise.
        l->rectBeforeMaximize = before;
    }
    l->Relayout();
    l->RaiseWindow(false);
}

// False when the action was invalid (the request ends).
bool ChangeFullscreen(Lumo* l, long action) {
    // No map or arrange effect while the window changes its size.
    const int mapSpeed = GradWindowMapSpeed;
    // Both speeds are global settings, so they are saved here and put back below on every path,
    // including the one for an invalid action.
    const int arrangeSpeed = ArrangeWindowSpeed;
    GradWindowMapSpeed = 0;
    ArrangeWindowSpeed = 0;
    bool valid = ValidAction(action);
    if (valid) {
        bool on = (l->state & WS_FULLSCREEN) != 0;
        // With a valid action, a toggle goes into whichever branch fits the current state, while
        // adding to a full-screen window or removing from a normal one enters neither.
        if (!on && action != kRemove)
            EnterFullscreen(l);
        else if (on && action != kAdd)
            LeaveFullscreen(l);
    }
    GradWindowMapSpeed = mapSpeed;
    ArrangeWindowSpeed = arrangeSpeed;
    return valid;
}

void ChangeAbove(Lumo* l, long action) {
    // Top and bottom exclude each other, so the bottom flag goes first, whatever the action and
    // even when the window is already on top.
    l->ResetFlags(WF_ONBOTTOM);
    bool on = l->HasFlag(WF_ONTOP);
    if (Wanted(action, on)) {
        if (on) return;
        l->SetFlags(WF_ONTOP);
        PutOnTopList(l);
        l->RaiseWindow(true);
        AddNetWmState(l, NET_WM_STATE_ABOVE);
    } else if (on) {
        l->ResetFlags(WF_ONTOP);
        gDesktop.onTopWindows.Remove(l);
        ClearStackingState(l);
    }
}

void ChangeBelow(Lumo* l, long action) {
    // The on-top flag and the list entry are dropped for all three actions, before the bottom flag
    // is looked at.
    if (l->HasFlag(WF_ONTOP)) {
        l->ResetFlags(WF_ONTOP);
        gDesktop.onTopWindows.Remove(l);
    }
    // Unlike ChangeAbove, adding a state that is already set is not skipped: the window is lowered
    // once more.
    if (Wanted(action, l->HasFlag(WF_ONBOTTOM))) {
        l->SetFlags(WF_ONBOTTOM);
        l->LowerWindow();
        AddNetWmState(l, NET_WM_STATE_BELOW);
    } else {
        l->ResetFlags(WF_ONBOTTOM);
        ClearStackingState(l);
    }
}

void ChangeAttention(Lumo* l, long action) {
    // The property itself is the record of this state; no window flag is consulted.
    bool on = (GetNetWmState(l->client) & NET_WM_STATE_DEMANDS_ATTENTION) != 0;
    if (Wanted(action, on)) {
        // The window that has the focus already has the user's attention, so a request to add the
        // state is ignored for it.
        if (on || l == gFocusLumo) return;
        AddNetWmState(l, NET_WM_STATE_DEMANDS_ATTENTION);
        NotifyWindowChanged(l, WindowChange::AttentionOn);
    } else if (on) {
        RemoveNetWmState(l, NET_WM_STATE_DEMANDS_ATTENTION);
        NotifyWindowChanged(l, WindowChange::AttentionOff);
    }
}

}  // namespace

void KeepFullscreenAboveOnlyFocused(Lumo* focused) {
    if (!focused) return;
    // The mark is cleared whether or not the lift follows. A window that has left full screen, or
    // is now kept at the bottom, stays where it is.
    if (focused->fullscreenLowered) {
        focused->fullscreenLowered = false;
        if ((focused->state & WS_FULLSCREEN) && !focused->HasFlag(WF_ONBOTTOM)) {
            focused->SetFlags(WF_ONTOP);
            PutOnTopList(focused);
            focused->RaiseWindow(true);
        }
        return;
    }
    // Focus on the root window or on another full-screen window leaves the full-screen windows as
    // they are.
    if (focused == gRootLumo || (focused->state & WS_FULLSCREEN)) return;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (l == focused || l == gRootLumo || !(l->state & WS_FULLSCREEN)) continue;
        if (!l->HasFlag(WF_ONTOP) || IsLauncher(l)) continue;
        // Its own dialogs keep it where it is.
        if (focused->transientOwner == l || focused->GetTopTransientOwner() == l) continue;
        // The loop walks gDesktop.windows while the removal is from onTopWindows, so the walk is
        // not disturbed. The mark set below is what allows the next focus to lift this window
        // again.
        l->ResetFlags(WF_ONTOP);
        gDesktop.onTopWindows.Remove(l);
        l->fullscreenLowered = true;
    }
}

// The order of the blocks counts, not the order of the atoms: with a1 ABOVE and a2 STICKY, sticky
// is handled first. A return ends the whole request, so naming MODAL discards the other atom too,
// whereas SHADED comes after the sticky and maximise blocks have had their turn.
void HandleNetWmStateChange(Lumo* l, long action, Atom a1, Atom a2) {
    if (!l) return;
    // None is rejected up front, so an unused second atom cannot match a state atom that is None.
    auto names = [a1, a2](Atom a) { return a != None && (a1 == a || (a2 != None && a2 == a)); };
    auto notImplemented = [a1]() {
        LogMessage("Changes in _NET_WM_STATE_...(Atom %d) not implemented yet",
                   static_cast<int>(a1));
    };
    if (names(XA_NET_WM_STATE_MODAL)) {
        notImplemented();
        return;
    }
    if (names(XA_NET_WM_STATE_STICKY)) {
        if (!ValidAction(action)) return;
        ChangeSticky(l, action);
    }
    // One call serves both atoms. Clients commonly name the two together, and with a block for
    // each a toggle would maximise the window and at once restore it.
    if (names(XA_NET_WM_STATE_MAXIMIZED_VERT) || names(XA_NET_WM_STATE_MAXIMIZED_HORZ)) {
        if (!ValidAction(action)) return;
        ChangeMaximized(l, action);
    }
    if (names(XA_NET_WM_STATE_SHADED)) {
        notImplemented();
        return;
    }
    if (names(XA_NET_WM_STATE_SKIP_TASKBAR)) {
        if (!ValidAction(action)) return;
        ChangeSkipTaskbar(l, action);
    }
    if (names(XA_NET_WM_STATE_SKIP_PAGER)) {
        if (!ValidAction(action)) return;
        ChangeSkipPager(l, action);
    }
    if (names(XA_NET_WM_STATE_HIDDEN)) {
        if (!ValidAction(action)) return;
        ChangeHidden(l, action);
    }
    if (names(XA_NET_WM_STATE_FULLSCREEN)) {
        if (!ChangeFullscreen(l, action)) return;
    }
    if (names(XA_NET_WM_STATE_ABOVE)) {
        if (action == kRemove || action == kAdd || action == kToggle) {
            ChangeAbove(l, action);
        } else {
            // The block has cleared the bottom flag before it meets the
            // invalid action.
            l->ResetFlags(WF_ONBOTTOM);
            ValidAction(action);
            return;
        }
    }
    if (names(XA_NET_WM_STATE_BELOW)) {
        if (action == kRemove || action == kAdd || action == kToggle) {
            ChangeBelow(l, action);
        } else {
            if (l->HasFlag(WF_ONTOP)) {
                l->ResetFlags(WF_ONTOP);
                gDesktop.onTopWindows.Remove(l);
            }
            ValidAction(action);
            return;
        }
    }
    if (names(XA_NET_WM_STATE_DEMANDS_ATTENTION)) {
        if (!ValidAction(action)) return;
        ChangeAttention(l, action);
    }
}

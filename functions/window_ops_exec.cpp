// The window function executor: functions 22 to 54, 64 and 184 to 186 on
// one managed window.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/window_ops.h"
#include "services/sound.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "widgets/frame_button.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/maximize_geometry.h"
#include "wm/own_page.h"
#include "wm/resize_increments.h"
#include "wm/window_query.h"

namespace {

// Relies on the numbers from ZORWM_MINIMIZE to ZORWM_TBTN_RIGHT, and the three WINPROP ones, being
// contiguous. A number inside a range that has no case in ExecWindowOp still counts as handled and
// does nothing.
bool IsWindowOp(uint32_t n) {
    return (n >= ZORWM_MINIMIZE && n <= ZORWM_TBTN_RIGHT) || n == ZORWM_WINDOW_SET_FOCUS ||
           (n >= ZORWM_WINPROP_ADD && n <= ZORWM_WINPROP_EDIT);
}

void KillClient(Lumo* l) {
    if (!gDisplay || !l->client || l->clientLost) return;
    // The client can vanish between the check above and the request, and XKillClient on a dead
    // window raises an X error; the trap is held around the call for that.
    XErrorTrap trap;
    XKillClient(gDisplay, l->client);
    XFlush(gDisplay);
}

// For the root window, closing means ending the session: by the shutdown dialog when there is one,
// otherwise by the exit function.
void CloseWindow(Lumo* l) {
    if (l == gRootLumo) {
        if (gHaveShutdownDialog)
            ExecCommand("vor-urezevod-ozaduz", nullptr, true, false);
        else
            ExecFunction(ZORWM_EXIT);
        return;
    }
    // A stopped process could not answer the delete message, so it is continued first.
    if (l->stopped) l->ToggleStopped();
    PlaySound(CloseSound, false);
    // Asked again before the flag is tested, so that the choice rests on the client's present
    // protocols. A client without WM_DELETE_WINDOW is cut off from the X server instead, which
    // takes all its windows with it.
    l->GetWMProtocols();
    if (l->HasFlag(WF_DELETE_WINDOW))
        l->SendMessage(XA_WM_DELETE_WINDOW);
    else
        KillClient(l);
}

// On top and on bottom exclude each other, so each of the two toggles clears the other's flag
// before setting its own.
void ToggleOnTop(Lumo* l) {
    l->ResetFlags(WF_ONBOTTOM);
    if (l->HasFlag(WF_ONTOP)) {
        SetOnTop(l, false);
        SetStackingState(l, kStackingNormal);
    } else {
        SetOnTop(l, true);
        SetStackingState(l, NET_WM_STATE_ABOVE);
    }
}

void ToggleOnBottom(Lumo* l) {
    // Goes through SetOnTop rather than clearing the flag directly, because the window must leave
    // the on-top list as well.
    if (l->HasFlag(WF_ONTOP)) SetOnTop(l, false);
    if (!l->HasFlag(WF_ONBOTTOM)) {
        l->SetFlags(WF_ONBOTTOM);
        SetStackingState(l, NET_WM_STATE_BELOW);
        l->LowerWindow();
    } else {
        l->ResetFlags(WF_ONBOTTOM);
        SetStackingState(l, kStackingNormal);
    }
}

void ToggleSticky(Lumo* l) {
    const bool on = !l->HasFlag(WF_STICKY);
    // The window is brought onto the visible page while WF_STICKY is still clear; the flag is then
    // in place before the frame and the published state are updated.
    if (on) BringOntoVisiblePage(l);
    if (on)
        l->SetFlags(WF_STICKY);
    else
        l->ResetFlags(WF_STICKY);
    l->SetFrameRect(l->frameRect, false, true);
    if (on)
        AddNetWmState(l, NET_WM_STATE_STICKY);
    else
        RemoveNetWmState(l, NET_WM_STATE_STICKY);
}

void ToggleFlag(Lumo* l, uint32_t bit) {
    if (l->HasFlag(bit))
        l->ResetFlags(bit);
    else
        l->SetFlags(bit);
    l->Relayout();
}

// The low byte of the flags holds the decorations. If even one bit is set they all go; only a
// window with none gets the full set.
void ToggleDecorations(Lumo* l) {
    if ((l->flags & 0xFF) == 0)
        l->SetFlags(WF_ALL_DECORATIONS);
    else
        l->ResetFlags(0xFF);
    if (l->state & WS_MAXIMIZED) {
        // The new flags are saved before the border is taken off, so the saved copy keeps a border
        // that this toggle switched on while the maximised window shows none.
        l->flagsBeforeMaximize = l->flags;
        l->ResetFlags(WF_BORDER);
    }
    l->Relayout();
}

// WF_NO_FOCUS and WF_NO_TBUTTON are negative flags: setting them takes the focus or the task
// button away. 0 means the number has no flag, and the executor then changes nothing.
uint32_t ToggledBit(uint32_t n) {
    switch (n) {
        case ZORWM_TOGGLE_FOCUS:
            return WF_NO_FOCUS;
        case ZORWM_TOGGLE_BORDER:
            return WF_BORDER;
        case ZORWM_TOGGLE_BORDER_EDGE:
            return WF_BORDER_EDGE;
        case ZORWM_TOGGLE_BUTTON1:
            return WF_BUTTON1;
        case ZORWM_TOGGLE_BUTTON2:
            return WF_BUTTON2;
        case ZORWM_TOGGLE_BUTTON3:
            return WF_BUTTON3;
        case ZORWM_TOGGLE_CTRLBTN:
            return WF_CTRLBTN;
        case ZORWM_TOGGLE_TBUTTON:
            return WF_NO_TBUTTON;
        case ZORWM_TOGGLE_TITLE:
            return WF_TITLE;
        default:
            return 0;
    }
}

int ExpandMask(uint32_t n) {
    switch (n) {
        case ZORWM_EXPAND_LEFT:
            return kExpandLeft;
        case ZORWM_EXPAND_RIGHT:
            return kExpandRight;
        case ZORWM_EXPAND_UP:
            return kExpandUp;
        case ZORWM_EXPAND_DOWN:
            return kExpandDown;
        default:
            return kExpandLeft | kExpandRight | kExpandUp | kExpandDown;
    }
}

}  // namespace

void SetOnTop(Lumo* l, bool on) {
    // Removed in both cases: a window that is already on top is thus never listed twice, but moves
    // to the end.
    gDesktop.onTopWindows.Remove(l);
    if (on) {
        l->SetFlags(WF_ONTOP);
        gDesktop.onTopWindows.InsertTail(l);
    } else {
        l->ResetFlags(WF_ONTOP);
    }
}

// Windows get their frame buttons with the frame look; one without a
// maximise button has no look to change.
void SetMaximizeButtonKind(Lumo* l, int kind) {
    if (l->frameButtons[1]) SetFrameButtonKind(l->frameButtons[1], kind);
}

// The move and resize functions: the window follows the arrow keys (and,
// once a key was pressed, the pointer); a resize starts at the bottom-right.
static void MoveOrResizeByKeys(Lumo* l, bool resize) {
    if (l->state & WS_MAXIMIZED) return;
    SetRootCursor(kMoveCursor);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The function may come from a key or the FIFO with no pointer event at hand, so the server is
    // asked for the position from which the move or resize starts.
    XQueryPointer(gDisplay, gRoot, &root, &child, &x, &y, &wx, &wy, &mask);
    l->state |= WS_DRAGGING;
    if (resize)
        l->ResizeWindow(Point{x, y}, kResizeBottom | kResizeRight, false);
    else
        l->MoveWindow(Point{x, y}, false);
    SetRootCursor(kArrowCursor);
}

int ExecWindowOp(uint32_t n, Lumo* l) {
    // Open menus are left alone for the start menu function; for every other number they are
    // hidden, even when it is then handed back with -1.
    if (n == ZORWM_POPUP_START_MENU) {
        HideAllTooltips();
        return -1;
    }
    HideAllMenus(true, false);
    HideAllTooltips();
    if (!IsWindowOp(n)) return -1;
    const bool root = l == gRootLumo;
    // The other window functions make no sense on the root window. They answer 1, so the caller
    // does not pass them on to ExecFunction.
    if (root && n != ZORWM_CLOSE && n != ZORWM_WINDOW_SET_FOCUS) return 1;
    switch (n) {
        case ZORWM_MINIMIZE:
            l->MinimizeWindow(true, true, true);
            break;
        case ZORWM_MAXIMIZE:
            if (!l->mapped || (l->state & WS_MAXIMIZED)) break;
            // The button changes to restore only when the window was really maximised.
            if (l->MaximizeWindow(true, true, false)) SetMaximizeButtonKind(l, 3);
            break;
        case ZORWM_RESTORE:
            // Tested before RestoreWindow, which can change these state bits. A window both
            // minimised and maximised keeps the restore look on its button.
            if ((l->state & WS_MAXIMIZED) && !(l->state & WS_MINIMIZED))
                SetMaximizeButtonKind(l, 1);
            l->RestoreWindow(true, true, true);
            break;
        case ZORWM_EXPAND:
        case ZORWM_EXPAND_LEFT:
        case ZORWM_EXPAND_RIGHT:
        case ZORWM_EXPAND_UP:
        case ZORWM_EXPAND_DOWN:
            l->ExpandWindow(ExpandMask(n), true);
            break;
        case ZORWM_MOVE:
        case ZORWM_RESIZE:
            MoveOrResizeByKeys(l, n == ZORWM_RESIZE);
            break;
        case ZORWM_RAISE:
            l->RaiseWindow(true);
            break;
        case ZORWM_LOWER:
            l->LowerWindow();
            break;
        case ZORWM_CLOSE:
            CloseWindow(l);
            break;
        case ZORWM_KILL:
            KillClient(l);
            break;
        case ZORWM_TOGGLE_ONTOP:
            ToggleOnTop(l);
            break;
        case ZORWM_TOGGLE_ONBOTTOM:
            ToggleOnBottom(l);
            break;
        case ZORWM_TOGGLE_STICKY:
            ToggleSticky(l);
            break;
        case ZORWM_TOGGLE_DECOR:
            ToggleDecorations(l);
            break;
        case ZORWM_RUN_ONE_MORE:
            RunOneMore(l);
            break;
        case ZORWM_CREATE_DESKTOP_ICON:
            // Desktop icons for windows come with the desktop-icon editor.
            break;
        case ZORWM_STOP_CONT:
            StopOrContinue(l);
            break;
        case ZORWM_SWALLOW:
            SwallowWindow(l);
            break;
        case ZORWM_TBTN_LEFT:
        case ZORWM_TBTN_RIGHT:
            MoveTaskButton(l, n == ZORWM_TBTN_LEFT);
            break;
        case ZORWM_WINDOW_SET_FOCUS:
            if (root) return ExecFunction(ZORWM_DESKTOP_FOCUS);
            l->SetFocus(true);
            if (AutoRaise) l->RaiseWindow(false);
            break;
        case ZORWM_WINPROP_ADD:
        case ZORWM_WINPROP_DEL:
        case ZORWM_WINPROP_EDIT:
            WindowPropertyRule(n, l);
            break;
        default:
            // Reached by the toggles that just flip one flag bit; those needing more work have
            // their own cases above.
            if (const uint32_t bit = ToggledBit(n)) ToggleFlag(l, bit);
            break;
    }
    return 1;
}

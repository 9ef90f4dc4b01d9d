// Restoring a window from the minimised or maximised state.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>

#include "config/variables.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/maximize.h"

namespace {

// The area of the screen the window's reference point lies in now.
Rect RestoreArea(const Lumo* l) { return MaximizeAreaRect(l->GetScreenArea(), false); }

// The flags saved at maximising or minimising; a record that never saved
// them (its state came from elsewhere) keeps its own.
void TakeSavedFlags(Lumo* l) {
    // WF_UNSET in the saved value marks that nothing was saved.
    if (!(l->flagsBeforeMaximize & WF_UNSET)) l->flags = l->flagsBeforeMaximize;
}

void SetBordersMapped(Lumo* l, bool map) {
    if (!gDisplay || !l->frame) return;
    XErrorTrap trap;
    for (int i = 0; i < 4; ++i) {
        for (Window w : {l->sides[i], l->corners[i]}) {
            if (!w) continue;
            if (map)
                XMapWindow(gDisplay, w);
            else
                XUnmapWindow(gDisplay, w);
        }
    }
}

}  // namespace

// A window both minimised and maximised comes back maximised, and a second call then restores its
// normal size. Each case sets frameRect, the start of the animation and the state bits to remove;
// the common tail applies them. Returns false, changing nothing, for the root record or a window
// in neither state.
bool Lumo::RestoreWindow(bool animate, bool withTransients, bool focus) {
    if (this == gRootLumo || !(state & (WS_MINIMIZED | WS_MAXIMIZED))) return false;
    WindowOpGrab grab;
    // Both are noted now because the branches below clear these bits in state.
    const bool minimized = (state & WS_MINIMIZED) != 0;
    const bool maximized = (state & WS_MAXIMIZED) != 0;
    if (minimized) ShowClientIconWindow(this, false);
    if (!CurrentPageGrid()) AssertFailed("resize_sp", 305);
    const Point origin = ShownPageOrigin();
    uint32_t toRemove = 0;
    Rect from;
    bool animateNow = false;
    if (minimized && maximized) {
        state &= ~WS_MINIMIZED;
        SetWMState(NormalState);
        const Rect area = RestoreArea(this);
        // The saved flags are not taken back here: the window is still maximised, and
        // flagsBeforeMaximize is needed when it leaves that state.
        ResetFlags(WF_BORDER);
        const Rect target = MaximizedFrameIn(this, area, &area);
        // The target is relative to the screen, while frameRect includes the page origin: with an
        // origin of 1920,0 a target x of 0 is stored as 1920. The animation takes the origin off
        // again.
        frameRect = Rect{target.x + origin.x, target.y + origin.y, target.width, target.height};
        PlaySound(RestoreUpSound, false);
        // Without a task button there is no rectangle to start from, so nothing is animated and
        // from stays unused.
        animateNow = UseTaskbar && animate && TaskButtonScreenRect(this, &from);
        toRemove = 0x80;
    } else if (minimized) {
        state &= ~(WS_MINIMIZED | WS_MAXIMIZED);
        SetWMState(NormalState);
        TakeSavedFlags(this);
        // Follows TakeSavedFlags so that the frame is calculated with the restored flags in place.
        // clientRect is used as it stands, since a window that was only minimised has no maximised
        // size to undo.
        CalcFrameRect(clientRect, true, false, true);
        PlaySound(RestoreUpSound, false);
        animateNow = UseTaskbar && animate && TaskButtonScreenRect(this, &from);
        if (animateNow && gDisplay && frame) {
            XErrorTrap trap;
            XMapRaised(gDisplay, frame);
        }
        toRemove = 0x80;
    } else {
        state &= ~(WS_MINIMIZED | WS_MAXIMIZED);
        const Rect area = RestoreArea(this);
        // Taken before the flags and clientRect are put back, so the animation starts from the
        // maximised frame.
        from = MaximizedFrameIn(this, area, &area);
        TakeSavedFlags(this);
        clientRect = rectBeforeMaximize;
        CalcFrameRect(clientRect, true, false, true);
        PlaySound(RestoreDownSound, false);
        animateNow = UseTaskbar && animate;
        toRemove = 0xC;
        // Tests the flag as just restored, not the one the window had while maximised.
        if (HasFlag(WF_BORDER)) SetBordersMapped(this, true);
    }
    if (animateNow) AnimateWindowFrame(this, from, LessOrigin(frameRect, origin));
    SetFrameRect(frameRect, true, true);
    if (HasFlag(WF_THIN_BORDER) && gDisplay && frame) {
        XErrorTrap trap;
        XSetWindowBorderWidth(gDisplay, frame, 1);
    }
    MapBorders();
    MapTitle();
    ConfigureFrame(true);
    ShowWindow(withTransients);
    // Comes after ShowWindow because X refuses the input focus to a window that is not viewable.
    if (focus) SetFocus(true);
    GoToOwnPage();
    // Sent once the frame has its final place, as a client inside a frame is not told by the
    // server when only the frame moves.
    SendConfigureNotify();
    RemoveNetWmState(this, toRemove);
    return true;
}

// Raising, lowering, mapping and unmapping of managed frames. The X server
// holds the stacking order; a raise rebuilds the part of it that matters:
// the windows kept above everything, the on-top windows with their
// transients, and the raised window with its transients.
#include "wm/stacking.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

#include "config/variables.h"
#include "core/callback.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/frame_button.h"
#include "wm/control_menu.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/panels.h"
#include "wm/property_reader.h"
#include "wm/stacking_effects.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

Lumo* gAutoRaiseLumo = nullptr;

bool IsStartPanelWindow(const Lumo* l) {
    return (l->res_class && std::strcmp(l->res_class, "Vud-iradi-dezed") == 0) ||
           (l->res_name && std::strcmp(l->res_name, "vud-iradi-dezed") == 0);
}

namespace {

bool IsOnScreenKeyboard(const Lumo* l) {
    return (l->res_class && std::strcmp(l->res_class, "der-urav") == 0) ||
           (l->res_name && std::strcmp(l->res_name, "der-urav") == 0);
}

bool ScreenLocked() { return gLockerUpQuery && gLockerUpQuery(); }

// Windows the taskbar and pager keep above the managed frames.
void AppendShellPrefix(Window* restack, int* count) {
    if (UsePager && OnTopPager && CurrentPager()) {
        bool embedded = !CurrentPager()->IsMaximized() && EmbeddedPager && CurrentTaskbar() &&
                        CurrentTaskbar()->pagerWindow;
        if (!embedded && CurrentPager()->frameWindow)
            restack[(*count)++] = CurrentPager()->frameWindow;
    }
    if (UseTaskbar && OnTopTaskbar && CurrentTaskbar() && CurrentTaskbar()->frame)
        restack[(*count)++] = CurrentTaskbar()->frame;
}

void RaiseShell() { NotifyDesktopChanged(DesktopChange::Raised); }

}  // namespace

void Lumo::RaiseWindow(bool immediately) {
    if (this == gRootLumo) return;
    if (HasFlag(WF_ONBOTTOM)) {
        gAutoRaiseLumo = this;
        return;
    }
    if (!immediately && ::AutoRaise && AutoRaiseDelay > 0 && gTimer) {
        // Bound to this record so that releasing the record cancels it.
        gTimer->SetTimeout(static_cast<uint64_t>(AutoRaiseDelay),
                           new Callback<Lumo>(this, &Lumo::AutoRaise));
        return;
    }
    if (!mapped || !gDisplay) {
        gAutoRaiseLumo = this;
        return;
    }
    const int capacity = gDesktop.windows.count;
    std::vector<Window> restack(static_cast<size_t>(capacity + kRestackSpare), 0);
    std::vector<Miniature*> miniatures;
    if (!HasFlag(WF_NO_PAGER)) miniatures.assign(static_cast<size_t>(capacity) + 1, nullptr);
    Miniature** minis = miniatures.empty() ? nullptr : miniatures.data();

    int prefix = 0;
    CollectOnTopWindows(restack.data(), &prefix);
    AppendShellPrefix(restack.data(), &prefix);

    int collected = 0;
    if (!HasFlag(WF_ONTOP)) {
        bool met = false;
        ListIterator<Lumo> it(gDesktop.onTopWindows);
        while (Lumo* l = it.Prev()) {
            if (!l->mapped) continue;
            l->CollectRestackWindows(restack.data(), minis, &collected, capacity, prefix);
            if (l == this) met = true;
        }
        if (!met) CollectRestackWindows(restack.data(), minis, &collected, capacity, prefix);
    } else {
        CollectRestackWindows(restack.data(), minis, &collected, capacity, prefix);
    }

    const int total = prefix + collected;
    // Frames already in this order (the same raise again) are not restacked.
    if (total > 0 && !RestackHolds(gDisplay, restack.data(), total)) {
        XErrorTrap trap;
        XRaiseWindow(gDisplay, restack[static_cast<size_t>(total - 1)]);
        RestackWindows(gDisplay, restack.data(), total);
    }
    // The bars first, while the order just set lets them see that they
    // stand above it already; the miniatures live in the pager's window.
    RaiseShell();
    if (UsePager && minis && minis[0]) NotifyWindowsRestacked(minis, collected);
    gAutoRaiseLumo = this;
}

void Lumo::AutoRaise() {
    // The record may have lost the focus meanwhile; it is read only when it
    // still holds it.
    if (gFocusLumo != this || !mapped) return;
    if (ControlMenuShown(ctrlMenu)) return;
    RaiseWindow(true);
}

void Lumo::CollectRestackWindows(Window* restack, Miniature** miniatures, int* collected,
                                 int capacity, int prefix) {
    if (!restack || !collected) return;
    for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next) {
        Lumo* t = n->item;
        if (t == this) continue;
        if (t->mapped) t->CollectRestackWindows(restack, miniatures, collected, capacity, prefix);
    }
    const int used = prefix + *collected;
    for (int i = 0; i < used; ++i)
        if (restack[i] == frame) return;
    if (*collected >= capacity) {
        // The array holds one entry per managed window: a longer walk
        // means a transient loop or a stale list. Nothing more is stored.
        AssertFailed("window", 471);
        return;
    }
    restack[used] = frame;
    if (UsePager && miniatures && miniature) miniatures[*collected] = miniature;
    ++*collected;
}

void Lumo::RestoreAndRaise(bool restore) {
    if (!restore) {
        RunWindowFunction(ZORWM_RESTORE, this);
        return;
    }
    if ((state & WS_MAXIMIZED) && !(state & WS_MINIMIZED)) {
        if (frameButtons[1])
            SetFrameButtonKind(frameButtons[1], 1);
        else
            AssertFailed("window", 434);
    }
    RestoreWindow(false, false, false);
    RaiseWindow(true);
}

void Lumo::LowerWindow() {
    if (this == gRootLumo || HasFlag(WF_ONTOP) || !mapped || !gDisplay) return;
    Window rootRet = 0, parentRet = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(gDisplay, gRoot, &rootRet, &parentRet, &children, &count)) return;
    Lumo* lowest = nullptr;
    for (unsigned int i = 0; i < count && !lowest; ++i) {
        XPointer data = nullptr;
        if (gLumoContext && XFindContext(gDisplay, children[i], gLumoContext, &data) == 0 && data)
            lowest = reinterpret_cast<Lumo*>(data);
    }
    if (children) XFree(children);
    if (!lowest || lowest == gRootLumo) return;
    if (lowest == this) {
        // Already the lowest frame; a frame that was never raised (kept at
        // the bottom from its first map) may still lie above the window
        // manager's own windows, so it goes to the very bottom.
        XErrorTrap trap;
        XLowerWindow(gDisplay, frame);
        return;
    }
    Window pair[2] = {lowest->frame, frame};
    RestackWindows(gDisplay, pair, 2);
    NotifyWindowChanged(this, WindowChange::Lowered);
}

void Lumo::MapWindow(bool withTransients) {
    mapped = true;
    if (!gDisplay) return;
    // When every child of the frame is to be shown, one request maps them
    // all (the title bar and the container are raised below as before).
    const bool allParts = frame && frame != gRoot && this != gRootLumo && HasFlag(WF_BORDER) &&
                          HasFlag(WF_BORDER_EDGE) && HasFlag(WF_TITLE) &&
                          (!ctrlButton || HasFlag(WF_CTRLBTN)) && !previewWindow &&
                          !frameButtons[0] && !frameButtons[1] && !frameButtons[2];
    // At the first showing the frame is not mapped yet and holds its parts
    // only: one request maps them all, and the edges that a frame without
    // them does not show go again before anything is seen.
    const bool firstWithBorder = !allParts && !bordersShown && !titleShown && frame &&
                                 frame != gRoot && this != gRootLumo && HasFlag(WF_BORDER) &&
                                 HasFlag(WF_TITLE) && titleBar && container;
    if (allParts) {
        XMapSubwindows(gDisplay, frame);
        bordersShown = true;
    } else if (firstWithBorder) {
        XMapSubwindows(gDisplay, frame);
        if (!HasFlag(WF_BORDER_EDGE))
            for (Window e : edges)
                if (e) XUnmapWindow(gDisplay, e);
        bordersShown = true;
    } else {
        MapBorders();
    }
    MapTitle(firstWithBorder);
    if (container && firstWithBorder)
        XRaiseWindow(gDisplay, container);
    else if (container)
        XMapRaised(gDisplay, container);
    XWindowAttributes a;
    bool ok;
    {
        XErrorTrap trap;
        ok = client && ReadWindowAttributes(client, &a);
        if (ok) {
            // The window manager does not want to see the client's own map.
            XSelectInput(gDisplay, client,
                         a.your_event_mask & ~(StructureNotifyMask | SubstructureNotifyMask));
            XMapWindow(gDisplay, client);
            XSelectInput(gDisplay, client, a.your_event_mask);
        }
    }
    if (!ok) {
        SetClientLost(true, "MapWindow()");
        return;
    }
    const Rect none{};
    // A frame still shrinking from its last unmap stays mapped, at its place.
    if (frame) StopFrameEffect(frame, EffectStop::Restore);
    if (frame && frame != gRoot) {
        if (StartMenuMapSpeed > 0 && IsStartPanelWindow(this)) {
            XResizeWindow(gDisplay, frame, 1, 1);
            XMapRaised(gDisplay, frame);
            int n = GradWindowMapSpeed >= 1 ? GradWindowMapSpeed : StartMenuMapSpeed + 3;
            AnimateMoveResize(frame, true, 6, n, none, none);
        } else if (IsOnScreenKeyboard(this)) {
            if (gLightPlatform) {
                XMapWindow(gDisplay, frame);
            } else {
                XResizeWindow(gDisplay, frame, 1, 1);
                XMapRaised(gDisplay, frame);
                AnimateMoveResize(frame, true, 8, GradWindowMapSpeed >= 1 ? GradWindowMapSpeed : 10,
                                  none, none);
            }
        } else if (GradWindowMapStyle != 0 && GradWindowMapSpeed >= 1 && !ScreenLocked()) {
            XResizeWindow(gDisplay, frame, 1, 1);
            XMapWindow(gDisplay, frame);
            AnimateMoveResize(frame, true, GradWindowMapStyle, GradWindowMapSpeed, none, none);
        } else {
            XMapWindow(gDisplay, frame);
        }
    }
    SetWMState(NormalState);
    NotifyWindowChanged(this, WindowChange::Mapped);
    if (!withTransients) return;
    for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next)
        if (n->item != this && n->item->shown) n->item->MapWindow(true);
}

void Lumo::ShowWindow(bool withTransients) {
    if (mapped) return;
    if (firstShow) {
        RaiseWindow(true);
        firstShow = false;
    }
    MapWindow(withTransients);
    shown = true;
    RaiseWindow(true);
    if (HasFlag(WF_NO_FOCUS)) return;
    if (TransientNotMinimizable && HasFlag(WF_TRANSIENT)) return;
    gFocusMgr.unmapped.Remove(this);
    if (!gFocusMgr.mapped.Contains(this)) gFocusMgr.mapped.InsertHead(this);
}

void Lumo::UnmapWindow(bool withTransients) {
    if (!mapped) return;
    if (ControlMenuShown(ctrlMenu)) HideControlMenu(ctrlMenu);
    const Rect none{};
    if (StartMenuMapSpeed >= 1 && IsStartPanelWindow(this)) {
        if (gCompositorPid == 0)
            AnimateMoveResize(frame, false, 6,
                              GradWindowMapSpeed >= 1 ? GradWindowMapSpeed : StartMenuMapSpeed + 3,
                              none, none);
    } else if (IsOnScreenKeyboard(this)) {
        if (!gLightPlatform)
            AnimateMoveResize(frame, false, 8, GradWindowMapSpeed >= 1 ? GradWindowMapSpeed : 10,
                              none, none);
    } else {
        AnimateMoveResize(frame, false, GradWindowMapStyle, GradWindowMapSpeed, none, none);
    }
    UnmapFrame(withTransients);
    shown = false;
    if (TransientNotMinimizable && HasFlag(WF_TRANSIENT)) return;
    gFocusMgr.mapped.Remove(this);
    gFocusMgr.unmapped.Remove(this);
    gFocusMgr.unmapped.InsertTail(this);
}

void Lumo::Relayout() {
    SetFrameRect(frameRect, false, true);
    MapBorders();
    MapTitle();
    if (state & WS_MAXIMIZED) RaiseWindow(true);
    // The client follows the frame: a decoration change changes its size.
    ConfigureFrame(true);
}

// Focus changes: the X input focus, the focused look of frame, task button
// and miniature, the focus history, WM_TAKE_FOCUS, _NET_ACTIVE_WINDOW, the
// click-to-focus grab, the focused-frame shadow and the keyboard group of
// each window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/focus_history.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/placement.h"
#include "wm/property_reader.h"
#include "wm/stacking.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

// Hands the focus from one window to another in two halves. Lumo::SetFocus is the entry point: it
// runs FocusMgr::ResetFocus on the window in gFocusLumo, then FocusMgr::SetFocus on the new one,
// and last brings in the new window's keyboard group. The rotations, YieldFocus and
// FocusActiveOfLastRun choose a target for it, while RestoreFocus sends the X focus again without
// touching the history or the frame. The order of gFocusMgr.mapped decides who comes next, and the
// root's record stands for the desktop.
FocusMgr gFocusMgr;
Lumo* gFocusLumo = nullptr;

namespace {

// Runs the layout function of keyboard group 0 to 3.
void ApplyKeyboardGroup(int32_t group) {
    static const uint32_t kGroupFunctions[4] = {ZORWM_BASE_KB, ZORWM_ALT_KB, ZORWM_ALT2_KB,
                                                ZORWM_ALT3_KB};
    // A group outside 0 to 3 runs nothing, which also keeps the index inside the table.
    if (group >= 0 && group < 4) RunFunction(kGroupFunctions[group]);
}

bool IsDesktop(const Lumo* l) { return l == gRootLumo; }

// A frame that was given the focused look before its map shows it already:
// the Expose of the map draws the rest.
void DrawFrameFocus(Lumo* l, bool focused) {
    const bool preset = l->focusLookPreset;
    // The flag counts for one call only. A loss of the focus clears it too, so that the next gain
    // draws the title and the look again.
    l->focusLookPreset = false;
    if (focused && preset) return;
    l->DrawTitle(true, false);
    l->SetFrameFocusLook();
}

// X refuses the input focus to a window that is not viewable, so SetFocus and ResetFocus test this
// before their focus and button grab requests.
bool Usable(const Lumo* l) { return l->mapped && !l->IsClientLost(); }

// Page of a frame, by its reference point.
int PageOf(const Lumo* l) { return GetPageAtPoint(l->frameRect); }

}  // namespace

void Lumo::SetFocus(bool force) {
    if (this != gRootLumo) NotifyDesktopChanged(DesktopChange::SelectionEnds);
    if (!force && gFocusLumo == this) return;
    // A window focused again keeps the group in force: its saved group is
    // only what it had when it last lost the focus.
    const bool refocus = gFocusLumo == this;
    if (!HasFlag(WF_NO_FOCUS)) {
        // The loss half comes first because it sets gFocusLumo to null and the gain half then
        // fills it. For the same reason refocus is worked out before either call.
        if (gFocusLumo && gFocusLumo != this) gFocusMgr.ResetFocus(gFocusLumo);
        gFocusMgr.SetFocus(this);
    }
    if (this != gRootLumo) {
        NotifyDesktopChanged(DesktopChange::Raised);
    }
    // With OwnKbPerWindow on, a window saved with group 1 while group 0 is in force runs
    // ZORWM_ALT_KB; had it been saved with group 0, nothing would run.
    if (refocus && gKeyboardLayout)
        keyboardGroup = static_cast<int32_t>(gKeyboardLayout->currentGroup);
    else if (OwnKbPerWindow && gKeyboardLayout && this != gRootLumo &&
             static_cast<uint32_t>(keyboardGroup) != gKeyboardLayout->currentGroup)
        ApplyKeyboardGroup(keyboardGroup);
}

void FocusMgr::SetFocus(Lumo* l) {
    if (!l) {
        AssertFailed("focus_mgr", 36);
        return;
    }
    if (l->HasFlag(WF_NO_FOCUS)) return;
    gFocusLumo = l;
    KeepFullscreenAboveOnlyFocused(l);
    // The desktop has no client to focus, so a dummy window takes the X focus and the shortcut
    // keys are grabbed on the root until ResetFocus. The early return keeps the root's record out
    // of the history.
    if (IsDesktop(l)) {
        gDesktop.FocusDummyWindow();
        if (gDisplay) GrabShortcutKeys(gRoot, true);
        l->InstallWindowColormaps();
        return;
    }
    const bool usable = Usable(l);
    if (usable) {
        if (AutoRaise && l == gAutoRaiseLumo) {
            // ResetFocus adds one to the count with each button grab it sets. A count of 2 drops
            // to 1 here and the grab stays; a count of 1 drops to 0 and the grab is released, as
            // it is when the count was 0 already.
            bool release = l->clickFocusGrabCount == 0;
            if (l->clickFocusGrabCount > 0 && --l->clickFocusGrabCount == 0) release = true;
            if (release && gDisplay) {
                XErrorTrap trap;
                // AnyButton with AnyModifier drops every button grab this connection holds on the
                // client, so GrabButtons has to run after it.
                XUngrabButton(gDisplay, AnyButton, AnyModifier, l->client);
                l->GrabButtons();
            }
        }
        SetFocusWindow(l->client, RevertToParent, CurrentTime, true);
        l->InstallWindowColormaps();
        DrawFrameFocus(l, true);
    }
    NotifyWindowChanged(l, WindowChange::Focused);
    // The head is the most recent window. An unmapped window moves there as well, although it got
    // no X focus above.
    mapped.Remove(l);
    mapped.InsertHead(l);
    if (l->HasFlag(WF_TAKE_FOCUS)) l->SendMessage(XA_WM_TAKE_FOCUS);

    // The focused frame gets the focus shadow; a frame that has none keeps
    // none. The frame's value is known without asking the server: only the
    // window manager writes it.
    if (gDisplay && l->frame && l->frame != gRoot) {
        // -1 marks a frame without the shadow property; ResetFocus then deletes the property
        // instead of writing a value.
        l->shadow = l->frameShadowSet ? l->frameShadow : -1;
        if (l->shadow != 0) l->SetFrameShadow(FocusShadow);
    }
    if (!usable && gDisplay) {
        // Xlib reads format 32 property data as longs, even where a long has 64 bits, so the
        // window id is passed in one.
        long v = static_cast<long>(l->client);
        XChangeProperty(gDisplay, gRoot, XA_NET_ACTIVE_WINDOW, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&v), 1);
    }
    RemoveNetWmState(l, 0x800);
    NotifyWindowChanged(l, WindowChange::FocusSettled);
}

void FocusMgr::ResetFocus(Lumo* l) {
    if (!l) {
        AssertFailed("focus_mgr", 148);
        return;
    }
    // Saved before the next window's group is applied; after that, currentGroup would no longer be
    // the one used in this window.
    if (gKeyboardLayout) l->keyboardGroup = static_cast<int32_t>(gKeyboardLayout->currentGroup);
    gFocusLumo = nullptr;
    if (IsDesktop(l)) {
        if (gDisplay) GrabShortcutKeys(gRoot, false);
        return;
    }
    if (Usable(l) && gDisplay) {
        // The first click into the unfocused client comes to the window
        // manager, which focuses and raises the window.
        XErrorTrap trap;
        // GrabModeSync holds back further pointer events after the click until XAllowEvents is
        // called, so the code that handles the click has to release them.
        XGrabButton(gDisplay, AnyButton, AnyModifier, l->client, True, ButtonPressMask,
                    GrabModeSync, GrabModeAsync, None, gCursors[kArrowCursor]);
        ++l->clickFocusGrabCount;
    }
    DrawFrameFocus(l, false);
    NotifyWindowChanged(l, WindowChange::Unfocused);
    if (gDisplay && l->frame && l->frame != gRoot) {
        if (l->shadow == -1)
            l->DeleteFrameShadow();
        else
            l->SetFrameShadow(l->shadow);
    }
}

void Lumo::SetFrameShadow(long value) {
    if (!gDisplay || !frame || frame == gRoot) return;
    {
        XErrorTrap trap;
        XChangeProperty(gDisplay, frame, XA_KDE_WM_WINDOW_SHADOW, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    // Read back, the 32 bits written come as a signed value.
    frameShadowSet = true;
    // With 64-bit longs, 4294967294 is remembered as -2.
    frameShadow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFL));
}

void Lumo::DeleteFrameShadow() {
    if (!gDisplay || !frame || frame == gRoot) return;
    {
        XErrorTrap trap;
        XDeleteProperty(gDisplay, frame, XA_KDE_WM_WINDOW_SHADOW);
    }
    frameShadowSet = false;
    frameShadow = 0;
}

void Lumo::YieldFocus(bool takeKeyboardGroup) {
    if (takeKeyboardGroup && gKeyboardLayout)
        keyboardGroup = static_cast<int32_t>(gKeyboardLayout->currentGroup);
    // Remove tells whether the window was in the history, so one that was not there is not added.
    // With A leaving, A, B, C becomes B, C, A and B is the first candidate below.
    if (gFocusMgr.mapped.Remove(this)) gFocusMgr.mapped.InsertTail(this);
    if (gFocusLumo != this) return;
    Lumo* desktop = gRootLumo;
    ListNode<Lumo>* head = gFocusMgr.mapped.head;
    Lumo* h = head ? head->item : nullptr;
    // This window is still the head only if it is the sole entry. Without ClickToFocus no
    // successor is looked for and the desktop takes the focus.
    if (!h || h == this || !ClickToFocus || h == gRootLumo) {
        if (desktop) desktop->SetFocus(true);
        return;
    }
    const int page = PageOf(this);
    Lumo* next = PickFocusSuccessor(
        gFocusMgr.mapped, this, [page](Lumo* l) { return PageOf(l) == page; },
        [](Lumo* l) { return l->HasFlag(WF_STICKY); });
    if (!next) {
        if (desktop) desktop->SetFocus(true);
        return;
    }
    // gFocusLumo is still the leaving window here, so the successor's SetFocus runs the loss half
    // on it.
    if (next->mapped) {
        next->SetFocus(true);
        next->RaiseWindow(true);
        next->GoToOwnPage();
    } else {
        next->RestoreWindow(true, true, true);
        next->GoToOwnPage();
    }
}

bool Lumo::IsShownOnScreen() const {
    if (this == gRootLumo) return true;
    if (!mapped || (state & WS_MINIMIZED) || IsClientLost()) return false;
    if (HasFlag(WF_STICKY) || !CurrentPageGrid()) return true;
    // Frame positions count across the whole page grid. With the origin at (1920, 0) and a 1920 by
    // 1080 screen, the visible page spans x 1920 to 3839.
    const Rect page{CurrentPageGrid()->origin.x, CurrentPageGrid()->origin.y, gScreenRect.width,
                    gScreenRect.height};
    return IsInRect(page);
}

Window ReadActiveWindow() {
    long v = 0;
    if (!gDisplay || ReadCardinals(gRoot, XA_NET_ACTIVE_WINDOW, XA_WINDOW, &v, 1) != 1) return 0;
    // The value can arrive as a sign-extended long; the mask clears the upper bits so that it
    // compares equal to other window ids.
    return static_cast<Window>(static_cast<unsigned long>(v) & 0xFFFFFFFFul);
}

void FocusActiveOfLastRun(Window client) {
    if (!client || client == gRoot) return;
    Lumo* l = gDesktop.FindWindow(client, false);
    if (!l || l == gRootLumo || l->HasFlag(WF_NO_FOCUS) || !l->IsShownOnScreen()) return;
    l->SetFocus(true);
}

// Leaves history, frame look and observers alone, because the focus window itself has not changed.
// For a lost client the X focus is skipped but the keyboard group is still applied.
void RestoreFocus() {
    Lumo* l = gFocusLumo;
    if (!l) return;
    if (l == gRootLumo)
        gDesktop.FocusDummyWindow();
    else if (!l->IsClientLost())
        SetFocusWindow(l->client, RevertToParent, CurrentTime, true);
    if (OwnKbPerWindow && gKeyboardLayout &&
        static_cast<uint32_t>(l->keyboardGroup) != gKeyboardLayout->currentGroup)
        ApplyKeyboardGroup(l->keyboardGroup);
}

void FocusMgr::RotateFocus(bool forward) {
    // The target is already at the head when SetFocus puts it there again, so repeated calls walk
    // through the history: A, B, C goes forward to B, C, A and then to C, A, B.
    Lumo* target = RotateFocusHistory(mapped, forward);
    if (!target) target = gRootLumo;
    if (!target) return;
    if (!target->mapped) AssertFailed("focus_mgr", 245);
    target->SetFocus(true);
    target->RaiseWindow(true);
    target->GoToOwnPage();
}

void FocusMgr::RotateFocusInScreen(bool forward) {
    Rect page{0, 0, gWorkArea.width, gWorkArea.height};
    if (CurrentPageGrid()) {
        page.x = CurrentPageGrid()->origin.x;
        page.y = CurrentPageGrid()->origin.y;
    }
    // A frame that overlaps the page only in part still counts; sticky windows are passed over.
    auto qualifies = [page](Lumo* l) {
        return l != gRootLumo && !l->HasFlag(WF_STICKY) && RectsOverlap(l->frameRect, page);
    };
    // False while the desktop or a sticky window has the focus; a forward rotation then takes the
    // first qualifying window without moving the head away.
    bool focusQualifies = gFocusLumo && gFocusLumo != gRootLumo && qualifies(gFocusLumo);
    Lumo* target = RotateFocusHistoryIn(mapped, forward, focusQualifies, qualifies);
    if (!target) target = gRootLumo;
    if (!target) return;
    if (!target->mapped) AssertFailed("focus_mgr", 298);
    // The target already overlaps the visible page, so no GoToOwnPage follows as it does in
    // RotateFocus.
    target->SetFocus(true);
    target->RaiseWindow(true);
}

void FocusMgr::PrintList() {
    // A null name is printed as an empty string, since %s needs a valid pointer.
    std::printf("FOCUS: %s\n", gFocusLumo && gFocusLumo->name ? gFocusLumo->name : "");
    std::printf("MAP LIST: ");
    for (ListNode<Lumo>* n = mapped.head; n; n = n->next)
        std::printf("%s -> ", n->item && n->item->name ? n->item->name : "");
    std::printf("\nUNMAP LIST: ");
    for (ListNode<Lumo>* n = unmapped.head; n; n = n->next)
        std::printf("%s -> ", n->item && n->item->name ? n->item->name : "");
    std::printf("\n\n");
}

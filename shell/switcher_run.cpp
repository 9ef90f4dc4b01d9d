// The switcher's modal loop and its entry from the function executor. The
// loop takes from the X queue only the events it handles (keys, the
// pointer, its own exposures, damage while thumbnails show); everything
// else stays queued for the main loop.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <vector>

#include "config/variables.h"
#include "core/event.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/modal_wait.h"
#include "core/run_function.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "functions/modifier_masks.h"
#include "shell/switcher.h"
#include "shell/taskbar_button.h"
#include "widgets/frame_button.h"
#include "widgets/screen_dim.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

namespace {

constexpr uint32_t kOpaque = 0xFFFFFFFFu;
// One eighth of the full range (2^29 of 2^32), so a frame that loses the selection becomes 12.5 %
// opaque.
constexpr uint32_t kDimmedOpacity = 536870912;
constexpr int kMaxThrown = 255;

// The state of one run, created by Run and passed to the handlers. A handler ends the run by way
// of EndRun, which sets done; both loops in Run test it before they touch another event.
struct LoopState {
    Switcher* s = nullptr;
    uint32_t keycode = 0;
    uint32_t modifiers = 0;
    bool pointerMode = false;
    bool done = false;
    // Pointer mode: the entry pressed, where, and whether it is dragged.
    int pressed = -1;
    int pressX = 0, pressY = 0;
    bool dragging = false;
    // Set when a dragged entry is thrown by leaving its window while the button is still down. The
    // release that follows belongs to that throw and must not count as a click outside.
    bool ignoreRelease = false;
    bool pointerGrabbed = false;
    // Windows to close, collected during the run and closed in EndRun. Their entries stay in
    // entryLumos until then, so the indices of the other entries do not shift.
    std::vector<Lumo*> thrown;
};

Window CloseButtonWindow(const Switcher* s) { return s->closeButton ? s->closeButton->window : 0; }

// The test for a zero w comes first because the label and the close button may not exist, and
// their zero handles would otherwise match.
bool IsSwitcherWindow(const Switcher* s, Window w) {
    return w && (w == s->window || w == s->labelWindow || s->EntryOf(w) >= 0 ||
                 w == CloseButtonWindow(s));
}

// The events the loop takes; the rest wait for the main loop.
Bool TakesEvent(Display*, XEvent* ev, XPointer arg) {
    // XCheckIfEvent runs this predicate with the display locked, so nothing here may call Xlib.
    const Switcher* s = reinterpret_cast<const Switcher*>(arg);
    switch (ev->type) {
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
            // Key and pointer events are taken whatever window they name; a release outside the
            // switcher has to arrive here to end the run.
            return True;
        case EnterNotify:
        case LeaveNotify:
        case Expose:
            return IsSwitcherWindow(s, ev->xany.window) ? True : False;
        default:
            // The damage event number is assigned by the server at run time, so it cannot be a
            // case label. A base of 0 or less means no damage events are expected.
            return s->GetMode() == Switcher::kThumbnails && gEvent.damageEventBase > 0 &&
                           ev->type == gEvent.damageEventBase + XDamageNotify
                       ? True
                       : False;
    }
}

// Whether either key of a modifier pair is down now.
bool PairHeld(KeySym a, KeySym b) {
    char keys[32];
    XQueryKeymap(gDisplay, keys);
    for (KeySym sym : {a, b}) {
        const KeyCode c = XKeysymToKeycode(gDisplay, sym);
        // The key map holds one bit per keycode, 32 * 8 = 256 in all. Keycode 64 is bit 0 of byte
        // 8. A keysym with no key gives keycode 0 and is skipped.
        if (c && (keys[c / 8] & (1 << (c % 8)))) return true;
    }
    return false;
}

bool AnyKeyHeld() {
    char keys[32];
    XQueryKeymap(gDisplay, keys);
    for (char k : keys)
        if (k) return true;
    return false;
}

// May be called again, or after a failed grab: the flag makes sure that only a grab held by this
// run is released.
void ReleasePointer(LoopState& st) {
    if (st.pointerGrabbed) UngrabPointer(gDisplay, CurrentTime);
    st.pointerGrabbed = false;
}

// Gives the chosen window focus, stacking and its page. There are three cases: a window that
// refuses the focus, a minimised one that must be restored first, and a mapped one.
void Activate(Lumo* l, Time time) {
    if (!l) return;
    if (l->HasFlag(WF_NO_FOCUS)) {
        // Shown and raised; the focus stays with the focused window, and
        // a client that takes the focus itself is offered it.
        if (!l->mapped) {
            l->GoToOwnPage();
            l->RestoreWindow(false, true, false);
        }
        l->RaiseWindow(true);
        l->GoToOwnPage();
        if (l->HasFlag(WF_TAKE_FOCUS)) l->SendMessage(XA_WM_TAKE_FOCUS);
        RestoreFocus();
        return;
    }
    if (!l->mapped) {
        // The page is switched before the window is restored, so that it appears on the page now
        // in view.
        l->GoToOwnPage();
        l->RestoreWindow(false, true, true);
        l->SetFocus(true);
        return;
    }
    l->SetFocus(true);
    if (l->client && !l->clientLost) SetFocusWindow(l->client, RevertToParent, time, true);
    l->RaiseWindow(true);
    l->GoToOwnPage();
}

// Ends the run for all outcomes: it removes the marks, closes the thrown windows and takes the
// switcher down. The pointer grab is left alone, so each caller calls ReleasePointer itself
// afterwards.
void EndRun(LoopState& st) {
    Switcher* s = st.s;
    if (s->marked) {
        s->ShowPreview(s->marked, false);
        s->DrawOutline(s->marked);  // XOR: drawn again, it is gone
    }
    // Cleared so that a later Select does not try to erase an outline that is no longer there.
    s->marked = nullptr;
    for (Lumo* l : st.thrown) {
        // A thrown window may have gone while the loop ran, so its pointer is compared with the
        // managed list before it is dereferenced.
        if (!l || !gDesktop.windows.Contains(l)) continue;
        XErrorTrap trap;
        // The frame and its taskbar button are hidden at once, while the client may take its time
        // to answer the close request.
        XUnmapWindow(gDisplay, l->frame);
        if (l->taskbarButton && l->taskbarButton->window)
            XUnmapWindow(gDisplay, l->taskbarButton->window);
        RunWindowFunction(ZORWM_CLOSE, l);
    }
    st.thrown.clear();
    s->DestroyWindows();
    st.done = true;
}

// Escape: nothing is chosen, the focus goes under the pointer.
void CancelChoice(LoopState& st) {
    EndRun(st);
    gDesktop.FocusUnderPointer(true);
    ReleasePointer(st);
}

void HandleKeyPress(LoopState& st, XKeyEvent* k) {
    Switcher* s = st.s;
    const KeySym sym = XLookupKeysym(k, 0);
    // Shift reverses the trigger key, but the arrows below override it: Shift+Right still goes
    // forward.
    s->forward = !(k->state & ShiftMask);
    bool advance = false;
    if (sym == XK_Right || sym == XK_KP_Right) {
        s->forward = true;
        advance = true;
    } else if (sym == XK_Left || sym == XK_KP_Left) {
        s->forward = false;
        advance = true;
    } else if (k->keycode == st.keycode && (k->state & st.modifiers)) {
        advance = true;
    }
    if (advance) {
        s->Select(s->Step(s->selected, s->forward));
        return;
    }
    if (sym == XK_Escape || sym == XK_Delete) CancelChoice(st);
}

void ActivateSelected(LoopState& st, Time time) {
    Switcher* s = st.s;
    // The window is fetched before EndRun, which tears the switcher down. It is looked up again
    // afterwards because EndRun may have closed it as a thrown one.
    Lumo* chosen = s->selected >= 0 && s->selected < static_cast<int>(s->entryLumos.size())
                       ? s->entryLumos[s->selected]
                       : nullptr;
    EndRun(st);
    if (chosen && gDesktop.windows.Contains(chosen)) Activate(chosen, time);
    ReleasePointer(st);
}

// Decides whether a key release is the choice. Return always is; in pointer mode no other key is;
// otherwise it is the release of the modifier the run was started with.
void HandleKeyRelease(LoopState& st, XKeyEvent* k) {
    const KeySym sym = XLookupKeysym(k, 0);
    if (sym == XK_Return || sym == XK_KP_Enter) {
        ActivateSelected(st, k->time);
        return;
    }
    if (st.pointerMode) return;
    struct Pair {
        unsigned mask;
        KeySym a, b;
    };
    // The order matters, since the loop below stops at the first pair found in the starting
    // modifiers. For a run started with Shift+Alt it is Shift that counts, and releasing Alt alone
    // changes nothing.
    const Pair pairs[] = {{ShiftMask, XK_Shift_L, XK_Shift_R},
                          {ControlMask, XK_Control_L, XK_Control_R},
                          {gAltMask, XK_Alt_L, XK_Alt_R},
                          {gMetaMask, XK_Meta_L, XK_Meta_R}};
    for (const Pair& p : pairs) {
        if (!(p.mask & st.modifiers)) continue;
        // The key map is asked as well as the keysym, so a modifier whose own release was missed
        // still ends the choice at the next release of another key.
        if (sym == p.a || sym == p.b || !PairHeld(p.a, p.b)) ActivateSelected(st, k->time);
        return;
    }
    // Reached when the run began with none of the four modifiers. Letting go of Shift after a step
    // backwards is then not a choice, so the user can go on.
    if ((sym == XK_Shift_L || sym == XK_Shift_R) && !st.s->forward) return;
    ActivateSelected(st, k->time);
}

// Follows the mouse in pointer mode. A press on an entry becomes either a click, which activates
// it on release, or a drag, which throws it out; crossing into an entry selects it.
void HandlePointer(LoopState& st, XEvent* ev) {
    Switcher* s = st.s;
    switch (ev->type) {
        case ButtonPress: {
            const int e = s->EntryOf(ev->xbutton.window);
            if (ev->xbutton.button == Button1 && e >= 0) {
                st.pressed = e;
                st.pressX = ev->xbutton.x_root;
                st.pressY = ev->xbutton.y_root;
            } else {
                st.pressed = -1;
            }
            st.dragging = false;
            return;
        }
        case MotionNotify: {
            if (st.pressed < 0 || !(ev->xmotion.state & Button1Mask)) return;
            const int dx = ev->xmotion.x_root - st.pressX, dy = ev->xmotion.y_root - st.pressY;
            // Small jitters stay a click: 5 pixels right and 3 down is no drag yet, 6 right is.
            // Once dragging has begun, coming back near the start does not stop it.
            if (!st.dragging && std::abs(dx) <= 5 && std::abs(dy) <= 5) return;
            if (!st.dragging) s->HideCloseButton();
            st.dragging = true;
            const Window e = s->entryWindows[st.pressed];
            Window child;
            int x, y;
            // Event positions are relative to the root, but XMoveWindow wants them relative to the
            // parent, the switcher.
            XTranslateCoordinates(gDisplay, gRoot, s->window, ev->xmotion.x_root,
                                  ev->xmotion.y_root, &x, &y, &child);
            // The offset of 10 keeps the pointer inside the entry being dragged, near its top-left
            // corner.
            XMoveWindow(gDisplay, e, x - 10, y - 10);
            return;
        }
        case EnterNotify: {
            const int e = s->EntryOf(ev->xcrossing.window);
            if (e >= 0 && !st.dragging) {
                s->Select(e);
                s->PlaceCloseButton(e, s->entryLumos[e]);
            }
            XEvent drop;
            // Crossings of this window that are already queued are dropped, so a quick sweep of
            // the pointer does not cause a string of redraws.
            while (XCheckTypedWindowEvent(gDisplay, ev->xcrossing.window, EnterNotify, &drop) ||
                   XCheckTypedWindowEvent(gDisplay, ev->xcrossing.window, LeaveNotify, &drop)) {
            }
            return;
        }
        // Leaving an entry and releasing the button share the end of a drag. Without a drag, a
        // leave does nothing.
        case LeaveNotify:
        case ButtonRelease: {
            const bool release = ev->type == ButtonRelease;
            if (release && st.ignoreRelease) {
                st.ignoreRelease = false;
                return;
            }
            if (st.dragging && st.pressed >= 0) {
                const int x = release ? ev->xbutton.x_root : ev->xcrossing.x_root;
                const int y = release ? ev->xbutton.y_root : ev->xcrossing.y_root;
                const int threshold = DndDragThreshold > 0 ? DndDragThreshold : 5;
                const int e = st.pressed;
                st.pressed = -1;
                st.dragging = false;
                // Dropped close to where it was picked up, the entry is not thrown. It has been
                // moved, though, so the windows are built anew to restore the layout, and the
                // selection is kept. An unset DndDragThreshold counts as 5.
                if (release && std::abs(x - st.pressX) <= threshold &&
                    std::abs(y - st.pressY) <= threshold) {
                    s->DestroyWindows();
                    s->CreateWindows(true);
                    s->DrawAll(s->selected);
                    return;
                }
                XUnmapWindow(gDisplay, s->entryWindows[e]);
                s->HideCloseButton();
                if (static_cast<int>(st.thrown.size()) < kMaxThrown)
                    st.thrown.push_back(s->entryLumos[e]);
                if (!release) st.ignoreRelease = true;
                // With all entries thrown there is nothing left to choose, and the run ends
                // without activating a window.
                if (st.thrown.size() == s->entryLumos.size()) EndRun(st);
                return;
            }
            if (!release) return;
            const int e = s->EntryOf(ev->xbutton.window);
            // The release must be over the entry that was pressed; a press on one entry and a
            // release on another does nothing.
            if (ev->xbutton.button == Button1 && e >= 0 && e == st.pressed) {
                s->selected = e;
                ActivateSelected(st, ev->xbutton.time);
                return;
            }
            if (e < 0) {
                // A release on the close button closes the window it is bound to.
                Lumo* closing = ev->xbutton.window && ev->xbutton.window == CloseButtonWindow(s)
                                    ? s->closeButton->owner
                                    : nullptr;
                // The close button's owner was read above, before this call destroys the windows.
                // It is checked against the managed list afterwards, since closing the thrown
                // windows may have removed it.
                EndRun(st);
                ReleasePointer(st);
                if (closing && gDesktop.windows.Contains(closing))
                    RunWindowFunction(ZORWM_CLOSE, closing);
                gDesktop.FocusUnderPointer(true);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

// When the focused window heads the order, the choice starts at its neighbour, so one tap switches
// away from it. With 5 windows that is 1 forward and 4 backward. Otherwise entry 0 is already
// another window and is the start.
int Switcher::FirstIndex() const {
    const int n = static_cast<int>(entryLumos.size());
    if (n == 0) {
        AssertFailed("switcher", 1204);
        return 0;
    }
    if (gFocusLumo && gFocusLumo != gRootLumo && entryLumos[0] == gFocusLumo && n > 1)
        return forward ? 1 : n - 1;
    return 0;
}

int Switcher::Step(int index, bool forwardStep) const {
    const int n = static_cast<int>(entryLumos.size());
    if (n == 0) {
        AssertFailed("switcher", 998);
        return 0;
    }
    // Wraps at both ends. With n = 5, forward from 4 gives 0 and backward from 0 gives (0 + 4) % 5
    // = 4; adding n keeps the left side of % from going negative.
    return forwardStep ? (index + 1) % n : (index + n - 1) % n;
}

void Switcher::Select(int index) {
    if (index < 0 || index >= static_cast<int>(entryLumos.size())) return;
    // The old entry's marks are undone before the new ones are made, while selected still holds
    // the old index. On the first call of a run nothing is marked, and the entry is merely
    // redrawn.
    if (marked) {
        const int old = selected;
        if (old >= 0 && old < static_cast<int>(entryLumos.size()))
            DrawEntry(old, entryLumos[old], false);
        ShowPreview(marked, false);
        DrawOutline(marked);
        marked->SetFrameOpacity(kDimmedOpacity);
    } else if (selected >= 0 && selected < static_cast<int>(entryLumos.size())) {
        DrawEntry(selected, entryLumos[selected], false);
    }
    selected = index;
    Lumo* l = entryLumos[index];
    DrawLabel(l);
    // Must come before ShowPreview: in a scrolled list this call may move the switcher, and the
    // preview is placed from its position.
    DrawEntry(index, l, true);
    ShowPreview(l, true);
    DrawOutline(l);
    l->SetFrameOpacity(kOpaque);
    // Remembered so that the next Select, or EndRun, erases exactly the outline drawn here.
    marked = l;
}

void Switcher::Run(uint32_t keycode, uint32_t modifiers, bool pointerMode) {
    if (RefuseWhileLocked("window switcher")) return;
    LoopState st{};
    st.s = this;
    st.keycode = keycode;
    // The lock keys are taken out because HandleKeyPress tests for any shared bit. With Num Lock
    // on, the trigger key would otherwise advance with no modifier held.
    st.modifiers = modifiers & ~(LockMask | gNumLockMask);
    st.pointerMode = pointerMode;
    // FirstIndex depends on forward, which SwitchTask sets before it calls Run.
    selected = FirstIndex();
    marked = nullptr;
    // Owner events: the entries still get their own pointer events.
    st.pointerGrabbed = GrabPointer(gDisplay, gRoot, True, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    // A failed grab is not fatal: the run goes on, and key events still arrive through the focus
    // set by SwitchTask.
    if (!st.pointerGrabbed) LogMessage("Switcher: can't grab the pointer");
    Select(selected);
    // Started with no modifier to let go of (from the command FIFO, say) and
    // no key down: no release will come to end the choice, so it is made now.
    if (!pointerMode && !(st.modifiers & (ShiftMask | ControlMask | gAltMask | gMetaMask)) &&
        !AnyKeyHeld()) {
        ActivateSelected(st, CurrentTime);
        return;
    }
    // The inner loop empties the queue of events the switcher takes; the outer one then waits for
    // input. Handlers may destroy the windows, so done is tested before another event is fetched.
    while (!st.done) {
        XEvent ev;
        while (!st.done &&
               XCheckIfEvent(gDisplay, &ev, TakesEvent, reinterpret_cast<XPointer>(this))) {
            switch (ev.type) {
                case KeyPress:
                    HandleKeyPress(st, &ev.xkey);
                    break;
                case KeyRelease:
                    HandleKeyRelease(st, &ev.xkey);
                    break;
                case Expose:
                    if (ev.xexpose.window && ev.xexpose.window == CloseButtonWindow(this)) {
                        // The count tells how many exposures follow for this window, so the button
                        // is drawn once, at the last one.
                        if (ev.xexpose.count == 0) closeButton->Draw();
                    } else if (ev.xexpose.window == window || ev.xexpose.window == labelWindow ||
                               EntryOf(ev.xexpose.window) >= 0) {
                        XEvent more;
                        // One full redraw covers the whole switcher, so the further exposures
                        // queued for its main window are discarded first.
                        while (XCheckTypedWindowEvent(gDisplay, window, Expose, &more)) {
                        }
                        XClearWindow(gDisplay, window);
                        DrawFrame();
                        DrawAll(selected);
                        if (GetMode() == kThumbnails) gEvent.DispatchEvent(&ev);
                    }
                    break;
                default:
                    // Core events lie below LASTEvent, so anything above is an extension event,
                    // and TakesEvent lets only damage through. The entry whose damage object
                    // matches is redrawn to keep its thumbnail live.
                    if (ev.type >= LASTEvent) {
                        gEvent.DispatchEvent(&ev);
                        const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
                        for (size_t i = 0; i < entryLumos.size(); ++i)
                            if (entryLumos[i] && entryLumos[i]->damage == d->damage)
                                DrawEntry(static_cast<int>(i), entryLumos[i],
                                          static_cast<int>(i) == selected);
                    } else if (pointerMode) {
                        // In keyboard mode pointer events are taken from the queue and dropped
                        // here, so they do not reach the main loop later.
                        HandlePointer(st, &ev);
                    }
                    break;
            }
            // Timers are also checked after each event, as a steady stream of them could keep the
            // inner loop from ending.
            if (gSwitcherTimer) gSwitcherTimer->CheckTimeout(nullptr);
        }
        if (st.done) break;
        if (gSwitcherTimer) gSwitcherTimer->CheckTimeout(nullptr);
        // At a termination request the choice is dropped, as by Escape.
        if (!WaitForModalInput(gSwitcherTimer, 1000)) {
            CancelChoice(st);
            break;
        }
        if (gSwitcherTimer) gSwitcherTimer->CheckTimeout(nullptr);
    }
}

void SwitchTask(Switcher* s, bool forward, uint32_t keycode, uint32_t modifiers, bool atPointer) {
    if (!s || !gDisplay) return;
    std::vector<Lumo*> order = SwitcherOrder();
    s->entryCount = static_cast<int32_t>(order.size());
    if (order.empty()) return;
    if (order.size() == 1) {
        Activate(order[0], CurrentTime);
        return;
    }
    DimScreen(gRoot, OnScreenEffectSwitcher, nullptr, true);
    s->forward = forward;
    s->CreateWindows(atPointer);
    SetFocusWindow(s->window, RevertToParent, CurrentTime, true);
    // The server has answered since the switcher's map (the windows'
    // opacities were read), so the switcher is on the screen; the blur of
    // the dimming follows, and is drawn before the outline goes over it.
    if (FinishScreenDim()) XSync(gDisplay, False);
    XFlush(gDisplay);
    s->Run(keycode, modifiers, atPointer);

    // Windows that went away meanwhile: a client that cannot be queried,
    // or a frame still mapped over an unmapped client.
    std::vector<Window> gone;
    // Clients are collected first and handled in a second loop, because handling an unmap can
    // remove a window from the list being walked.
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        Lumo* l = n->item;
        if (!l || l == gRootLumo) continue;
        XErrorTrap trap;
        XWindowAttributes fa, ca;
        const bool frameOk = XGetWindowAttributes(gDisplay, l->frame, &fa) != 0;
        const bool clientOk = XGetWindowAttributes(gDisplay, l->client, &ca) != 0;
        if (!frameOk || !clientOk ||
            (fa.map_state != IsUnmapped && ca.map_state == IsUnmapped && l->mapped))
            gone.push_back(l->client);
    }
    for (Window c : gone) {
        // Handling an earlier client may already have removed this one, so it is looked up again.
        if (!gDesktop.FindWindow(c, false)) continue;
        // A made-up UnmapNotify sends the vanished window down the same path as a real one, so
        // there is no second way of unmanaging it.
        XEvent ev{};
        ev.xunmap.type = UnmapNotify;
        ev.xunmap.display = gDisplay;
        ev.xunmap.event = c;
        ev.xunmap.window = c;
        gEvent.HandleUnmapNotify(&ev.xunmap);
    }
    UndimScreen();
}

void RunSwitcherFunction(bool forward, uint32_t keycode, uint32_t modifiers, bool atPointer) {
    // The two flags being equal means the kept switcher has the wrong layout: either all windows
    // fit although it was built as the fallback, or they no longer fit although it was not. The
    // test is skipped when ThumbSize is 0 or the list is vertical.
    if (gSwitcher && ThumbSize != 0 && !SwitcherVertical &&
        gSwitcher->AllWindowsFit() == gSwitcher->fallback) {
        delete gSwitcher;
        gSwitcher = nullptr;
    }
    if (!gSwitcher) gSwitcher = new Switcher;
    SwitchTask(gSwitcher, forward, keycode, modifiers, atPointer);
    if (!atPointer) {
        delete gSwitcher;
        gSwitcher = nullptr;
    }
}

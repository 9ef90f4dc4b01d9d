// Pointer, keyboard and exposure events: each goes to the object that owns
// its window (a frame's record, the locker panel, the taskbar, the pager or
// the page belts); key presses also drive the layout switch keys, Alt+F3,
// the lone Super key and the three shortcut-key lists.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "app/event.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/event_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/shortcut_keys.h"
#include "services/keyboard_layout.h"
#include "services/screen_saver.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/taskbar.h"
#include "widgets/button.h"
#include "widgets/tooltip.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/move_resize.h"
#include "wm/window_query.h"

// A lone Super_L or Super_R press was swallowed and waits for its release.
bool gSuperKeyArmed = false;

namespace {
// Queued events up to which an exposure drops the later ones of its window.
constexpr int kExposeScanLimit = 256;

// Whether the last key press ran a binding (cleared at every release).
bool gKeyPressConsumed = false;

// Answers null for a zero window, a context that is still zero, a window without an entry
// (XFindContext then returns non-zero) or a stored null, so the handlers can chain it in their if
// ladders.
Lumo* LumoOf(Window w, XContext context) {
    XPointer data = nullptr;
    if (!w || !context || XFindContext(gDisplay, w, context, &data) != 0 || !data) return nullptr;
    return reinterpret_cast<Lumo*>(data);
}

Lumo* LumoOf(Window w) { return LumoOf(w, gLumoContext); }

// A non-null answer doubles as the test for a locked screen. It also proves that gScreenSaver is
// set, which is why HandleExpose may use gScreenSaver right after it without another check.
Panel* ActiveLocker() { return gScreenSaver ? gScreenSaver->GetLocker() : nullptr; }

// Reads group 0, level 0, so F3 and the Super keys are recognised whatever layout group is active
// and whether or not Shift is held.
KeySym FirstKeysym(unsigned int keycode) {
    return XkbKeycodeToKeysym(gDisplay, static_cast<KeyCode>(keycode), 0, 0);
}

// The owner is set again on each call, before a binding runs with this menu. The answer is null
// when there is no root record or it has no menu, and callers pass that on as it is.
Menu* RootMenu() {
    Menu* m = gRootLumo ? gRootLumo->ctrlMenu : nullptr;
    if (m) m->SetOwner(gRootLumo);
    return m;
}

// Overwrites gKeyPressConsumed with this attempt's result, so a failed attempt also clears the
// flag. Without a shortcut list nothing runs and the answer is false.
bool TryGlobalKeys(XKeyEvent* ev, Menu* owner) {
    bool ran = gShortcutKeys && gShortcutKeys->Exec(ev->keycode, ev->state, owner);
    gKeyPressConsumed = ran;
    return ran;
}

// A key no window took: the desktop's bindings, or those of the selected
// desktop icons.
void KeyFallback(XKeyEvent* ev) {
    if (gSelectedIcons.count == 0) {
        TryGlobalKeys(ev, RootMenu());
        return;
    }
    // A non-zero selection count implies a first node with an icon, and the icon bindings are run
    // with gIconMenu. A state that breaks either rule is reported here.
    if (!gIconMenu || !gSelectedIcons.head || !gSelectedIcons.head->item) AssertFailed("event", 0);
    if (gShortcutKeys)
        gKeyPressConsumed = gShortcutKeys->ExecIcon(ev->keycode, ev->state, gIconMenu);
}

}  // namespace

// Finds the one owner of the window by trying each kind in turn. Owners that redraw whole return
// early until count reaches 0; the others draw at once and rely on the queue sweep at the end to
// remove the rest of the series.
void WmEvent::HandleExpose(XExposeEvent* ev) {
    const Window w = ev->window;
    bool found = false;
    if (Panel* p = ActiveLocker(); p && w == gScreenSaver->GetLockerWindow()) {
        p->Redraw();
        found = true;
    } else if (Lumo* l = LumoOf(w); l || (ThumbSize != 0 && (l = LumoOf(w, gThumbnailContext)))) {
        // Frame parts, buttons and tooltips redraw whole: on the last
        // exposure of a series.
        if (ev->count > 0) return;
        // The root record draws nothing but still counts as found, so exposures already queued for
        // its window are swept away below.
        if (l != gRootLumo) l->OnExpose(w);
        found = true;
    } else if (Button* b = ButtonOf(w)) {
        if (ev->count > 0) return;
        b->DrawExposed();
        found = true;
    } else if (Tooltip* t = TooltipOf(w)) {
        if (ev->count > 0) return;
        t->Draw();
        found = true;
    } else if (Menu* m = MenuOfWindow(w)) {
        // Draws on the first exposure of a series. With counts 2, 1, 0 all queued, the redraw
        // happens at 2 and the sweep below drops the other two; in a flood the sweep is skipped
        // and each of them redraws.
        m->OnExpose(w);
        found = true;
    } else if (UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(w)) {
        gTaskbar->OnExpose(w);
        found = true;
    } else if (UsePager && gPager && gPager->IsPagerWindow(w)) {
        if (ev->count > 0) return;
        gPager->OnExpose(w);
        found = true;
    } else if (Miniature* m = MiniatureOf(w)) {
        if (ev->count > 0) return;
        m->UpdateThumbnail(true);
        found = true;
    } else if (Icon* i = IconOfWindow(w)) {
        if (ev->count > 0) return;
        // Exposures of the icon's other windows draw nothing, yet they count as found and are
        // swept like the rest.
        if (w == i->titleWindow || w == i->dragWindow) i->Draw(i->IsSelected(), false);
        found = true;
    }
    // A window with no owner here keeps its queued exposures: the sweep is only for windows whose
    // redraw was just dealt with.
    if (!found) return;
    // Later exposures of the window already queued are dropped, unless a
    // flood of events is queued (many windows mapped at once): scanning the
    // whole queue for each exposure would then cost far more than the
    // redraws it saves. The look reads and flushes nothing.
    if (XQLength(gDisplay) > kExposeScanLimit) return;
    XEvent drop;
    while (TakeQueuedTypedWindowEvent(gDisplay, w, Expose, &drop)) {
    }
}

void WmEvent::HandleEnterNotify(XCrossingEvent* ev) {
    const Window w = ev->window;
    // The taskbar is served before the look for a queued leave, so it gets the enter even when the
    // pointer has already gone again, and its leave stays in the queue for HandleLeaveNotify.
    if (UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(w)) {
        gTaskbar->OnEnter(w, ev->mode);
        return;
    }
    XEvent leave;
    // This check removes the leave from the queue, so for a quick pass neither half reaches the
    // owner. A leave with inferior detail only means the pointer went into a child window, and one
    // with another mode comes from a grab; in both cases the enter is still handled.
    if (XCheckTypedWindowEvent(gDisplay, w, LeaveNotify, &leave)) {
        // The pointer only passed through.
        if (leave.xcrossing.mode == NotifyNormal && leave.xcrossing.detail != NotifyInferior)
            return;
    }
    if (Lumo* l = LumoOf(w)) {
        l->OnEnter(w, ev->state);
        return;
    }
    if (Menu* m = MenuOfWindow(w)) {
        m->OnEnter(w, ev->x, ev->y, ev->x_root, ev->y_root);
        return;
    }
    if (Button* b = ButtonOf(w)) {
        // Crossings caused by the start or end of a pointer grab have another mode. The pointer
        // did not really move in, so the button ignores them.
        if (ev->mode == NotifyNormal) b->OnEnter();
        return;
    }
    if (Icon* i = IconOfWindow(w); i && w == i->window) {
        i->ShowTooltip();
        return;
    }
    if (Miniature* m = MiniatureOf(w)) {
        m->OnEnter();
        return;
    }
    if (gPaging && gPaging->IsBeltWindow(w)) {
        HideAllMenus(false, false);
        gPaging->BeltCrossed(Point{ev->x_root, ev->y_root});
    }
}

// Asks the owners in the same order as the enter handler. Belts have no leave step, and a leave
// that HandleEnterNotify took from the queue does not arrive here.
void WmEvent::HandleLeaveNotify(XCrossingEvent* ev) {
    if (UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(ev->window)) {
        gTaskbar->OnLeave(ev->window, ev->x_root, ev->y_root, ev->mode);
        return;
    }
    if (Lumo* l = LumoOf(ev->window)) {
        l->OnLeave(ev->window);
        return;
    }
    if (Menu* m = MenuOfWindow(ev->window)) {
        m->OnLeave(ev->window, ev->x, ev->y, ev->x_root, ev->y_root);
        return;
    }
    if (Button* b = ButtonOf(ev->window)) {
        if (ev->mode == NotifyNormal) b->OnLeave();
        return;
    }
    if (Icon* i = IconOfWindow(ev->window); i && ev->window == i->window) {
        i->HideTooltip();
        return;
    }
    if (Miniature* m = MiniatureOf(ev->window)) m->OnLeave(ev);
}

void WmEvent::HandleMotionNotify(XMotionEvent* ev) {
    // While locked the pointer serves only the locker's own clicks.
    if (ActiveLocker()) return;
    const Window w = ev->window;
    const Point press{pressX, pressY};
    // Only a drag with button 1 is taken here. Other motion over the taskbar falls through, which
    // is how the clock test further down gets its turn.
    if (UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(w) && (ev->state & Button1Mask)) {
        gTaskbar->OnButton1Motion(w, press);
        return;
    }
    if (Lumo* l = LumoOf(w)) {
        XEvent latest;
        // Starting from the current event keeps latest valid when the queue holds no further
        // motion. The loop then takes queued button 1 motions of every window, not just this one,
        // and keeps the newest.
        latest.xmotion = *ev;
        XEvent drop;
        while (XCheckMaskEvent(gDisplay, Button1MotionMask, &drop)) latest = drop;
        if (ev->state & Button1Mask) {
            // A drag loop started here begins where the pointer is now.
            if (latest.type == MotionNotify) gDragStartMotion = &latest;
            // The handler gets the original event, while the newest position travels through
            // gDragStartMotion. That pointer refers to a local variable, so it must be cleared
            // before this block ends or it would dangle.
            l->OnPointerMotion(w, press, ev);
            gDragStartMotion = nullptr;
        } else if (ev->state & Button2Mask)
            l->OnTitleMotion(w, press);
        else
            l->RestartTooltip(w);
        return;
    }
    if (UseTaskbar && gTaskbar && w == gTaskbar->tray && !(ev->state & Button1Mask)) {
        gTaskbar->OnClockMotion();
        return;
    }
    if (Menu* m = MenuOfWindow(w)) {
        // With button 1 held, only menus of the start menu tree react, by dragging the item; in
        // other menus such motion is ignored.
        if (!(ev->state & Button1Mask))
            m->OnMotion(w, ev->x, ev->y, ev->x_root, ev->y_root);
        else if (m->InStartMenuTree())
            m->DragItem(w, press);
        return;
    }
    if (Icon* i = IconOfWindow(w); i && w == i->window) {
        if (ev->state & Button1Mask)
            i->DragLoop(press);
        else
            i->RestartTooltip();
        return;
    }
    if (Button* b = ButtonOf(w)) {
        // Each axis is tested on its own against the press point. With a threshold of 5 and a
        // press at (100, 100), motion to (104, 96) starts nothing, while (105, 100) or (95, 100)
        // does.
        if (!(ev->state & Button1Mask)) {
            b->RestartTooltip();
        } else if (ev->x_root - press.x >= DndDragThreshold ||
                   press.x - ev->x_root >= DndDragThreshold ||
                   ev->y_root - press.y >= DndDragThreshold ||
                   press.y - ev->y_root >= DndDragThreshold) {
            b->OnMotion(ev, press.x, press.y);
        }
        return;
    }
    if (Miniature* m = MiniatureOf(w)) m->RestartTooltip();
}

void WmEvent::HandleButtonPress(XButtonEvent* ev) {
    const Window w = ev->window;
    const Point root{ev->x_root, ev->y_root};
    // Runs ahead of the locker and all owners, so a press on almost any window ends the icon
    // rename child. The exception is the window named der-urav, which lets a rename go on while
    // that keyboard is used. Ids 0 and 1 are not signalled.
    if (gIconRenamePid > 1) {
        Lumo* l = LumoOf(w);
        bool keyboard = l && l->name && std::string(l->name) == "der-urav";
        // Only a child still ours, and its group only when it leads one.
        if (!keyboard) SignalRememberedChild(&gIconRenamePid, SIGTERM, true);
    }
    if (Panel* p = ActiveLocker()) {
        // A click another client sent (XSendEvent) is not the user's.
        if (!ev->send_event) p->OnButtonPress(ev);
        // Releases a pointer frozen by a synchronous grab. The early return skips the same call at
        // the end of the function, so it has to be made here too.
        XAllowEvents(gDisplay, ReplayPointer, CurrentTime);
        return;
    }
    Lumo* l = LumoOf(w);
    switch (ev->button) {
        case Button1:
            if (l) {
                l->OnButton1Press(w, ev->time, root, ev->state);
            } else if (Icon* i = IconOfWindow(w)) {
                i->OnButton1Press(ev->time, root, ev->state);
            } else if (Menu* m = MenuOfWindow(w)) {
                m->OnButtonPress(w, ev->x, ev->y, ev->x_root, ev->y_root);
            } else if (Button* b = ButtonOf(w)) {
                b->OnPress(ev);
            } else if (UsePager && gPager && gPager->IsPagerWindow(w)) {
                // With OneClickRun a click on a pager that is not maximised only enlarges it; the
                // press acts on pages once it is maximised. The miniature case below follows the
                // same rule.
                if (OneClickRun && !gPager->IsMaximized()) {
                    ExecFunction(ZORWM_MAXIMIZE_PAGER);
                    return;
                }
                gPager->OnButtonPress(w, ev->subwindow, root, Point{ev->x, ev->y}, ev->time);
            } else if (Miniature* mini = MiniatureOf(w)) {
                if (OneClickRun && gPager && !gPager->IsMaximized()) {
                    ExecFunction(ZORWM_MAXIMIZE_PAGER);
                    return;
                }
                mini->OnButton1Press(ev);
            } else if (UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(w)) {
                gTaskbar->OnButtonPress(w);
                // gTaskbar is tested again because the call just before may have changed it. The
                // clock press comes in addition to the general taskbar press, not instead of it.
                if (gTaskbar && w == gTaskbar->tray) gTaskbar->OnClockPress(ev);
            } else if (UsePager && gPager && gPager->IsMaximized() &&
                       !(UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(w))) {
                // Reached only when no owner above claimed the window: a click outside the
                // maximised pager shrinks it back.
                ExecFunction(ZORWM_RESTORE_PAGER);
            }
            break;
        case Button3:
            if (l) {
                l->OnMenuButtonPress(w, ev->time, root, ev->state);
            } else if (Icon* i = IconOfWindow(w)) {
                i->OnButton3Press(root);
            } else if (Button* b = ButtonOf(w)) {
                // The button works on a copy, so whatever it writes there leaves the caller's
                // event as it was.
                XButtonEvent copy = *ev;
                b->OnButton3Press(&copy);
            } else if (UseTaskbar && gTaskbar && gTaskbar->IsTaskbarWindow(w)) {
                gTaskbar->OnButton3Press(ev);
            } else if (UsePager && gPager && gPager->IsPagerWindow(w)) {
                gPager->ShowMenu(w, root);
            } else if (Miniature* mini = MiniatureOf(w)) {
                mini->ShowWindowMenu(ev);
            } else if (Menu* m = MenuOfWindow(w)) {
                m->ShowItemContextMenu(ev);
            }
            break;
        case Button4:
        case Button5:
            // The wheel scrolls a menu taller than the screen.
            if (Menu* m = !l ? MenuOfWindow(w) : nullptr)
                m->OnWheel(ev->button == Button4 ? -1 : 1);
            break;
        case Button2:
            if (l)
                l->OnBorderPress(w, ev->time, root, ev->state);
            else if (Miniature* mini = MiniatureOf(w))
                mini->OnButton2Press(ev);
            break;
        default:
            break;
    }
    // A press caught by a synchronous grab (click to focus) goes on to the
    // client.
    XAllowEvents(gDisplay, ReplayPointer, CurrentTime);
}

void WmEvent::HandleButtonRelease(XButtonEvent* ev) {
    if (ActiveLocker()) return;
    // Icons come before the button filter and so get the release of any button; the owners below
    // get only that of button 1.
    if (Icon* i = IconOfWindow(ev->window)) {
        i->OnClick(ev->time, Point{ev->x_root, ev->y_root}, ev->state);
        return;
    }
    if (ev->button != Button1) return;
    if (Lumo* l = LumoOf(ev->window)) {
        l->OnButtonRelease(ev->window);
        return;
    }
    if (Menu* m = MenuOfWindow(ev->window)) {
        m->OnButtonRelease(ev);
        return;
    }
    if (Button* b = ButtonOf(ev->window)) b->OnRelease(ev);
}

void WmEvent::HandleKeyPress(XKeyEvent* ev) {
    // The layout switch keys see the press before the locker test, so the layout can also be
    // changed while the screen is locked.
    if (gKeyboardLayout && gKeyboardLayout->combosEnabled) {
        KeySym sym = XLookupKeysym(ev, 0);
        for (KeyCombo& combo : gKeyboardLayout->combos) combo.OnPress(gKeyboardLayout, sym, 0);
    }
    // While locked every key goes to the locker, and no binding runs; a key
    // another client sent (XSendEvent) is not the user's and is dropped.
    if (Panel* p = ActiveLocker()) {
        if (!ev->send_event) p->OnKeyPress(ev);
        return;
    }
    const KeySym sym0 = FirstKeysym(ev->keycode);
    if (sym0 == XK_F3) {
        if (ev->state & Mod1Mask) {
            // Imitates a right click, press then release, at the window under the pointer. The F3
            // key is not used up by this and goes on to the bindings below.
            SendButton3AtPointer(gRoot, true);
            SendButton3AtPointer(gRoot, false);
        }
        gSuperKeyArmed = false;
    } else if (sym0 == XK_Super_L || sym0 == XK_Super_R) {
        // When the flag is already set, this is either the replay made by HandleKeyRelease or
        // another Super press before a release; both go on to the bindings instead of being
        // swallowed.
        if (!gSuperKeyArmed) {
            // Swallowed: a lone Super key acts on its release.
            gSuperKeyArmed = true;
            return;
        }
    } else {
        // Any other key pressed meanwhile makes Super a plain modifier, so its release no longer
        // runs the lone key's bindings.
        gSuperKeyArmed = false;
    }
    const Window w = ev->window;
    if (Menu* m = MenuOfWindow(w)) {
        if (gMenuShortcutKeys && gMenuShortcutKeys->Exec(ev->keycode, ev->state, m)) {
            gKeyPressConsumed = true;
            return;
        }
        // XLookupString does not end the text with a zero byte, so only its count tells what is
        // valid. Exactly one byte is a hot key candidate; a function key gives none and passes on.
        char text[8];
        KeySym sym = 0;
        if (XLookupString(ev, text, sizeof text, &sym, nullptr) == 1 && m->ExecHotKey(text[0])) {
            gKeyPressConsumed = true;
            return;
        }
        if (gStartMenu && gStartMenuContextMenu && m->GetTopMenu() == gStartMenu) {
            MenuItem* item = m->GetSelectedItem();
            if (item && item->desktopFile && *item->desktopFile) {
                // The context menu refers to one item at a time. The previous one is let go before
                // a different item is stored; the same item is kept as it is.
                if (gStartMenuContextMenu->contextItem != item)
                    ForgetStartMenuContextItem(gStartMenuContextMenu);
                gStartMenuContextMenu->contextItem = item;
                if (TryGlobalKeys(ev, gStartMenuContextMenu)) return;
            }
        }
        KeyFallback(ev);
        return;
    }
    // Ends here whether or not a binding ran: a key on a managed window does not fall back to the
    // selected desktop icons.
    if (Lumo* l = LumoOf(w); l && l != gRootLumo) {
        if (l->ctrlMenu) l->ctrlMenu->SetOwner(l);
        TryGlobalKeys(ev, l->ctrlMenu);
        return;
    }
    if (w == gRoot) {
        // On the root the global bindings come first and those of selected icons second. On the
        // focus holder or an icon window a selection goes straight to the icon bindings.
        if (TryGlobalKeys(ev, RootMenu())) return;
        KeyFallback(ev);
        return;
    }
    if (w == gDesktop.focusHolder || IconOfWindow(w)) {
        KeyFallback(ev);
        return;
    }
    if (UsePager && gPager && gPager->IsPagerWindow(w) && gPagerShortcutKeys)
        gKeyPressConsumed = gPagerShortcutKeys->Exec(ev->keycode, ev->state, nullptr);
}

void WmEvent::HandleKeyRelease(XKeyEvent* ev) {
    if (gKeyboardLayout && gKeyboardLayout->combosEnabled) {
        const uint32_t before = gKeyboardLayout->currentGroup;
        KeySym sym = XLookupKeysym(ev, 0);
        bool ran = false;
        // Each combo is told of the release, but the last argument turns false once one has run,
        // so a single release triggers at most one of them.
        for (KeyCombo& combo : gKeyboardLayout->combos)
            if (combo.OnRelease(gKeyboardLayout, sym, !ran)) ran = true;
        // The group is applied only when a combo changed it: going from 0 to 1 calls SetGroup(1)
        // and updates the indicator, while an unchanged group does neither.
        if (gKeyboardLayout->currentGroup != before) {
            gKeyboardLayout->SetGroup(gKeyboardLayout->currentGroup);
            if (UseTaskbar && gTaskbar) gTaskbar->UpdateKbIndicator();
        }
    }
    const KeySym sym0 = FirstKeysym(ev->keycode);
    if ((sym0 == XK_Super_L || sym0 == XK_Super_R) && gSuperKeyArmed) {
        // The lone Super key: its bindings without the Super modifier run now.
        XKeyEvent press = *ev;
        // X reports the modifiers as they were just before the event, so the release of Super
        // still carries Mod4. A state of 0x41 (Super and Shift) becomes 0x01, which can match a
        // binding without Super.
        press.state &= ~static_cast<unsigned int>(Mod4Mask);
        HandleKeyPress(&press);
    }
    // Must follow the replay: with the flag cleared earlier, HandleKeyPress would arm it again and
    // swallow the key.
    gSuperKeyArmed = false;
    gKeyPressConsumed = false;
}

// Acts only on the focus report that ends a keyboard grab, and puts the focus on the client
// itself, whichever window of the record got the event.
void WmEvent::HandleFocusIn(XFocusChangeEvent* ev) {
    Lumo* l = LumoOf(ev->window);
    if (l && l != gRootLumo && ev->mode == NotifyUngrab && !l->IsClientLost())
        SetFocusWindow(l->client, RevertToParent, CurrentTime, true);
}

void WmEvent::HandleFocusOut(XFocusChangeEvent* ev) {
    // Pointer and inferior details only tell about windows inside the focus
    // window: the window keeps the focus.
    if (ev->detail == NotifyPointer || ev->detail == NotifyInferior) return;
    // A focus that left the window before dar-od gave it back (a command
    // served ahead of the queued events) does not take it away again.
    if (FocusEventIsStale(ev)) return;
    Lumo* l = LumoOf(ev->window);
    // Only a normal loss by the record that holds the focus resets it; a loss reported because of
    // a keyboard grab is temporary and is ignored.
    if (l && l == gFocusLumo && ev->mode == NotifyNormal) gFocusMgr.ResetFocus(l);
}

void WmEvent::SendButton3AtPointer(Window root, bool press) {
    Window rootRet = 0, child = 0, target = root;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // XQueryPointer answers false when the pointer is on another screen; nothing is sent then.
    if (!XQueryPointer(gDisplay, root, &rootRet, &child, &rx, &ry, &x, &y, &mask)) return;
    {
        XErrorTrap trap;
        // Goes down one level per query, for example from root to frame to client, and leaves x
        // and y relative to the last window queried. The trap covers windows that vanish on the
        // way, and the depth limit bounds the walk.
        for (int depth = 0; child && child != root && depth < 64; ++depth) {
            target = child;
            Window next = 0;
            if (!XQueryPointer(gDisplay, target, &rootRet, &next, &rx, &ry, &x, &y, &mask)) break;
            child = next;
        }
    }
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.serial = 0;
    e.xbutton.send_event = True;
    e.xbutton.display = gDisplay;
    e.xbutton.window = target;
    e.xbutton.root = rootRet;
    e.xbutton.subwindow = 0;
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = rx;
    e.xbutton.y_root = ry;
    // As in real events, the state is the one before the change: no button held at the press,
    // button 3 held at the release.
    e.xbutton.state = press ? 0 : Button3Mask;
    e.xbutton.button = Button3;
    e.xbutton.same_screen = True;
    XErrorTrap trap;
    // With propagation on, an event that no client selected on the target moves up to its
    // ancestors, so a frame can get the click made over its child. The target may have gone since
    // the walk, hence the second trap.
    XSendEvent(gDisplay, target, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
}

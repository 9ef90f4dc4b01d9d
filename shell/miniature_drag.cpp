// The miniature's presses: button 1 shows the page it was pressed on and
// drags the miniature, moving its window, also to another page; button 2
// drags it without the page switch; button 3 opens the window's menu.
#include <X11/Xlib.h>

#include <cstdlib>

#include "config/variables.h"
#include "core/event.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/run_function.h"
#include "core/x_error_trap.h"
#include "shell/miniature.h"
#include "shell/pager.h"
#include "shell/pager_loop.h"
#include "shell/paging.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "widgets/tooltip.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

namespace {

// Button presses are left out of the first grab; a locked drag makes a second grab that reports
// them.
constexpr long kGrabbed = ButtonReleaseMask | Button1MotionMask | Button2MotionMask;
constexpr long kRead = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | Button1MotionMask |
                       Button2MotionMask | ExposureMask;

// The checks every press makes first; false (reported) when something is
// missing.
bool PressChecks(const Lumo* owner, int line) {
    // The number goes up by one per check, so the report tells what was missing: from 267, a
    // missing pager gives 267, missing paging 268 and a missing owner 269.
    if (!gPager) {
        AssertFailed("mini", line);
        return false;
    }
    if (!gPaging) {
        AssertFailed("mini", line + 1);
        return false;
    }
    if (!owner) {
        AssertFailed("mini", line + 2);
        return false;
    }
    return true;
}

// The belts come second: a raised pager at the screen's edge could cover them otherwise.
void RaisePagerAndBelts() {
    if (gPager) gPager->Raise();
    if (UseTaskbar && gTaskbar && !gTaskbar->hidden && gPaging) gPaging->RaiseBelts();
}

void FocusOwner(Lumo* owner) {
    if (gFocusLumo != owner) owner->SetFocus(true);
}

// Keeps the pointer inside the page area while a button drags. On false nothing is grabbed and the
// callers give up the drag; after true they must ungrab on every way out.
bool Grab(Window w) {
    Window confine = gPager ? gPager->pageAreaWindow : None;
    return GrabPointer(gDisplay, w, False, kGrabbed, GrabModeAsync, GrabModeAsync, confine, None,
                       CurrentTime) == GrabSuccess;
}

// At least 1, so that a pointer which has not moved at all never starts a drag.
int Threshold() { return DndDragThreshold > 0 ? DndDragThreshold : 1; }

}  // namespace

// Moves the real window to where its miniature stands, keeping its size. frameRect counts over the
// whole desktop, while X wants a place on the visible page: with the page origin at x 1920, a
// frame at 2000 is moved to 80.
void Miniature::PlaceOwnerAt(const Point& pagerPoint) {
    if (!gPager || !gPaging || !owner || !gDisplay) return;
    Point d;
    gPager->PagerToRealPoint(&d, pagerPoint);
    Rect r = owner->frameRect;
    r.x = d.x;
    r.y = d.y;
    {
        XErrorTrap trap;
        XMoveWindow(gDisplay, owner->frame, ClampXCoordinate(r.x - gPaging->origin.x),
                    ClampXCoordinate(r.y - gPaging->origin.y));
    }
    owner->SetFrameRect(r, false, true);
}

// Reads events itself until the drag ends and leaves the grab for the caller to release. Normally
// the button's release ends it; with LockDragState the first release only locks the drag, and the
// next press ends it.
bool Miniature::DragLoop(XButtonEvent* ev, unsigned int, bool threshold) {
    const Point start{ev->x_root, ev->y_root};
    Point last = start;
    bool locked = false, moved = false;
    XEvent e;
    while (NextPagerLoopEvent(&e, kRead)) {
        if (e.type == Expose) {
            // Exposures are passed on, as windows uncovered by the drag would otherwise stay blank
            // until the loop ends.
            gEvent.DispatchEvent(&e);
            continue;
        }
        if (e.type == ButtonPress) {
            if (locked) break;
            continue;
        }
        if (e.type == ButtonRelease) {
            if (LockDragState && !locked) {
                locked = true;
                UngrabPointer(gDisplay, CurrentTime);
                // No button is held any more, so the new grab asks for plain pointer motion, and
                // for presses to learn of the end. It does not confine the pointer.
                GrabPointer(gDisplay, window, False, ButtonPressMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
                continue;
            }
            break;
        }
        if (e.type != MotionNotify) continue;
        // Only the newest of the queued motions counts.
        XEvent next;
        while (XCheckTypedEvent(gDisplay, MotionNotify, &next)) e = next;
        const Point p{e.xmotion.x_root, e.xmotion.y_root};
        if (!dragging) {
            // Small moves on the maximised pager still count as a click: with a threshold of 5, a
            // move of (4, 4) is ignored and (5, 0) starts the drag. As last is still the start
            // point, the first step makes up the full distance.
            if (threshold && gPager && gPager->IsMaximized() &&
                std::abs(p.x - start.x) < Threshold() && std::abs(p.y - start.y) < Threshold())
                continue;
            dragging = true;
        }
        const int dx = p.x - last.x, dy = p.y - last.y;
        if (dx == 0 && dy == 0) continue;
        Move(Point{rect.x + dx, rect.y + dy});
        // Without OpaqueMove the window stays put here and the press handler places it once after
        // the loop.
        if (OpaqueMove) PlaceOwnerAt(Point{rect.x, rect.y});
        last = p;
        moved = true;
    }
    return moved;
}

void Miniature::OnButton1Press(XButtonEvent* ev) {
    dragging = false;
    if (tooltip) tooltip->Cancel();
    if (!ev || !PressChecks(owner, 267) || !gDisplay) return;
    RaisePagerAndBelts();
    // The press also goes to the page area beneath: the page switch and the
    // double click.
    Point inArea{ev->x, ev->y};
    {
        // The event's position is relative to the miniature and the pager needs it relative to the
        // page area; if the translation fails, the untranslated point is used.
        Window child = 0;
        int x = 0, y = 0;
        XErrorTrap trap;
        if (XTranslateCoordinates(gDisplay, window, gPager->pageAreaWindow, ev->x, ev->y, &x, &y,
                                  &child))
            inArea = Point{x, y};
    }
    const Pager* before = gPager;
    const bool wasMaximized = gPager->IsMaximized();
    gPager->OnButtonPress(gPager->pageAreaWindow, window, Point{ev->x_root, ev->y_root}, inArea,
                          ev->time);
    // Handling the press can replace, restore or remove the pager, so it is looked at afresh. If
    // it changed, the press is used up and no drag follows, except with OneClickRun.
    if (!gPager) return;
    if ((gPager != before || gPager->IsMaximized() != wasMaximized) && !OneClickRun) return;
    const Point startRect{rect.x, rect.y};
    const Rect startFrame = owner->frameRect;
    if (ClickToFocus) {
        FocusOwner(owner);
        if (gPager->IsMaximized()) {
            XErrorTrap trap;
            XRaiseWindow(gDisplay, window);
        } else {
            owner->RaiseWindow(true);
        }
    }
    if (!Grab(window)) return;
    bool moved = false;
    // A maximised window is not dragged; moved stays false and the press ends as a plain click.
    if (!(owner->state & WS_MAXIMIZED)) moved = DragLoop(ev, Button1, true);
    if (moved && dragging) {
        if (owner->HasFlag(WF_STICKY)) {
            // A sticky window belongs to every page: it stays where it was
            // (its place, not the start point scaled back and forth).
            Move(startRect);
            if (gPaging) {
                XErrorTrap trap;
                XMoveWindow(gDisplay, owner->frame,
                            ClampXCoordinate(startFrame.x - gPaging->origin.x),
                            ClampXCoordinate(startFrame.y - gPaging->origin.y));
            }
            owner->SetFrameRect(startFrame, false, true);
        } else if (!OpaqueMove) {
            PlaceOwnerAt(Point{rect.x, rect.y});
        }
        UngrabPointer(gDisplay, CurrentTime);
        dragging = false;
        return;
    }
    UngrabPointer(gDisplay, CurrentTime);
    // Reached only when nothing was dragged: one click on a miniature closes the large view again.
    if (OneClickRun && gPager && gPager->IsMaximized()) RunFunction(ZORWM_RESTORE_PAGER);
}

void Miniature::OnButton2Press(XButtonEvent* ev) {
    if (tooltip) tooltip->Cancel();
    if (!ev || !PressChecks(owner, 426) || !gDisplay) return;
    RaisePagerAndBelts();
    if (ClickToFocus) {
        FocusOwner(owner);
        owner->RaiseWindow(true);
        owner->GoToOwnPage();
    }
    if (!Grab(window)) return;
    // Set before the loop, which skips the threshold test then: button 2 drags from the first
    // pixel.
    dragging = true;
    if (!(owner->state & WS_MAXIMIZED)) DragLoop(ev, Button2, false);
    dragging = false;
    if (!OpaqueMove) PlaceOwnerAt(Point{rect.x, rect.y});
    UngrabPointer(gDisplay, CurrentTime);
}

void Miniature::ShowWindowMenu(XButtonEvent* ev) {
    // The menu is opened by the taskbar button, so a window without one gets none.
    if (!ev || !owner || !owner->taskbarButton) return;
    if (tooltip) tooltip->Cancel();
    if (!PressChecks(owner, 528)) return;
    RaisePagerAndBelts();
    owner->taskbarButton->OnButton3Press(ev);
}

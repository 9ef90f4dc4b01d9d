// The pager's pointer handling: a click on a cell shows that page, a double
// click maximises or restores the pager (on the title strip's grip it hides
// it), the title strip moves the free pager, dragging the visible area
// scrolls the desktop, and button 3 (or a single click on the grip) opens
// the pager menu.
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>

#include "config/variables.h"
#include "core/event.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/run_function.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "functions/menu_function.h"
#include "services/sound.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/pager.h"
#include "shell/pager_loop.h"
#include "shell/paging.h"
#include "shell/taskbar.h"
#include "widgets/frame_button.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

namespace {

// The previous press on any pager window, for double clicks.
Time gLastPressTime = 0;
Point gLastPressPoint{};

// Stores the press; true when it completes a double click with the one
// stored before (which is then forgotten).
bool StorePress(Time time, const Point& p) {
    // A stored time of 0 stands for no press, so a third quick press starts a new pair instead of
    // completing another double click.
    const bool twice =
        gLastPressTime != 0 && IsDoubleClick(gLastPressTime, time, gLastPressPoint, p, false);
    gLastPressTime = twice ? 0 : time;
    gLastPressPoint = p;
    return twice;
}

int Threshold() { return DndDragThreshold > 0 ? DndDragThreshold : 1; }

// One direction reaching the threshold is enough: at 4, a motion of (3, 3) is below it and (4, 0)
// is not.
bool BelowThreshold(int dx, int dy) {
    return std::abs(dx) < Threshold() && std::abs(dy) < Threshold();
}

void ShowPagerMenu() {
    if (!gPagerMenu) return;
    gPagerMenu->SetOwner(gRootLumo);
    ExecMenuFunction(ZORWM_POPUP_MENU, gPagerMenu);
}

// A click on the grip opens the pager menu once the double-click time of
// its press has passed: opened at once, the menu would take the second
// click of a double click on the grip, which hides the pager.
void OpenGripMenu() {
    if (!gPager) return;
    if (gRootLumo) gRootLumo->SetFocus(false);
    ShowPagerMenu();
}

void CancelGripMenu() {
    if (gTimer) gTimer->ResetTimeout(new GlobalCallback(OpenGripMenu));
}

// Opens the grip's menu when no second click can follow the press (at
// pressTime) any more; released is the time of the click's release.
void OpenGripMenuAfterDoubleClickTime(Time pressTime, Time released) {
    CancelGripMenu();
    const uint32_t limit = DoubleClickTime > 0 ? static_cast<uint32_t>(DoubleClickTime) : 0;
    // The 32-bit difference stays right when the server's millisecond clock wraps: pressed at
    // 0xFFFFFFF0 and released at 0x10 is 32. With a limit of 400 and 150 held, 250 remain to wait;
    // at or past the limit the menu opens at once, so limit - held cannot wrap.
    const uint32_t held = static_cast<uint32_t>(released) - static_cast<uint32_t>(pressTime);
    if (!gPagerMenu || !gTimer || held >= limit) {
        OpenGripMenu();
        return;
    }
    gTimer->SetTimeout(limit - held, new GlobalCallback(OpenGripMenu));
}

// The newest of the queued motion events of the window.
void LatestMotion(Window w, XEvent* ev) {
    // Older motions are dropped and other events stay queued, so a drag catches up with the
    // pointer in one step. The event is unchanged when nothing is queued.
    XEvent next;
    while (XCheckTypedWindowEvent(gDisplay, w, MotionNotify, &next)) *ev = next;
}

}  // namespace

void Pager::OnButtonPress(Window w, Window child, const Point& root, const Point& point,
                          Time time) {
    if (!gDisplay) return;
    // This press may be the second of a double click on the grip, so the waiting menu is called
    // off before anything else.
    CancelGripMenu();
    HideAllMenus(false, false);
    HideAllTooltips();
    Raise();
    if (UseTaskbar && gTaskbar) {
        if (OnTopTaskbar && !OnTopPager && RectsOverlap(frameRect, gTaskbar->CurrentRect()))
            gTaskbar->Raise();
        if (!gTaskbar->hidden && gPaging) gPaging->RaiseBelts();
    }
    if (w == pageAreaWindow) {
        if (!gPaging) {
            AssertFailed("pager", 1180);
            return;
        }
        const int64_t columns = gPaging->columns > 0 ? gPaging->columns : 1;
        const int64_t rows = gPaging->rows > 0 ? gPaging->rows : 1;
        const int64_t width = geometry.width ? geometry.width : 1;
        const int64_t height = geometry.height ? geometry.height : 1;
        // Columns count from the grid's left edge: x 250 in a width of 300 with 3 columns is 750 /
        // 300, column 2. PageOrigin counts from the same corner, so topLeftPage is added below;
        // with a leftmost column of -1 and a screen 1920 wide, column 0 leads to x -1920.
        const int column = static_cast<int>(point.x * columns / width);
        const int row = static_cast<int>(point.y * rows / height);
        const Point o = gPaging->PageOrigin(gPaging->PageNumber(column, row));
        const int W = static_cast<int>(gScreenRect.width), H = static_cast<int>(gScreenRect.height);
        const Point target{o.x + W * gPaging->topLeftPage.first,
                           o.y + H * gPaging->topLeftPage.second};
        const Point old = gPaging->origin;
        if (!(target == old)) PlaySound(PagingSound, false);
        // SwitchTo reads the new place from origin and does nothing when it equals old, so origin
        // is set first.
        gPaging->origin = target;
        gPaging->SwitchTo(old, true);
        gDesktop.FocusUnderPointer(true);
        // In the maximised pager a press with no child window under it restores at once and is not
        // stored as a first click.
        if (maximized && !child) {
            RunFunction(ZORWM_RESTORE_PAGER);
            return;
        }
        if (StorePress(time, root)) {
            RunFunction(maximized ? ZORWM_RESTORE_PAGER : ZORWM_MAXIMIZE_PAGER);
            return;
        }
        // Presses queued meanwhile for any window are thrown away, so that they do not act on the
        // page just chosen.
        XEvent drop;
        while (XCheckTypedEvent(gDisplay, ButtonPress, &drop)) {
        }
        return;
    }
    if (titleWindow && w == titleWindow) {
        if (DisableDesktopChange) return;
        // Storing comes before the drag because MoveLoop reads gLastPressTime as the time of this
        // press.
        if (StorePress(time, root)) {
            if (point.x >= 1 && point.x <= 13)
                RunFunction(ZORWM_DISABLE_PAGER);
            else
                RunFunction(maximized ? ZORWM_RESTORE_PAGER : ZORWM_MAXIMIZE_PAGER);
            return;
        }
        MoveLoop(root);
        return;
    }
    if (visibleAreaWindow && w == visibleAreaWindow) {
        if (maximized && !child) {
            RunFunction(ZORWM_RESTORE_PAGER);
            return;
        }
        if (StorePress(time, root)) {
            RunFunction(maximized ? ZORWM_RESTORE_PAGER : ZORWM_MAXIMIZE_PAGER);
            return;
        }
        if (maximized || EmbeddedPager) return;
        ScrollLoop(root);
    }
}

void Pager::MoveLoop(const Point& start) {
    constexpr long kGrabbed =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | Button1MotionMask;
    // Expose events are read too, so that windows uncovered by the drag can be repainted while
    // this loop takes the events.
    constexpr long kRead = kGrabbed | ExposureMask;
    if (GrabPointer(gDisplay, titleWindow, False, kGrabbed, GrabModeAsync, GrabModeAsync, None,
                    None, CurrentTime) != GrabSuccess)
        return;
    Point last = start;
    bool moved = false, locked = false, menu = false;
    Time released = CurrentTime;
    XEvent ev;
    while (NextPagerLoopEvent(&ev, kRead)) {
        if (ev.type == Expose) {
            gEvent.DispatchEvent(&ev);
            continue;
        }
        if (ev.type == ButtonPress) {
            if (locked) break;
            continue;
        }
        if (ev.type == ButtonRelease) {
            // The release point is taken relative to the frame, less 3 pixels: with the frame at
            // (100, 200), a release at (110, 208) is (7, 5), on the grip. Without a move that
            // counts as a click and ends the loop even when drags lock.
            const Point p{ev.xbutton.x_root - frameRect.x - 3, ev.xbutton.y_root - frameRect.y - 3};
            if (!moved && PointInRect(p, Rect{1, 1, 15, 11})) {
                menu = true;
                released = ev.xbutton.time;
                break;
            }
            // With LockDragState the release keeps the drag going: the pointer is grabbed on the
            // root instead, and the next press ends it. Until then presses are ignored.
            if (LockDragState && !locked) {
                locked = true;
                UngrabPointer(gDisplay, CurrentTime);
                GrabPointer(gDisplay, gRoot, False, ButtonPressMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
                continue;
            }
            break;
        }
        if (ev.type != MotionNotify) continue;
        // The event's own window is used because it changes from the title strip to the root once
        // the drag is locked.
        LatestMotion(ev.xmotion.window, &ev);
        if (maximized || !ev.xmotion.same_screen) continue;
        const Point p{ev.xmotion.x_root, ev.xmotion.y_root};
        const int dx = p.x - last.x, dy = p.y - last.y;
        // A small motion leaves last as it is, so slow movement adds up: at a threshold of 4, two
        // motions of 2 give one step of 4.
        if (BelowThreshold(dx, dy)) continue;
        geometry.x += dx;
        geometry.y += dy;
        frameRect.x += dx;
        frameRect.y += dy;
        XMoveWindow(gDisplay, frameWindow, frameRect.x, frameRect.y);
        last = p;
        moved = true;
    }
    // Reached on a termination signal as well; the grab is dropped before the menu can open.
    UngrabPointer(gDisplay, CurrentTime);
    if (menu) OpenGripMenuAfterDoubleClickTime(gLastPressTime, released);
}

void Pager::ScrollLoop(const Point& start) {
    if (!gPaging) return;
    constexpr long kGrabbed = ButtonReleaseMask | Button1MotionMask | Button3MotionMask;
    constexpr long kRead =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | kGrabbed | ExposureMask;
    // The pointer is confined to the page area until the drag is locked; the root grab sets no
    // such bound.
    if (GrabPointer(gDisplay, visibleAreaWindow, False, kGrabbed, GrabModeAsync, GrabModeAsync,
                    pageAreaWindow, None, CurrentTime) != GrabSuccess)
        return;
    const int64_t W = gScreenRect.width, H = gScreenRect.height;
    const int64_t width = geometry.width ? geometry.width : 1;
    const int64_t height = geometry.height ? geometry.height : 1;
    // Desktop pixels for each pager pixel, rounded down: 1920 * 3 / 300 gives 19, so a drag of 10
    // scrolls by 190.
    const int64_t sx = W * (gPaging->columns > 0 ? gPaging->columns : 1) / width;
    const int64_t sy = H * (gPaging->rows > 0 ? gPaging->rows : 1) / height;
    Point last = start;
    bool locked = false;
    XEvent ev;
    while (NextPagerLoopEvent(&ev, kRead)) {
        if (ev.type == Expose) {
            gEvent.DispatchEvent(&ev);
            continue;
        }
        if (ev.type == ButtonPress) {
            if (locked) break;
            continue;
        }
        if (ev.type == ButtonRelease) {
            if (LockDragState && !locked) {
                locked = true;
                UngrabPointer(gDisplay, CurrentTime);
                GrabPointer(gDisplay, gRoot, False, ButtonPressMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
                continue;
            }
            break;
        }
        if (ev.type != MotionNotify) continue;
        LatestMotion(ev.xmotion.window, &ev);
        const Point p{ev.xmotion.x_root, ev.xmotion.y_root};
        const int dx = p.x - last.x, dy = p.y - last.y;
        if (BelowThreshold(dx, dy)) continue;
        const Point old = gPaging->origin;
        gPaging->origin.x = ClampXCoordinate(old.x + sx * dx);
        gPaging->origin.y = ClampXCoordinate(old.y + sy * dy);
        gPaging->SwitchTo(old, true);
        // The switch may have replaced or removed this pager, so the loop ends here and what
        // follows uses no member.
        if (gPager != this) break;
        last = p;
    }
    UngrabPointer(gDisplay, CurrentTime);
}

void Pager::ShowMenu(Window w, const Point&) {
    CancelGripMenu();
    Raise();
    if (UseTaskbar && gTaskbar && !gTaskbar->hidden && gPaging) gPaging->RaiseBelts();
    HideAllMenus(false, false);
    HideAllTooltips();
    if (gRootLumo) gRootLumo->SetFocus(false);
    // Checked only now, so that open menus and tooltips are closed even when no new menu may open.
    if (DisableDesktopChange) return;
    if (titleWindow && w == titleWindow) {
        ShowPagerMenu();
        return;
    }
    if (w != pageAreaWindow && w != visibleAreaWindow) return;
    // At normal size the page area has the pager's menu; maximised, it offers the root's menu, as
    // the desktop itself would.
    if (!maximized) {
        ShowPagerMenu();
        return;
    }
    if (gSelectedIcons.count > 0) gSelectedIcons.Clear(false, false);
    Menu* desktop = gRootLumo ? gRootLumo->ctrlMenu : nullptr;
    if (!desktop) {
        AssertFailed("pager", 1349);
        return;
    }
    desktop->SetOwner(gRootLumo);
    ExecMenuFunction(ZORWM_POPUP_MENU, desktop);
}

void Pager::ShowCloseButton(Lumo* l) {
    if (!closeButton || OneClickRun || !gDisplay) return;
    // Without a window given, the focused one is taken. The root, windows without WF_BUTTON3 and
    // windows without a miniature leave the button as it was.
    if (!l) l = gFocusLumo;
    if (!l || l == gRootLumo || !l->HasFlag(WF_BUTTON3) || !l->miniature) return;
    closeButton->owner = l;
    const Rect& m = l->miniature->rect;
    const int bw = static_cast<int>(closeButton->rect.width);
    Rect r = closeButton->rect;
    // Aligned to the right, 3 pixels past the miniature's width: x 50, width 40 and a button of 12
    // give 81, so it ends at 93.
    r.x = m.x + 3 + static_cast<int>(m.width) - bw;
    r.y = m.y + 15;
    closeButton->MoveResize(r);
    XErrorTrap trap;
    XRaiseWindow(gDisplay, closeButton->window);
    closeButton->Map();
}

void Pager::HideCloseButton() {
    if (closeButton && !OneClickRun) closeButton->Unmap();
}

// The drag of the selected desktop icons: drag windows follow the pointer
// past the drag threshold; dropped on the desktop the icons land snapped to
// the grid, dropped elsewhere (or after Escape) they stay where they were.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/screens.h"
#include "core/timer.h"
#include "shell/desktop_icon.h"
#include "shell/drop_target.h"
#include "shell/item_drag.h"
#include "shell/selections.h"
#include "shell/xdnd.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/window_query.h"

namespace {

// NextDragEvent waits with this mask. Selection and client messages have no event mask in X, so
// they cannot be asked for here; ServeSelectionsAndTimers fetches them by type instead.
constexpr long kLoopMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           PointerMotionMask | Button1MotionMask | ExposureMask |
                           PropertyChangeMask;

// Keeps the rest of the program answering while DragLoop holds the event loop: requests for the
// dragged data, client messages such as the replies of an XDND target, and due timers. The time
// written to next is not used.
void ServeSelectionsAndTimers() {
    XEvent ev;
    for (int type : {SelectionRequest, SelectionClear, SelectionNotify, ClientMessage})
        while (XCheckTypedEvent(gDisplay, type, &ev)) gEvent.DispatchEvent(&ev);
    struct timeval next;
    if (gTimer) gTimer->CheckTimeout(&next);
}

// Limits a coordinate of a dropped companion icon to the work area.
int32_t Limit(int32_t v, int32_t low, int32_t extent, int32_t cell) {
    // With low 0, extent 1000 and cell 100, -30 becomes 0 and 1050 becomes 900. Only the origin is
    // tested, so 950 comes back unchanged.
    if (v < low) return low;
    if (v >= extent) return extent - cell;
    return v;
}

}  // namespace

// Runs its own event loop from the press until the drag ends, then settles the result: a click or
// nothing if the threshold was never passed, an XDND drop, a return to the old place, or a move on
// the desktop.
void Icon::DragLoop(const Point& press) {
    dropTarget = 0;
    dropTargetXdnd = 0;
    dragging = 0;
    dropAllowed = 1;
    // Motion changes stored as it goes, so this copy is what a cancelled or foreign drop puts
    // back.
    const Rect saved = stored;
    // The drag fields are already reset at this point, so an early return leaves no target from an
    // earlier drag. A DragLoop entered while a key is dispatched below also ends here, because the
    // flag is set then.
    if (DisableDesktopChange || !IsSelected() || !gDisplay) return;
    // Root position of the drag window. box itself does not change until the drop, so origin minus
    // box is the whole distance dragged.
    Point origin{box.x, box.y};
    Point last = press;
    bool grabbed = false;
    bool started = false;
    bool done = false;
    auto setDropAllowed = [this](bool ok) {
        // The cursor is set only when the answer changes, not on each motion.
        if (ok != (dropAllowed != 0)) SetRootCursor(ok ? kArrowCursor : kNoDropCursor);
        dropAllowed = ok ? 1 : 0;
    };
    // The current target is redrawn plain and, when it heard XdndEnter,
    // hears XdndLeave.
    auto leaveDropTarget = [this] {
        if (dropTarget) {
            FindIconByWindowAndRedraw(dropTarget, false);
            if (dropTargetXdnd) SendXdndLeave(dropTarget, static_cast<Window>(dropTargetXdnd));
        }
        dropTarget = 0;
        dropTargetXdnd = 0;
    };
    // The cursor shows the target's answer as soon as it comes.
    auto followAnswer = [this, &setDropAllowed] {
        // Without an answer the refusal set on entering the target stands.
        if (dropTargetXdnd && HasXdndStatusFrom(dropTarget))
            setDropAllowed(GetXdndAcceptedAction(dropTarget) != None);
    };
    // A lambda without captures converts to a plain function pointer, so the capturing
    // followAnswer travels as the void argument. It lives outside the loop and outlasts each call.
    auto served = [](void* f) { (*static_cast<decltype(followAnswer)*>(f))(); };
    while (!done) {
        XEvent ev;
        if (!NextDragEvent(kLoopMask, &ev, served, &followAnswer)) {
            // A termination request cancels the drag, as Escape does.
            leaveDropTarget();
            dropAllowed = 0;
            break;
        }
        switch (ev.type) {
            case KeyPress:
            case KeyRelease:
                // Escape cancels only a drag that has begun; before that it is dispatched like any
                // other key. Clearing the target and dropAllowed leads to the branch after the
                // loop that restores stored.
                if (dragging && ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_Escape) {
                    leaveDropTarget();
                    SetRootCursor(kNoDropCursor);
                    dropAllowed = 0;
                    done = true;
                } else {
                    const bool was = DisableDesktopChange;
                    // A key handler may start other desktop actions; the flag is raised for the
                    // dispatch so they do not change the icons in the middle of the drag.
                    DisableDesktopChange = true;
                    gEvent.DispatchEvent(&ev);
                    DisableDesktopChange = was;
                }
                break;
            case ButtonPress:
                // Button 3 before the threshold gives up the drag. The grab is released before the
                // press is dispatched, so its handler can take the pointer itself.
                if (!started && ev.xbutton.button == Button3) {
                    if (grabbed) UngrabPointer(gDisplay, CurrentTime);
                    grabbed = false;
                    gEvent.DispatchEvent(&ev);
                    // A press while the pointer is grabbed is what ends a locked drag; if the
                    // icons were moving, they are dropped here.
                    done = true;
                } else if (grabbed) {
                    UngrabPointer(gDisplay, CurrentTime);
                    grabbed = false;
                    done = true;
                }
                break;
            case ButtonRelease:
                // With the drag lock a release does not drop. The pointer is grabbed so motion
                // keeps arriving with no button held, and the next press ends the drag. If the
                // grab fails, the next release tries again.
                if (LockDragState) {
                    if (!grabbed)
                        grabbed =
                            GrabPointer(gDisplay, gRoot, True, ButtonPressMask | PointerMotionMask,
                                        GrabModeAsync, GrabModeAsync, gRoot, None,
                                        CurrentTime) == GrabSuccess;
                    break;
                }
                // Released within the threshold: for button 1 this is a click, and stored is
                // untouched.
                if (!started) {
                    if (grabbed) UngrabPointer(gDisplay, CurrentTime);
                    grabbed = false;
                    if (ev.xbutton.button == Button1)
                        OnClick(ev.xbutton.time, Point{ev.xbutton.x_root, ev.xbutton.y_root},
                                ev.xbutton.state);
                }
                done = true;
                break;
            case MotionNotify: {
                XEvent newer;
                // If newer motion is queued, this event is skipped and the newer one put back to
                // be read next. Nothing is lost, since positions are absolute and last moves only
                // with handled events.
                if (XCheckMaskEvent(gDisplay, Button1MotionMask, &newer)) {
                    XPutBackEvent(gDisplay, &newer);
                    break;
                }
                if (!ev.xmotion.same_screen) break;
                const Point p{ev.xmotion.x_root, ev.xmotion.y_root};
                if (!started) {
                    // Each axis counts alone: with a threshold of 5, a move of (4, 4) is still a
                    // click, while (5, 0) starts the drag.
                    if (std::abs(p.x - press.x) < DndDragThreshold &&
                        std::abs(p.y - press.y) < DndDragThreshold)
                        break;
                    started = true;
                    dragging = 1;
                    {
                        // Offered from the start: a target may look at the
                        // data before the drop.
                        grabSelection(XA_XdndSelection, gRoot, true);
                        // Must start as null, because GetSelectedIconUriText frees the old text.
                        // It puts line ends only between entries, so the closing one is added
                        // here: two files give "a\r\nb\r\n".
                        char* uris = nullptr;
                        gDndUriText.clear();
                        if (GetSelectedIconUriText(&uris) > 0 && uris)
                            gDndUriText = std::string(uris) + "\r\n";
                        delete[] uris;
                    }
                    UpdateDragShape();
                    // Moved before mapping, so the window does not first appear at its previous
                    // place.
                    XMoveWindow(gDisplay, dragWindow, origin.x, origin.y);
                    XMapRaised(gDisplay, dragWindow);
                    Draw(true, true);
                    for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next) {
                        Icon* o = n->item;
                        if (!o || o == this || !o->dragWindow) continue;
                        if (!gLightPlatform) o->dragging = 1;
                        o->UpdateDragShape();
                        XMoveWindow(gDisplay, o->dragWindow, o->box.x, o->box.y);
                        XMapRaised(gDisplay, o->dragWindow);
                        o->Draw(true, true);
                    }
                    // Puts the pointer at (1, 1) inside the image. For an image at (200, 100),
                    // last becomes (201, 101), so the motion caused by the warp itself counts as
                    // no movement.
                    XWarpPointer(gDisplay, None, imageWindow, 0, 0, 0, 0, 1, 1);
                    // From here the pointer's way from the warped point moves
                    // the icons.
                    last = Point{imageRect.x + 1, imageRect.y + 1};
                    XSync(gDisplay, False);
                    break;
                }
                const int dx = p.x - last.x, dy = p.y - last.y;
                stored.x += dx;
                stored.y += dy;
                origin.x += dx;
                origin.y += dy;
                XMoveWindow(gDisplay, dragWindow, origin.x, origin.y);
                for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next) {
                    Icon* o = n->item;
                    if (!o || o == this || !o->dragWindow) continue;
                    // Companions are placed from the total distance: with box at (100, 100) and
                    // origin at (130, 110), a companion at (300, 200) shows at (330, 210). Their
                    // own stored and box wait for the drop.
                    XMoveWindow(gDisplay, o->dragWindow, o->box.x + origin.x - box.x,
                                o->box.y + origin.y - box.y);
                }
                XFlush(gDisplay);
                Window target = 0;
                const bool found = FindDropTarget(p, &target, true, this, dragWindow, window,
                                                  imageWindow, titleWindow);
                // The free desktop takes the icons as if nothing were there.
                if (!found || target == gRoot) {
                    leaveDropTarget();
                    setDropAllowed(true);
                } else if (PointInRect(p, box) || !target) {
                    leaveDropTarget();
                    setDropAllowed(false);
                } else if (target == dropTarget) {
                    if (dropTargetXdnd)
                        SendXdndPosition(dropTarget, static_cast<Window>(dropTargetXdnd), p.x, p.y,
                                         XA_XdndActionMove);
                    else
                        setDropAllowed(false);
                } else {
                    leaveDropTarget();
                    // Another program's window that takes drops; the own icons
                    // are placed over, not dropped on.
                    const long xdnd =
                        IconOfWindow(target) ? 0 : static_cast<long>(FindXdndTarget(target));
                    if (!xdnd) {
                        setDropAllowed(false);
                    } else {
                        // dropTargetXdnd is the window the messages are sent to. While it is set,
                        // the target has been sent XdndEnter and is still owed an XdndLeave or a
                        // drop.
                        dropTarget = target;
                        dropTargetXdnd = xdnd;
                        ResetXdndSource();
                        SendXdndEnter(target, static_cast<Window>(xdnd));
                        SendXdndPosition(target, static_cast<Window>(xdnd), p.x, p.y,
                                         XA_XdndActionMove);
                        // Refused until the target says otherwise.
                        setDropAllowed(false);
                    }
                }
                last = p;
                break;
            }
            case Expose:
            // Dispatched so that windows uncovered by the moving icons are repainted during the
            // drag.
            case PropertyNotify:
                gEvent.DispatchEvent(&ev);
                break;
            default:
                break;
        }
        ServeSelectionsAndTimers();
        followAnswer();
    }
    if (grabbed) UngrabPointer(gDisplay, CurrentTime);
    // Below the threshold no drag window was mapped and stored was not changed, so there is
    // nothing to undo.
    if (!started) return;

    XUnmapWindow(gDisplay, dragWindow);
    dragging = 0;
    for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next) {
        if (!n->item || !n->item->dragWindow) continue;
        XUnmapWindow(gDisplay, n->item->dragWindow);
        n->item->dragging = 0;
    }
    ServeSelectionsAndTimers();
    if (dropTarget) FindIconByWindowAndRedraw(dropTarget, false);

    if (dropTarget && dropTarget != gRoot && dropTargetXdnd) {
        const Window sendTo = static_cast<Window>(dropTargetXdnd);
        // A release that came before the target's answer waits for it.
        WaitForXdndStatus(dropTarget, 1000);
        // Read again after the wait, as dropAllowed may still hold the refusal set on entering the
        // target.
        dropAllowed = GetXdndAcceptedAction(dropTarget) != None;
        stored = saved;
        if (dropAllowed) {
            // Onto another program: it gets the selected icons' files to
            // move; the icons stay where they were, still selected.
            char* uris = nullptr;
            std::string text;
            if (GetSelectedIconUriText(&uris) > 0 && uris) text = std::string(uris) + "\r\n";
            delete[] uris;
            SendXdndDropAndWait(dropTarget, sendTo, text);
        } else {
            // The target heard XdndEnter: it hears the drag end.
            SendXdndLeave(dropTarget, sendTo);
        }
        dropTarget = 0;
        dropTargetXdnd = 0;
        SetRootCursor(kArrowCursor);
        Draw(true, true);
        // A refused drop clears the selection.
        if (!dropAllowed) UnselectAll();
        dropAllowed = 1;
        return;
    }
    if (!dropAllowed || (dropTarget && dropTarget != gRoot)) {
        // Cancelled, dropped onto itself or onto a program: the icons stay.
        stored = saved;
        dropAllowed = 1;
        dropTarget = 0;
        SetRootCursor(kArrowCursor);
        Draw(true, true);
        UnselectAll();
        return;
    }
    const int cellW = DesktopIconSize + IconHorizontalSpacing;
    const int cellH = DesktopIconSize + IconVerticalSpacing;
    // The companions go first: their distance is origin minus box, and PlaceAtStored for this icon
    // further down changes box.
    for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next) {
        Icon* o = n->item;
        if (!o || o == this) continue;
        const int mx = origin.x - box.x, my = origin.y - box.y;
        // stored is relative to the work area, hence the lower limit 0 and the width as extent.
        o->stored.x = Limit(o->stored.x + mx, 0, static_cast<int32_t>(gWorkArea.width), cellW);
        o->stored.y = Limit(o->stored.y + my, 0, static_cast<int32_t>(gWorkArea.height), cellH);
        gDesktop.AlignIcon(o);
        o->PlaceAtStored();
        o->Draw(true, true);
    }
    // Turns the root position into a work-area one: origin (330, 140) with the work area at (0,
    // 30) gives (330, 110). AlignIcon must come before PlaceAtStored, which moves the windows to
    // wherever stored then points.
    stored.x = origin.x - gWorkArea.x;
    stored.y = origin.y - gWorkArea.y;
    gDesktop.AlignIcon(this);
    PlaceAtStored();
    SetRootCursor(kArrowCursor);
    Draw(true, true);
    // Comes last, since the loop above walks the selection list.
    UnselectAll();
}

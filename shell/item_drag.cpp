/*
 * Runs the drag of one item as a modal loop that takes X events itself, tells a click from a drag
 * by the distance moved, and then acts as XDND source. Each motion moves the image and passes
 * through OnDragMotion, which enters and leaves targets; the end of the gesture passes through
 * EndDrag, which drops, leaves or resets. The target's answers come in as client messages and
 * reach gDndLastStatus through the normal dispatcher, so the waits here have to keep dispatching.
 * DragState carries what these steps share, and gDndUriText holds the data on offer.
 */
#include "shell/item_drag.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/modal_wait.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/drop_target.h"
#include "shell/drop_uris.h"
#include "shell/selections.h"
#include "shell/xdnd.h"
#include "shell/xdnd_targets.h"
#include "widgets/mz_image.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/window_query.h"
#include "zorcore/paths.h"

namespace {

// Selection and client messages belong to no event mask, so XCheckMaskEvent never returns them and
// PumpQueued has to fetch them by type.
constexpr long kLoopMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           PointerMotionMask | Button1MotionMask | ExposureMask |
                           PropertyChangeMask;

long NowMs() { return ModalClockMs(); }

// Serves what the XDND exchange and the clipboard need while the loop runs.
void PumpQueued() {
    XEvent e;
    for (int type : {SelectionRequest, SelectionClear, SelectionNotify, ClientMessage})
        while (XCheckTypedEvent(gDisplay, type, &e)) gEvent.DispatchEvent(&e);
    // Focus events, which a keyboard grab itself also causes, are taken off the queue and dropped,
    // so the handlers don't act on them during the loop.
    while (XCheckMaskEvent(gDisplay, FocusChangeMask, &e)) {
    }
}

// Runs the due timers and waits for input up to maxMs (a time already past
// waits for nothing); false at a termination request, which ends the drag.
bool WaitForInput(long maxMs) {
    if (gTimer) gTimer->CheckTimeout(nullptr);
    return WaitForModalInput(gTimer, std::max(0L, maxMs));
}

// Climbs from w towards the root and compares each ancestor with the list, so a button deep inside
// an own window counts too. Zero entries in own are skipped. Reaching the root, a failed query
// (the window may be gone) or 32 levels gives false.
bool IsOwn(Window w, const Window* own, int count) {
    for (int depth = 0; w && depth < 32; ++depth) {
        for (int i = 0; i < count; ++i)
            if (own[i] && own[i] == w) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        {
            XErrorTrap trap;
            if (!XQueryTree(gDisplay, w, &root, &parent, &children, &n)) return false;
        }
        if (children) XFree(children);
        if (parent == root) return false;
        w = parent;
    }
    return false;
}

// Has three states: target 0 when nothing is entered, target with ownTarget over the caller's
// windows, and target with sendTo over a window that has had XdndEnter. sendTo is never set
// without target. seen is independent of these and may name a window that takes no drop.
struct DragState {
    Window window = 0;  // the drag window
    Window target = 0;  // the current target
    Window sendTo = 0;  // its XDND window; 0 for none (own windows)
    bool ownTarget = false;
    bool allowed = false;
    Window seen = 0;  // the window under the pointer at the last motion
};

void SetCursor(DragState& s, bool allowed) {
    s.allowed = allowed;
    SetRootCursor(allowed ? kArrowCursor : kNoDropCursor);
}

Window CreateDragWindow(MzImage* image) {
    const int w = image && image->width > 0 ? image->width : 32;
    const int h = image && image->height > 0 ? image->height : 32;
    XSetWindowAttributes a{};
    a.background_pixel = DesktopColor.pixel;
    a.override_redirect = True;
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask;
    Window win = XCreateWindow(gDisplay, gRoot, 0, 0, w, h, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    if (gHasShape && image && image->mask)
        XShapeCombineMask(gDisplay, win, ShapeBounding, 0, 0, image->mask, ShapeSet);
    if (UseComposite) {
        // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so
        // the value is widened first.
        long opacity = static_cast<long>(IconDragOpacity);
        XChangeProperty(gDisplay, win, XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&opacity), 1);
    }
    return win;
}

// Centres the image on the point: a 48 by 48 image at (200, 100) has its corner at (176, 76). The
// fallback size has to match the one in CreateDragWindow.
void PlaceDragWindow(Window win, MzImage* image, const Point& at) {
    const int w = image && image->width > 0 ? image->width : 32;
    const int h = image && image->height > 0 ? image->height : 32;
    XMoveWindow(gDisplay, win, at.x - w / 2, at.y - h / 2);
    if (image && image->pixmap) image->Display(win, ImagePoint{0, 0});
    XFlush(gDisplay);
}

void LeaveTarget(DragState& s) {
    if (!s.target) return;
    RedrawDesktopIconOfWindow(s.target, false);
    if (s.sendTo) SendXdndLeave(s.target, s.sendTo);
    s.target = s.sendTo = 0;
    s.ownTarget = false;
}

// Finds the window under the pointer and brings the XDND exchange in line with it. An own window
// becomes the target without any message; a foreign one that speaks XDND gets Enter on arrival and
// Position at each motion over it, the first included.
void OnDragMotion(DragState& s, int x, int y, const Window* own, int ownCount) {
    Window w = 0;
    const bool found = FindDropTarget(Point{x, y}, &w, true, nullptr, s.window);
    if (!found && w && w != gRoot) {
        LeaveTarget(s);
        SetCursor(s, false);
        return;
    }
    if (!w) {
        if (!InsideWorkArea(x, y, gWorkArea.x, gWorkArea.y, static_cast<int>(gWorkArea.width),
                            static_cast<int>(gWorkArea.height))) {
            LeaveTarget(s);
            s.seen = 0;
            SetCursor(s, false);
            return;
        }
        w = gRoot;
    }
    // Recorded before the tests that follow, so the caller also learns of a release over the trash
    // icon or a window without XDND.
    s.seen = w;
    if (IsTrashIconWindow(w)) {
        SetCursor(s, false);
        return;
    }
    if (w != s.target) {
        // The old target has to hear Leave before the new one hears Enter.
        LeaveTarget(s);
        if (IsOwn(w, own, ownCount)) {
            s.target = w;
            s.ownTarget = true;
            SetCursor(s, true);
            return;
        }
        const Window sendTo = FindXdndTarget(w);
        if (!sendTo) {
            SetCursor(s, false);
            return;
        }
        s.target = w;
        s.sendTo = sendTo;
        RedrawDesktopIconOfWindow(w, true);
        SendXdndEnter(w, sendTo);
    } else if (s.ownTarget) {
        return;
    } else if (!s.sendTo) {
        SetCursor(s, false);
        return;
    }
    SendXdndPosition(s.target, s.sendTo, x, y, XA_XdndActionCopy);
    // The answer to the position just sent may not be in yet, so this shows the last one known;
    // followAnswer in the loop corrects the cursor later.
    SetCursor(s, GetXdndAcceptedAction(s.target) != None);
}

// Sends the drop of the item's file.
void SendDrop(DragState& s, const char* file) {
    std::string path = file;
    if (PagerMultiDesktop) {
        char resolved[PATH_MAX];
        if (resolveSymLink(file, resolved, sizeof resolved)) path = resolved;
    }
    SendXdndDropAndWait(s.target, s.sendTo, FileUri(path) + "\r\n");
}

// Winds up a drag in a fixed order: image gone, queue served, a late answer awaited, then one
// closing step for the target. A cancelled drag comes in with its target already left and a null
// file, so nothing is dropped. The result is true even then, because the gesture was no click.
bool EndDrag(DragState& s, const char* file, const Window* own, int ownCount) {
    if (s.window) {
        XDestroyWindow(gDisplay, s.window);
        s.window = 0;
    }
    XEvent e;
    // An answer already in the queue is taken in before the test for it below; otherwise the wait
    // would start for nothing.
    for (int type : {SelectionRequest, ClientMessage})
        while (XCheckTypedEvent(gDisplay, type, &e)) gEvent.DispatchEvent(&e);
    while (XCheckMaskEvent(gDisplay, FocusChangeMask, &e)) {
    }
    // A release that came before the target's answer waits for it.
    if (s.target && s.sendTo && !s.ownTarget && s.target != gRoot && !HasXdndStatusFrom(s.target)) {
        WaitForXdndStatus(s.target, 1000);
        s.allowed = GetXdndAcceptedAction(s.target) != None;
    }
    if (!s.target) {
        if (s.allowed) ResetXdndSource();
    } else {
        RedrawDesktopIconOfWindow(s.target, false);
        if (s.ownTarget || IsOwn(s.target, own, ownCount)) {
            ResetXdndSource();
        } else if (!s.allowed || s.target == gRoot || GetXdndAcceptedAction(s.target) == None) {
            // A target that heard XdndEnter hears the drag end.
            if (s.sendTo) SendXdndLeave(s.target, s.sendTo);
        } else if (file && *file) {
            SendDrop(s, file);
        } else if (s.sendTo) {
            SendXdndLeave(s.target, s.sendTo);
        }
    }
    SetRootCursor(kArrowCursor);
    return true;
}

}  // namespace

bool InsideWorkArea(int x, int y, int areaX, int areaY, int areaWidth, int areaHeight) {
    return x > areaX && y > areaY && x < areaX + areaWidth && y < areaY + areaHeight;
}

// Starts as an undecided press and becomes a drag once the pointer passes the threshold. Until
// then a return gives false and no selection or XDND state is touched; afterwards every way out
// passes through EndDrag.
bool DragItemLoop(Window source, MzImage* image, const char* file, const Point& start,
                  const Window* own, int ownCount, Window* targetOut, Point* targetPointOut,
                  Point* rootPointOut) {
    if (targetOut) *targetOut = 0;
    if (!gDisplay) return false;
    XErrorTrap trap;
    // Escape ends the drag wherever the keyboard focus is.
    const bool keyboard = XGrabKeyboard(gDisplay, gRoot, False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    // Each return below has to go through finish, or the keyboard would stay grabbed. A failed
    // grab is tolerated, and the loop runs without it.
    auto finish = [&](bool result) {
        if (keyboard) XUngrabKeyboard(gDisplay, CurrentTime);
        return result;
    };
    DragState s;
    bool dragging = false, grabbed = false;
    Point last = start;
    Point pos = start;
    // Either axis alone can reach the threshold. With 4, a move from (100, 100) to (103, 103) is
    // still a click and one to (104, 100) starts the drag. A setting of 0 starts it at the first
    // motion.
    const int threshold = DndDragThreshold >= 0 ? DndDragThreshold : 4;
    auto ungrab = [&] {
        if (grabbed) UngrabPointer(gDisplay, CurrentTime);
        grabbed = false;
    };
    // The cursor shows the target's answer as soon as it comes.
    auto followAnswer = [&] {
        if (dragging && s.target && s.sendTo && !s.ownTarget && HasXdndStatusFrom(s.target)) {
            const bool accepted = GetXdndAcceptedAction(s.target) != None;
            if (accepted != s.allowed) SetCursor(s, accepted);
        }
    };
    for (;;) {
        XEvent e;
        if (!XCheckMaskEvent(gDisplay, kLoopMask, &e)) {
            PumpQueued();
            followAnswer();
            if (WaitForInput(100)) continue;
            // A termination request cancels the drag, as Escape does.
            ungrab();
            if (!dragging) return finish(false);
            LeaveTarget(s);
            s.target = 0;
            return finish(EndDrag(s, nullptr, own, ownCount));
        }
        switch (e.type) {
            case KeyPress:
            case KeyRelease:
                if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Escape) {
                    if (!dragging) return finish(false);
                    LeaveTarget(s);
                    ungrab();
                    s.target = 0;
                    return finish(EndDrag(s, nullptr, own, ownCount));
                }
                gEvent.DispatchEvent(&e);
                break;
            case ButtonPress:
                if (e.xbutton.button == Button3) break;
                // A fresh press on the source means that the earlier gesture is over; it goes to
                // the normal handlers as the start of a new one.
                if (!dragging && e.xbutton.button == Button1 && e.xbutton.window == source) {
                    ungrab();
                    gEvent.DispatchEvent(&e);
                    return finish(false);
                }
                if (!grabbed) break;
                ungrab();
                if (!dragging) return finish(false);
                LeaveTarget(s);
                s.target = 0;
                return finish(EndDrag(s, nullptr, own, ownCount));
            case ButtonRelease:
            case MotionNotify: {
                // A motion without button 1 held shows that the release was missed, so it counts
                // as one and ends the gesture in the same way.
                const bool release = e.type == ButtonRelease || !(e.xmotion.state & Button1Mask);
                if (release) {
                    if (LockDragState && dragging) {
                        if (!grabbed)
                            grabbed =
                                GrabPointer(gDisplay, gRoot, True,
                                            ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                            GrabModeAsync, gRoot, None, CurrentTime) == GrabSuccess;
                        break;
                    }
                    if (!dragging && e.type == ButtonRelease && e.xbutton.window == source &&
                        (e.xbutton.button == Button1 || e.xbutton.button == Button3)) {
                        ungrab();
                        if (e.xbutton.button == Button1) gEvent.DispatchEvent(&e);
                        return finish(false);
                    }
                    // What the caller gets is written before EndDrag, whose waits can last about a
                    // second each and may outlive the target window.
                    const int rx = e.type == ButtonRelease ? e.xbutton.x_root : e.xmotion.x_root;
                    const int ry = e.type == ButtonRelease ? e.xbutton.y_root : e.xmotion.y_root;
                    if (rootPointOut) *rootPointOut = Point{rx, ry};
                    if (targetOut) {
                        *targetOut = dragging ? s.seen : 0;
                        if (targetPointOut && *targetOut) {
                            int tx = rx, ty = ry;
                            Window child;
                            XTranslateCoordinates(gDisplay, gRoot, *targetOut, rx, ry, &tx, &ty,
                                                  &child);
                            *targetPointOut = Point{tx, ty};
                        }
                    }
                    ungrab();
                    if (!dragging) return finish(false);
                    return finish(EndDrag(s, file, own, ownCount));
                }
                // Only a motion that directly follows replaces this one: a
                // release or a later gesture queued behind stays in order.
                while (XEventsQueued(gDisplay, QueuedAlready) > 0) {
                    XEvent next;
                    XPeekEvent(gDisplay, &next);
                    if (next.type != MotionNotify || !(next.xmotion.state & Button1Mask)) break;
                    XNextEvent(gDisplay, &e);
                }
                if (!e.xmotion.same_screen) break;
                const int x = e.xmotion.x_root, y = e.xmotion.y_root;
                if (!dragging) {
                    if (std::abs(x - start.x) < threshold && std::abs(y - start.y) < threshold)
                        break;
                    dragging = true;
                    // The selection is taken and its text set before OnDragMotion below sends the
                    // first Enter, because a target may ask for the data once it is entered.
                    grabSelection(XA_XdndSelection, gRoot, true);
                    gDndUriText = file && *file ? FileUri(file) + "\r\n" : std::string();
                    s.window = CreateDragWindow(image);
                    PlaceDragWindow(s.window, image, pos);
                    XMapRaised(gDisplay, s.window);
                }
                pos.x += x - last.x;
                pos.y += y - last.y;
                last = Point{x, y};
                PlaceDragWindow(s.window, image, pos);
                OnDragMotion(s, x, y, own, ownCount);
                break;
            }
            case Expose:
            case PropertyNotify:
                gEvent.DispatchEvent(&e);
                break;
            default:
                break;
        }
        PumpQueued();
        followAnswer();
        // While motions keep coming, the idle branch with its timer check isn't reached, so the
        // due timers run here as well.
        struct timeval next {};
        if (gTimer) gTimer->CheckTimeout(&next);
    }
}

void SendXdndDropAndWait(Window target, Window sendTo, const std::string& uriText) {
    if (!gDisplay) return;
    gDndUriText = uriText;
    // Client messages already queued, such as a late status, are used up first, or the loop below
    // would take one for the answer to the drop.
    XEvent e;
    while (XCheckTypedEvent(gDisplay, ClientMessage, &e)) gEvent.DispatchEvent(&e);
    SendXdndDrop(target, sendTo);
    XFlush(gDisplay);
    const long end = NowMs() + 1000;
    while (NowMs() < end) {
        // A round that served something looks again at once, since more may have come in
        // meanwhile; an idle round waits.
        bool any = false;
        for (int type : {Expose, SelectionRequest, SelectionClear, SelectionNotify})
            while (XCheckTypedEvent(gDisplay, type, &e)) {
                gEvent.DispatchEvent(&e);
                any = true;
            }
        // The answer comes to the window the drag named.
        if (XCheckTypedWindowEvent(gDisplay, gRoot, ClientMessage, &e) ||
            (gDndProxyWindow &&
             XCheckTypedWindowEvent(gDisplay, gDndProxyWindow, ClientMessage, &e))) {
            gEvent.DispatchEvent(&e);
            return;
        }
        if (!any && !WaitForInput(end - NowMs())) return;
    }
}

// XDND puts the answering window in data.l[0] of XdndStatus. A zero message_type means that no
// status is stored, and target 0 matches nothing.
bool HasXdndStatusFrom(Window target) {
    return gDndLastStatus.message_type && target &&
           static_cast<Window>(gDndLastStatus.data.l[0]) == target;
}

void WaitForXdndStatus(Window target, long ms) {
    if (!gDisplay || !target) return;
    const long deadline = NowMs() + ms;
    while (!HasXdndStatusFrom(target) && NowMs() < deadline) {
        XFlush(gDisplay);
        PumpQueued();
        if (!HasXdndStatusFrom(target) && !WaitForInput(deadline - NowMs())) return;
    }
}

// Needs an open display, which it doesn't check. ev is filled just with a true result, and served
// runs only in rounds that found no matching event.
bool NextDragEvent(long mask, XEvent* ev, void (*served)(void*), void* data) {
    while (!XCheckMaskEvent(gDisplay, mask, ev)) {
        PumpQueued();
        if (served) served(data);
        if (!WaitForInput(100)) return false;
    }
    return true;
}

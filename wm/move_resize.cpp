// Interactive move and resize. Each runs a nested event loop that takes only
// the input and exposure events (everything else stays queued for the main
// loop), runs the timers and, for a client-started operation, the client
// messages, until a button, Return, Escape or the client's cancel ends it.
#include "wm/move_resize.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/modal_wait.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/preset_colors.h"
#include "wm/atoms.h"
#include "wm/client_messages.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/geometry_display.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"
#include "wm/resize_increments.h"
#include "wm/snapping.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

XEvent* gDragStartMotion = nullptr;

namespace {

constexpr int32_t kCoordLimit = 32767 * 4;

Lumo* gLoopLumo = nullptr;

// Marks the loop's window for the time of the loop.
class LoopMark {
public:
    explicit LoopMark(Lumo* l) { gLoopLumo = l; }
    ~LoopMark() { gLoopLumo = nullptr; }
    LoopMark(const LoopMark&) = delete;
    LoopMark& operator=(const LoopMark&) = delete;
};

bool StillManaged(const Lumo* l) {
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        if (n->item == l) return true;
    return false;
}

Point PageOrigin() { return ShownPageOrigin(); }

Rect Shifted(const Rect& r, const Point& o) {
    return Rect{r.x + o.x, r.y + o.y, r.width, r.height};
}

int32_t ClampCoord(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit));
}

// The frame's place on the screen; the record's when the server cannot tell.
Rect FrameGeometry(const Lumo* l) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, bw = 0, depth = 0;
    {
        XErrorTrap trap;
        if (XGetGeometry(gDisplay, l->frame, &root, &x, &y, &w, &h, &bw, &depth))
            return Rect{x, y, w, h};
    }
    return Shifted(l->frameRect, Point{-PageOrigin().x, -PageOrigin().y});
}

void SetOutlineAttributes() {
    if (gXorGC) XSetLineAttributes(gDisplay, gXorGC, 4, LineOnOffDash, CapButt, JoinMiter);
}

// The outline inverts what it covers: drawing it twice erases it.
void DrawOutline(const Rect& r) {
    if (!gXorGC) return;
    XDrawRectangle(gDisplay, gRoot, gXorGC, r.x, r.y, r.width, r.height);
}

// The frame's own opacity while a drag makes it translucent.
struct DragOpacity {
    bool active = false;
    bool had = false;
    long value = 0;
};

void PutFrameOpacity(Window frame, long value) {
    XErrorTrap trap;
    XChangeProperty(gDisplay, frame, XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

DragOpacity BeginDragOpacity(Lumo* l, uint32_t opacity) {
    DragOpacity saved;
    if (opacity == 0 || opacity == 0xFFFFFFFF || l->ReadClientOpacity()) return saved;
    long v[1] = {};
    saved.had = ReadCardinals(l->frame, XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, v, 1) == 1;
    saved.value = v[0];
    saved.active = true;
    PutFrameOpacity(l->frame, static_cast<long>(opacity));
    l->dragOpacityActive = true;
    return saved;
}

void EndDragOpacity(Lumo* l, const DragOpacity& saved) {
    if (!saved.active) return;
    l->dragOpacityActive = false;
    if (l->hasOwnOpacity) {
        PutFrameOpacity(l->frame, static_cast<long>(l->ownOpacity));
    } else if (saved.had) {
        PutFrameOpacity(l->frame, saved.value);
    } else {
        XErrorTrap trap;
        XDeleteProperty(gDisplay, l->frame, XA_NET_WM_WINDOW_OPACITY);
    }
}

// The loop's own pointer grab; an active one changes its events and cursor.
void GrabLoopPointer(bool* grabbed, Window w, Bool ownerEvents, unsigned mask, Cursor cursor) {
    if (*grabbed) {
        XChangeActivePointerGrab(gDisplay, mask, cursor, CurrentTime);
        return;
    }
    GrabPointer(gDisplay, w, ownerEvents, mask, GrabModeAsync, GrabModeAsync, gRoot, cursor,
                CurrentTime);
    *grabbed = true;
}

Cursor CursorAt(int index) { return index >= 0 && index < kCursorCount ? gCursors[index] : None; }

// Puts the motion the main loop handed over back at the head of the queue,
// where the loop's first pass takes it.
void TakeStartMotion() {
    if (!gDragStartMotion) return;
    XPutBackEvent(gDisplay, gDragStartMotion);
    gDragStartMotion = nullptr;
}

// Takes every queued motion, leaving the last in ev. A check that finds
// nothing queued reads what the connection holds, so the motions that have
// come are taken without a round trip. Only when the pointer runs ahead of
// the loop (its event was there before the loop looked, or more came), and
// after a key step (its warp's motion), is the server asked for the ones
// still on their way: the loop then catches up in one step instead of
// following every motion of a burst.
void CompressMotion(XEvent* ev, bool behind) {
    int taken = 0;
    while (XCheckMaskEvent(gDisplay, PointerMotionMask, ev)) ++taken;
    if (taken < 1 && !behind) return;
    XSync(gDisplay, False);
    while (XCheckMaskEvent(gDisplay, PointerMotionMask, ev)) {
    }
}

Point EventRoot(const XEvent& ev) {
    if (ev.type == MotionNotify) return Point{ev.xmotion.x_root, ev.xmotion.y_root};
    if (ev.type == KeyPress || ev.type == KeyRelease) return Point{ev.xkey.x_root, ev.xkey.y_root};
    return Point{ev.xbutton.x_root, ev.xbutton.y_root};
}

unsigned EventState(const XEvent& ev) {
    return ev.type == MotionNotify ? ev.xmotion.state : ev.xkey.state;
}

bool EventSameScreen(const XEvent& ev) {
    return ev.type == MotionNotify ? ev.xmotion.same_screen : ev.xkey.same_screen;
}

Point ClampToScreen(const Point& p) {
    const int32_t w = static_cast<int32_t>(gScreenRect.width),
                  h = static_cast<int32_t>(gScreenRect.height);
    return Point{std::clamp(p.x, 0, std::max(0, w - 1)), std::clamp(p.y, 0, std::max(0, h - 1))};
}

// The events a loop leaves for the main loop, kept aside in their order
// while it runs and put back at the head of the queue when it ends. Every
// look into the queue costs its length, and a drag makes a few such events
// per motion (the frame's ConfigureNotify among them): left queued, each
// motion would cost more than the one before.
class LeftEvents {
public:
    LeftEvents() = default;
    LeftEvents(const LeftEvents&) = delete;
    LeftEvents& operator=(const LeftEvents&) = delete;
    ~LeftEvents() { PutBack(); }
    void Keep(const XEvent& ev) { events_.push_back(ev); }
    void PutBack() {
        if (gDisplay)
            for (auto it = events_.rbegin(); it != events_.rend(); ++it)
                XPutBackEvent(gDisplay, &*it);
        events_.clear();
    }

private:
    std::vector<XEvent> events_;
};

struct LoopFilter {
    bool opaque;
};

// The end of the loop's window: its client destroyed it. The loop ends and
// leaves the event to the main loop, which lets the window go.
bool IsLoopWindowDestroyed(const XEvent& ev) {
    return ev.type == DestroyNotify && gLoopLumo && gLoopLumo->client &&
           ev.xdestroywindow.window == gLoopLumo->client;
}

// The events of the loop's event mask (input and exposure; the exposure
// mask also takes the graphics exposures, which the loop drops), and the
// destruction of the loop's window.
bool IsLoopEvent(XEvent* ev, bool opaque) {
    if (IsLoopWindowDestroyed(*ev)) return true;
    if (opaque) return IsMoveResizeEvent(gDisplay, ev, nullptr) == True;
    switch (ev->type) {
        case GraphicsExpose:
        case NoExpose:
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case Expose:
            return true;
        default:
            return false;
    }
}

// Takes the loop's events and the ones it leaves, which are the events
// near the head of the queue. The client messages of a client-started
// operation stay queued for the loop's own pass (and extension events
// with data for the main loop).
Bool IsTakenEvent(Display*, XEvent* ev, XPointer arg) {
    if (IsLoopEvent(ev, reinterpret_cast<const LoopFilter*>(arg)->opaque)) return True;
    if (ev->type == GenericEvent) return False;
    return ev->type == ClientMessage && gMoveResizeCursor > 0 ? False : True;
}

// Waits for the next event the loop takes, and for the signal pipe: false
// when a termination signal came, which ends the loop (the main loop then
// ends the session). Any other signal waits for the main loop. Other events
// go to `left`; *waited tells whether the loop had to wait for the event.
bool NextLoopEvent(XEvent* ev, bool opaque, LeftEvents* left, bool* waited) {
    *waited = false;
    LoopFilter filter{opaque};
    for (;;) {
        if (ModalLoopMustEnd()) return false;
        if (XCheckIfEvent(gDisplay, ev, IsTakenEvent, reinterpret_cast<XPointer>(&filter))) {
            if (IsLoopEvent(ev, opaque)) return true;
            left->Keep(*ev);
            continue;
        }
        *waited = true;
        if (!WaitForModalInput()) return false;
    }
}

void Warp(const Point& p) { XWarpPointer(gDisplay, None, gRoot, 0, 0, 0, 0, p.x, p.y); }

// What each pass of a loop ends with: client messages of a client-started
// operation (only its cancel acts on the loop) and the timers. False when
// the loop must end; *gone when the window's record went away meanwhile.
bool AfterEvent(Lumo* l, bool* gone) {
    if (gMoveResizeCursor > 0) {
        XEvent cm;
        while (gMoveResizeCursor > 0 && XCheckTypedEvent(gDisplay, ClientMessage, &cm))
            gEvent.DispatchEvent(&cm);
        if (!StillManaged(l)) {
            *gone = true;
            return false;
        }
        if (gMoveResizeCursor < 1) return false;
    }
    if (gTimer) {
        struct timeval next {};
        gTimer->CheckTimeout(&next);
        if (!StillManaged(l)) {
            *gone = true;
            return false;
        }
    }
    return !(l->state & (WS_MAXIMIZED | WS_MINIMIZED)) && !l->clientLost;
}

void MoveMiniature(Lumo* l, const Point& virtualPos) {
    NotifyWindowMoved(l, Rect{virtualPos.x, virtualPos.y, 0, 0}, false);
}

void RaiseBars() { NotifyDesktopChanged(DesktopChange::Raised); }

// The part of a loop's end that needs no window: cursor, outline, display,
// focus and grabs.
void EndLoop(bool outline, const Rect& shown, InfoDisplay* info, bool rootCursor) {
    if (rootCursor) SetRootCursor(kArrowCursor);
    if (outline) DrawOutline(shown);
    if (info) info->Hide();
    if (ClickToFocus) RestoreFocus();
    UngrabPointer(gDisplay, CurrentTime);
    UngrabKeyboard(gDisplay, CurrentTime);
}

bool IsNestedServerClient(const Lumo* l) {
    for (const char* s : {l->res_class, l->res_name}) {
        if (!s) continue;
        if (strcasecmp(s, "xephyr") == 0 || strcasecmp(s, "xnest") == 0) return true;
    }
    return false;
}

void HandleLoopExpose(XEvent* ev, InfoDisplay* info) {
    if (info && ev->xexpose.window == info->window) {
        if (ev->xexpose.count == 0) info->Draw();
        return;
    }
    gEvent.HandleExpose(&ev->xexpose);
}

// A window being released, or one whose client went, takes no loop; its
// dragging state goes with the refusal.
bool RefusesLoop(Lumo* l) {
    if (!l->withdrawn && !l->clientLost) return false;
    l->state &= ~WS_DRAGGING;
    return true;
}

}  // namespace

int ResizeDirectionCursor(int d) {
    switch (d) {
        case 4:
        case 8:
            return 1;
        case 1:
        case 2:
            return 2;
        case 5:
            return 3;
        case 9:
            return 4;
        case 6:
            return 5;
        case 10:
            return 6;
        default:
            return 8;
    }
}

Bool IsMoveResizeEvent(Display*, XEvent* ev, XPointer) {
    switch (ev->type) {
        case KeyPress:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case Expose:
            return True;
        default:
            return gHasShape && gEvent.shapeEventBase > 0 &&
                           ev->type == gEvent.shapeEventBase + ShapeNotify
                       ? True
                       : False;
    }
}

Lumo* MoveResizeLoopWindow() { return gLoopLumo; }

void Lumo::MoveWindow(const Point& start, bool pointerOnly) {
    if (RefusesLoop(this)) return;
    if (!gDisplay || this == gRootLumo || !(state & WS_DRAGGING) || gLoopLumo || !frame) return;
    LoopMark mark(this);
    Point ref = ClampToScreen(start);
    Point P = ref;
    GrabKeyboard(gDisplay, gRoot, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (ClickToFocus) SetFocusWindow(gRoot, RevertToParent, CurrentTime, true);
    Rect F = FrameGeometry(this);
    Rect S = F;
    Point placed{F.x, F.y};
    SetOutlineAttributes();
    bool outline = false;
    if (!OpaqueMove) {
        DrawOutline(F);
        outline = true;
    }
    InfoDisplay* info = UseInfoDisplay ? GetInfoDisplay() : nullptr;
    if (info) {
        const Point o = PageOrigin();
        info->ShowPosition(Point{F.x + o.x, F.y + o.y});
        info->Show();
    }
    bool grabbed = false;
    if (gMoveResizeCursor > 0)
        GrabLoopPointer(&grabbed, gDesktop.focusHolder, False,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                        CursorAt(gMoveResizeCursor));
    // A move by keys listens to the pointer from the start: a motion before
    // the first key ends it. The pointer counts as grabbed from that key on.
    bool watching = false;
    if (!pointerOnly && !grabbed) {
        watching =
            GrabPointer(gDisplay, gRoot, True,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                        GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        if (!watching) UngrabPointer(gDisplay, CurrentTime);
    }
    // The frame shows the move once the pointer is watched: a motion made
    // after it shows is one the loop sees.
    const DragOpacity opacity = OpaqueMove ? BeginDragOpacity(this, MoveOpacity) : DragOpacity{};
    bool keyUsed = false, moved = false, gone = false, done = false;
    if (pointerOnly) TakeStartMotion();
    LeftEvents leftEvents;
    while (!done) {
        XEvent ev;
        bool waited = false;
        if (!NextLoopEvent(&ev, false, &leftEvents, &waited)) break;
        if (IsLoopWindowDestroyed(ev)) {
            leftEvents.Keep(ev);
            gone = true;
            break;
        }
        bool motion = ev.type == MotionNotify;
        if (ev.type == KeyPress && !pointerOnly) {
            if (!keyUsed) {
                // The first key takes the pointer over: from now on the
                // window follows the keys and the pointer without a button.
                keyUsed = true;
                SetRootCursor(kArrowCursor);
                if (watching) {
                    XChangeActivePointerGrab(
                        gDisplay, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                        CursorAt(kMoveCursor), CurrentTime);
                    grabbed = true;
                } else {
                    GrabLoopPointer(&grabbed, gRoot, True,
                                    ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    CursorAt(kMoveCursor));
                }
            }
            double ratio = 1.0;
            if (ev.xkey.state & ShiftMask) ratio *= ShiftMoveRatio;
            if (ev.xkey.state & ControlMask) ratio *= CtrlMoveRatio;
            const int step =
                static_cast<int>(std::clamp(kMoveResizeKeyStep * ratio, -32767.0, 32767.0));
            switch (XLookupKeysym(&ev.xkey, 0)) {
                case XK_Up:
                    P.y -= step;
                    break;
                case XK_Down:
                    P.y += step;
                    break;
                case XK_Left:
                    P.x -= step;
                    break;
                case XK_Right:
                    P.x += step;
                    break;
                case XK_Escape:
                case XK_Return:
                case XK_KP_Enter:
                    done = true;
                    break;
                default:
                    break;
            }
            if (done) break;
            P = ClampToScreen(P);
            Warp(P);
            motion = true;
        } else if (ev.type == ButtonPress) {
            if (ev.xbutton.button != Button3 && (grabbed || ev.xbutton.window != gRoot))
                done = true;
        } else if (ev.type == ButtonRelease) {
            if (ev.xbutton.button == Button3 || !LockDragState) {
                done = true;
            } else {
                GrabLoopPointer(&grabbed, gRoot, True,
                                ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                CursorAt(kMoveCursor));
            }
        } else if (ev.type == Expose) {
            HandleLoopExpose(&ev, info);
        }
        if (motion) {
            const bool fromKey = ev.type == KeyPress;
            CompressMotion(&ev, fromKey || !waited);
            if (EventSameScreen(ev)) {
                const unsigned mods = EventState(ev);
                if (!grabbed && !(mods & (Button1Mask | Button2Mask))) break;
                if (!moved) {
                    SetRootCursor(kArrowCursor);
                    moved = true;
                }
                if (outline) DrawOutline(S);
                outline = false;
                if (!(fromKey && ev.type == KeyPress)) P = EventRoot(ev);
                if (CurrentPageGrid()) {
                    const Point shift = CurrentPageGrid()->BeltEntered(P);
                    P.x -= shift.x;
                    P.y -= shift.y;
                }
                F.x = ClampCoord(int64_t{F.x} + P.x - ref.x);
                F.y = ClampCoord(int64_t{F.y} + P.y - ref.y);
                S = F;
                if (!(mods & NoSnappingMask)) SnapToEdges(this, &S);
                const Point o = PageOrigin();
                if (OpaqueMove) {
                    if (S.x != placed.x || S.y != placed.y) {
                        XMoveWindow(gDisplay, frame, S.x, S.y);
                        placed = Point{S.x, S.y};
                        MoveMiniature(this, Point{S.x + o.x, S.y + o.y});
                    }
                } else {
                    DrawOutline(S);
                    outline = true;
                }
                if (info) info->ShowPosition(Point{S.x + o.x, S.y + o.y});
                ref = P;
            }
        }
        if (!done && !AfterEvent(this, &gone)) done = true;
    }
    leftEvents.PutBack();
    EndLoop(outline, S, info, true);
    if (gone) return;
    // A move that never followed the pointer keeps its place; it ends as
    // completely as one that did.
    const Point o = PageOrigin();
    XMoveWindow(gDisplay, frame, S.x, S.y);
    SetFrameRect(Shifted(S, o), false, true);
    MoveMiniature(this, Point{S.x + o.x, S.y + o.y});
    RaiseBars();
    state &= ~WS_DRAGGING;
    EndDragOpacity(this, opacity);
}

void Lumo::ResizeWindow(const Point& start, int directions, bool pointerOnly) {
    if (RefusesLoop(this)) return;
    if (!gDisplay || this == gRootLumo || !(state & WS_DRAGGING) || gLoopLumo || !frame) return;
    LoopMark mark(this);
    int dirs = directions & (kResizeTop | kResizeBottom | kResizeLeft | kResizeRight);
    // Nested X servers redraw slowly: they get the outline.
    const bool opaque = OpaqueResize && !IsNestedServerClient(this);
    const Point s = ClampToScreen(start);
    GrabKeyboard(gDisplay, gRoot, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (ClickToFocus) SetFocusWindow(gRoot, RevertToParent, CurrentTime, true);
    Rect F = FrameGeometry(this);
    Point A{F.x, F.y}, off{};
    if (dirs & kResizeLeft) {
        off.x = s.x - F.x;
        A.x = F.x + static_cast<int32_t>(F.width);
    } else if (dirs & kResizeRight) {
        A.x = F.x;
        off.x = F.x + static_cast<int32_t>(F.width) - s.x;
    }
    if (dirs & kResizeTop) {
        off.y = s.y - F.y;
        A.y = F.y + static_cast<int32_t>(F.height);
    } else if (dirs & kResizeBottom) {
        A.y = F.y;
        off.y = F.y + static_cast<int32_t>(F.height) - s.y;
    }
    SetOutlineAttributes();
    bool outline = false;
    DragOpacity opacity;
    if (!opaque) {
        DrawOutline(F);
        outline = true;
    } else {
        opacity = BeginDragOpacity(this, ResizeOpacity);
    }
    uint32_t top = 0, bottom = 0, left = 0, right = 0, title = 0, edge = 0;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const Point D{static_cast<int32_t>(left + right),
                  static_cast<int32_t>(top + bottom + title + edge)};
    InfoDisplay* info = UseInfoDisplay ? GetInfoDisplay() : nullptr;
    if (info) {
        info->ShowGeometry(Shifted(F, PageOrigin()));
        info->Show();
    }
    bool grabbed = false;
    if (gMoveResizeCursor > 0)
        GrabLoopPointer(&grabbed, gDesktop.focusHolder, False,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                        CursorAt(gMoveResizeCursor));
    bool keyChose = false, gone = false, done = false, notifyAtEnd = false;
    Point P = s;
    Rect placed = F;
    if (pointerOnly) TakeStartMotion();
    LeftEvents leftEvents;
    while (!done) {
        XEvent ev;
        bool waited = false;
        if (!NextLoopEvent(&ev, opaque, &leftEvents, &waited)) break;
        if (IsLoopWindowDestroyed(ev)) {
            leftEvents.Keep(ev);
            gone = true;
            break;
        }
        bool motion = ev.type == MotionNotify;
        if (ev.type == KeyPress && !pointerOnly) {
            if (!keyChose) {
                GrabLoopPointer(&grabbed, gRoot, True, ButtonPressMask | PointerMotionMask, None);
                P = Point{ev.xkey.x_root, ev.xkey.y_root};
            }
            const KeySym k = XLookupKeysym(&ev.xkey, 0);
            if (k == XK_Escape || k == XK_Return || k == XK_KP_Enter) break;
            const int32_t fx = F.x, fy = F.y;
            const int32_t fr = F.x + static_cast<int32_t>(F.width);
            const int32_t fb = F.y + static_cast<int32_t>(F.height);
            const bool horizontal = k == XK_Left || k == XK_Right;
            const bool vertical = k == XK_Up || k == XK_Down;
            if (horizontal || vertical) {
                const int before = dirs;
                if (!keyChose) {
                    // The first arrow picks one edge and puts the pointer on it;
                    // from there the pointer moves the edge without an offset.
                    keyChose = true;
                    off = Point{};
                    if (horizontal) {
                        dirs = k == XK_Left ? kResizeLeft : kResizeRight;
                        A.x = k == XK_Left ? fr : fx;
                        P.x = k == XK_Left ? fx : fr;
                        P.y = fy + static_cast<int32_t>(F.height / 2);
                    } else {
                        dirs = k == XK_Up ? kResizeTop : kResizeBottom;
                        A.y = k == XK_Up ? fb : fy;
                        P.y = k == XK_Up ? fy : fb;
                        P.x = fx + static_cast<int32_t>(F.width / 2);
                    }
                } else if (vertical && (dirs == kResizeLeft || dirs == kResizeRight)) {
                    dirs |= k == XK_Up ? kResizeTop : kResizeBottom;
                    A.y = k == XK_Up ? fb : fy;
                    P.y = k == XK_Up ? fy : fb;
                } else if (horizontal && (dirs == kResizeTop || dirs == kResizeBottom)) {
                    dirs |= k == XK_Left ? kResizeLeft : kResizeRight;
                    A.x = k == XK_Left ? fr : fx;
                    P.x = k == XK_Left ? fx : fr;
                }
                if (dirs != before) SetRootCursor(ResizeDirectionCursor(dirs));
                if (k == XK_Left) P.x -= kMoveResizeKeyStep;
                if (k == XK_Right) P.x += kMoveResizeKeyStep;
                if (k == XK_Up) P.y -= kMoveResizeKeyStep;
                if (k == XK_Down) P.y += kMoveResizeKeyStep;
            }
            P = ClampToScreen(P);
            Warp(P);
            motion = true;
        } else if (ev.type == ButtonPress) {
            if (ev.xbutton.button != Button3 && (grabbed || ev.xbutton.window != gRoot)) break;
        } else if (ev.type == ButtonRelease) {
            if (!LockDragState) break;
            GrabLoopPointer(&grabbed, gRoot, True, ButtonPressMask | PointerMotionMask,
                            CursorAt(ResizeDirectionCursor(dirs)));
        } else if (ev.type == Expose) {
            HandleLoopExpose(&ev, info);
        } else if (gHasShape && gEvent.shapeEventBase > 0 &&
                   ev.type == gEvent.shapeEventBase + ShapeNotify) {
            gEvent.HandleShapeNotify(&ev);
        }
        if (motion) {
            const bool fromKey = ev.type == KeyPress;
            CompressMotion(&ev, fromKey || !waited);
            const unsigned mods = EventState(ev);
            if (EventSameScreen(ev) &&
                (grabbed || (mods & (Button1Mask | Button2Mask | Button3Mask)))) {
                if (!(fromKey && ev.type == KeyPress)) {
                    const Point r = EventRoot(ev);
                    P = r;
                    if (dirs & kResizeLeft) P.x = r.x - off.x;
                    if (dirs & kResizeRight) P.x = r.x + off.x;
                    if (dirs & kResizeTop) P.y = r.y - off.y;
                    if (dirs & kResizeBottom) P.y = r.y + off.y;
                }
                if (outline) DrawOutline(F);
                outline = false;
                if (CurrentPageGrid()) {
                    const Point shift = CurrentPageGrid()->BeltEntered(P);
                    P.x -= shift.x;
                    P.y -= shift.y;
                    A.x -= shift.x;
                    A.y -= shift.y;
                    F.x -= shift.x;
                    F.y -= shift.y;
                }
                RoundToIncrements(&F, dirs, A, P, D);
                const Point o = PageOrigin();
                if (opaque) {
                    if (F != placed) {
                        // A client resized in place learns its new size from
                        // the real ConfigureNotify; the synthetic one is only
                        // needed when its root position changes (and once at
                        // the end).
                        const bool moved = F.x != placed.x || F.y != placed.y;
                        SetFrameRect(Shifted(F, o), !FullOpaque || !moved, true);
                        ConfigureFrame(FullOpaque);
                        if (FullOpaque && !moved) notifyAtEnd = true;
                        placed = F;
                    }
                } else {
                    DrawOutline(F);
                    outline = true;
                }
                if (info) info->ShowGeometry(Shifted(F, o));
            }
        }
        if (!AfterEvent(this, &gone)) done = true;
    }
    leftEvents.PutBack();
    EndLoop(outline, F, info, keyChose);
    if (gone) return;
    if (!opaque) {
        SetFrameRect(Shifted(F, PageOrigin()), false, true);
        ConfigureFrame(true);
    } else if (!FullOpaque) {
        SetFrameRect(frameRect, false, true);
        ConfigureFrame(true);
    } else if (notifyAtEnd) {
        SendConfigureNotify();
    }
    RaiseBars();
    state &= ~WS_DRAGGING;
    EndDragOpacity(this, opacity);
}

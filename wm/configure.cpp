// The client's view of its geometry: frame borders, the client rectangle
// derived with the window gravity, the synthetic ConfigureNotify and the
// ConfigureRequest policy.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/configure_request.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"
#include "wm/panels.h"
#include "wm/placement.h"
#include "wm/window_observer.h"

// Each output may be null. top does not contain the title bar or the edge, so callers add top,
// title and edge for the full height above the client, while bottom, left and right are complete.
// A window with none of the three flags gets 0 everywhere.
void Lumo::GetFrameBorders(uint32_t* top, uint32_t* bottom, uint32_t* left, uint32_t* right,
                           uint32_t* title, uint32_t* edge) const {
    const uint32_t E = kBorderEdgeWidth;
    uint32_t t, b, l, r, ti = 0, ed = 0;
    if (HasFlag(WF_BORDER)) {
        t = static_cast<uint32_t>(gFrameTopHeight);
        b = static_cast<uint32_t>(gFrameBottomHeight) + E;
        l = static_cast<uint32_t>(gFrameLeftWidth) + E;
        r = static_cast<uint32_t>(gFrameRightWidth) + E;
    } else {
        t = 0;
        b = l = r = E;
    }
    if (HasFlag(WF_BORDER_EDGE)) {
        ed = HasFlag(WF_TITLE) ? 3 : 2;
        ti = HasFlag(WF_TITLE) ? static_cast<uint32_t>(gTitleBarHeight) : 0;
    } else {
        b -= E;
        l -= E;
        r -= E;
        if (HasFlag(WF_TITLE)) {
            ti = static_cast<uint32_t>(gTitleBarHeight);
            ed = gDecorTheme ? 0 : 1;
        }
    }
    if (top) *top = t;
    if (bottom) *bottom = b;
    if (left) *left = l;
    if (right) *right = r;
    if (title) *title = ti;
    if (edge) *edge = ed;
}

namespace {
Point VisiblePageOrigin() { return ShownPageOrigin(); }
}  // namespace

// Derives the client rectangle from the frame, the reverse of ApplyConfigureRequestGeometry. With
// currentPage the shown page is the reference, otherwise the page of the frame's reference point.
// The origin counts only for sticky windows, whose client position is kept relative to the page.
void Lumo::SetFrameRect(const Rect& r, bool noNotify, bool currentPage) {
    frameRect = r;
    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const GravityOffset* g = GetGravityOffset(-1);
    Point origin;
    if (currentPage)
        origin = VisiblePageOrigin();
    else
        SnapToPage(&origin, ReferencePoint(r), static_cast<int>(gScreenRect.width),
                   static_cast<int>(gScreenRect.height));
    const bool sticky = HasFlag(WF_STICKY);
    const int32_t bw = origBorderWidth;
    const int32_t L = static_cast<int32_t>(left), R = static_cast<int32_t>(right);
    const int32_t T = static_cast<int32_t>(top + title + edge), B = static_cast<int32_t>(bottom);
    // Gravity codes are 0 or negative, so the product adds: for a window that is not sticky, frame
    // x 100, left border 6, client border 1 and a work area at 0 give 100 for code 0, 105 for -1
    // and 110 for -2.
    int32_t cx = r.x - gWorkArea.x - (sticky ? origin.x : 0) - (L - bw) * g->x;
    int32_t cy = r.y - gWorkArea.y - (sticky ? origin.y : 0);
    // Top and bottom usually differ, so -2 adds both: with T 24, B 6, client border 1 and a work
    // area at 0, frame y 100 gives 128, and FramePosition leads from 128 back to 100.
    if (g->y == -1) cy += T - bw;
    if (g->y == -2) cy += T + B - 2 * bw;
    if (const TaskbarPanel* bar = UseTaskbar ? CurrentTaskbar() : nullptr;
        bar && RectsOverlap(r, gWorkArea)) {
        const Rect& tr = bar->CurrentRect();
        if ((bar->position == 0 || bar->position == 1) && g->y == -2)
            cy += static_cast<int32_t>(tr.height);
        if ((bar->position == 2 || bar->position == 3) && g->x == -2)
            cx += static_cast<int32_t>(tr.width);
    }
    clientRect.x = cx;
    clientRect.y = cy;
    // The subtraction is signed because a frame can be smaller than its borders: width 8 with 6 on
    // each side gives -4, which becomes 1. Unsigned it would wrap to a huge size, and X refuses a
    // size of 0.
    int32_t cw = static_cast<int32_t>(r.width) - L - R;
    int32_t ch = static_cast<int32_t>(r.height) - T - B;
    clientRect.width = static_cast<uint32_t>(cw > 1 ? cw : 1);
    clientRect.height = static_cast<uint32_t>(ch > 1 ? ch : 1);
    if (!noNotify) SendConfigureNotify();
}

// The client sits inside the frame, so its real events do not tell it where it is on the screen;
// this synthetic event carries root coordinates, as ICCCM asks. The window's page and its frame
// extents are brought up to date here too, so code that changes frameRect relies on this call for
// all three.
void Lumo::SendConfigureNotify() {
    if (!gDisplay || !client || client == gRoot) return;
    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    if (!CurrentPageGrid()) AssertFailed("configure", 315);
    const Point o = VisiblePageOrigin();
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = client;
    e.xconfigure.window = client;
    // frameRect counts across all pages, so the origin of the shown page is taken off: frame x
    // 1700, left border 6 and page origin 1600 give 106.
    e.xconfigure.x = frameRect.x + static_cast<int>(left) - o.x;
    e.xconfigure.y = frameRect.y + static_cast<int>(top + title + edge) - o.y;
    e.xconfigure.width = static_cast<int>(clientRect.width);
    e.xconfigure.height = static_cast<int>(clientRect.height);
    e.xconfigure.border_width = origBorderWidth;
    e.xconfigure.above = None;
    e.xconfigure.override_redirect = False;
    if (!clientLost) {
        XErrorTrap trap;
        XSendEvent(gDisplay, client, False, StructureNotifyMask, &e);
    }
    int64_t newPage = HasFlag(WF_STICKY) ? kAllPages : GetPageAtPoint(frameRect);
    if (newPage != page) {
        NotifyWindowChanged(this, WindowChange::Page);
        SetWmDesktop(this, newPage);
    }
    if (!clientLost) {
        // EWMH fixes the order left, right, top, bottom; the top extent includes title bar and
        // edge.
        long extents[4] = {static_cast<long>(left), static_cast<long>(right),
                           static_cast<long>(top + title + edge), static_cast<long>(bottom)};
        XErrorTrap trap;
        XChangeProperty(gDisplay, client, XA_NET_FRAME_EXTENTS, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(extents), 4);
    }
}

void Lumo::HandleConfigureRequest(const XConfigureRequestEvent* e, const GravityOffset* gravity) {
    if (!e) {
        AssertFailed("configure", 41);
        return;
    }
    const GravityOffset* g = gravity ? gravity : GetGravityOffset(-1);
    const unsigned long mask = e->value_mask;

    // Restacking comes first and apart from the geometry, so a maximized or fullscreen window
    // whose new size is refused further down can still be raised or lowered.
    if (mask & CWStackMode) {
        if (state & WS_MINIMIZED) {
            LogMessage("Configure request to restack _minimized_ window!");
            RestoreWindow(false, false, true);
        }
        switch (e->detail) {
            case Above:
                RaiseWindow(true);
                if (PagingToRaisedWin) GoToOwnPage();
                break;
            case Below:
                LowerWindow();
                break;
            default: {
                XWindowChanges wc{};
                wc.stack_mode = e->detail;
                unsigned changeMask = CWStackMode;
                if (mask & CWSibling) {
                    XPointer data = nullptr;
                    Lumo* sib = nullptr;
                    if (gLumoContext && XFindContext(gDisplay, e->above, gLumoContext, &data) == 0)
                        sib = reinterpret_cast<Lumo*>(data);
                    // A managed client is a child of its frame, and X wants a sibling of the
                    // window being restacked, so the other window's frame is named in its place. A
                    // window without a record is used as it is.
                    wc.sibling = sib && sib->frame ? sib->frame : e->above;
                    changeMask |= CWSibling;
                }
                XErrorTrap trap;
                XConfigureWindow(gDisplay, frame, changeMask, &wc);
                break;
            }
        }
    }

    if (HasFlag(WF_INIT_MAXIMIZE) && !HasFlag(WF_TITLE) && !HasFlag(WF_BORDER)) {
        if (OneClickRun) {
            LogMessage(
                "In tablet mode: ConfigureRequest from maximized/undecorated - send fictive "
                "ConfigureNotify reply to %s",
                name ? name : "");
            SendConfigureNotify();
            return;
        }
        LogMessage("ConfigureRequest from maximized/undecorated win %s!", name ? name : "");
    }
    // The geometry stays, but the client still gets an answer: ICCCM wants a synthetic
    // ConfigureNotify when a request changes nothing, and a client may wait for it.
    if ((state & (WS_MAXIMIZED | WS_FULLSCREEN)) && !(state & WS_MINIMIZED)) {
        LogMessage(
            "ConfigureRequest from fullscreen win - send fictive ConfigureNotify reply to %s",
            name ? name : "");
        SendConfigureNotify();
        return;
    }
    // Only recorded here, and before the geometry is worked out, because the gravity formulas use
    // it for this same request.
    if (mask & CWBorderWidth) origBorderWidth = ClampXSize(e->border_width, 0);

    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    if (!CurrentPageGrid()) AssertFailed("configure", 114);
    const Point o = VisiblePageOrigin();
    // The new frame is built in a copy, while clientRect is changed in place. With
    // FitWindowsToScreen the copy is constrained and SetFrameRect derives clientRect from it
    // again, without a notify, since one is sent afterwards.
    Rect fr = frameRect;
    ApplyConfigureRequestGeometry(e, *g, origBorderWidth, top, bottom, left, right, title + edge,
                                  HasFlag(WF_STICKY), o, &clientRect, &fr);
    const bool geometryAsked = mask & (CWX | CWY | CWWidth | CWHeight);
    if (FitWindowsToScreen) {
        if (!geometryAsked) {
            SendConfigureNotify();
            return;
        }
        ConstrainWindowRect(&fr, this);
        SetFrameRect(fr, true, true);
    } else {
        frameRect = fr;
    }
    if (!geometryAsked) {
        SendConfigureNotify();
        return;
    }
    if ((state & WS_MAXIMIZED) && !(state & WS_MINIMIZED)) {
        state &= ~WS_MAXIMIZED;
        flags = flagsBeforeMaximize;
        if (!frameButtons[1]) AssertFailed("configure", 195);
        if (gDisplay && frame) {
            for (Window w : sides)
                if (w) XMapWindow(gDisplay, w);
            for (Window w : corners)
                if (w) XMapWindow(gDisplay, w);
            if (HasFlag(WF_THIN_BORDER)) XSetWindowBorderWidth(gDisplay, frame, 1);
        }
        SendConfigureNotify();
        ConfigureFrame(true);
        RemoveNetWmState(this, 0xC);
        return;
    }
    SendConfigureNotify();
    ConfigureFrame(true);
}

void Lumo::CirculateWindow(int place) {
    if (place == PlaceOnTop)
        RaiseWindow(true);
    else
        LowerWindow();
}

namespace {
// The frame position on one axis for a requested client position: the
// gravity code picks the reference point, nearSide and farSide are the
// borders before and after the client. Windows parked far off-screen
// (below -9999) stay exactly where they asked to be.
int32_t FramePosition(int32_t requested, int32_t code, int32_t bw, int32_t nearSide,
                      int32_t farSide, int32_t origin) {
    // With client border 1 and frame borders of 6 on both sides, a requested 100 gives 100 for
    // code 0, 95 for -1 and 90 for -2, before the page origin is added.
    int32_t pos = requested;
    if (code == -1) pos = requested + bw - nearSide;
    if (code == -2) pos = requested + 2 * bw - nearSide - farSide;
    if (pos < -9999) return pos;
    // The cut to 0 works on screen coordinates, so it must come before the page origin is added.
    if (FitWindowsToScreen && pos < 0) pos = 0;
    return pos + origin;
}
}  // namespace

void ApplyConfigureRequestGeometry(const XConfigureRequestEvent* e, const GravityOffset& g,
                                   int32_t bw, uint32_t top, uint32_t bottom, uint32_t left,
                                   uint32_t right, uint32_t titleAndEdge, bool sticky,
                                   const Point& origin, Rect* client, Rect* frame) {
    const int32_t T = static_cast<int32_t>(top + titleAndEdge);
    // The request's numbers (from a ConfigureRequest, or from a client
    // message that can hold any 32-bit value) are cut to X's ranges first.
    const int32_t x = ClampXCoordinate(e->x), y = ClampXCoordinate(e->y);
    // A field whose mask bit is not set is ignored, and the rectangles keep their old value for
    // it.
    if (e->value_mask & CWX) {
        // The client position is relative to the work area. Without sticky it includes the page
        // origin and so names a place across all pages, the same rule as in SetFrameRect.
        client->x = x - gWorkArea.x + (sticky ? 0 : origin.x);
        frame->x = FramePosition(x, g.x, bw, static_cast<int32_t>(left),
                                 static_cast<int32_t>(right), origin.x);
    }
    if (e->value_mask & CWY) {
        client->y = y - gWorkArea.y + (sticky ? 0 : origin.y);
        frame->y = FramePosition(y, g.y, bw, T, static_cast<int32_t>(bottom), origin.y);
    }
    // The frame with its borders must fit in X's sizes too.
    if (e->value_mask & CWWidth) {
        // The limit leaves room for the borders: with 12 for left and right together the client is
        // cut to 32755, and the frame comes to 32767.
        client->width = static_cast<uint32_t>(
            ClampXSize(e->width, 1, kMaxXSize - static_cast<int32_t>(left + right)));
        frame->width = client->width + left + right;
    }
    if (e->value_mask & CWHeight) {
        client->height = static_cast<uint32_t>(ClampXSize(
            e->height, 1, kMaxXSize - static_cast<int32_t>(top + bottom + titleAndEdge)));
        frame->height = client->height + top + bottom + titleAndEdge;
    }
}

void PassConfigureRequest(const XConfigureRequestEvent* e) {
    if (!gDisplay || !e) return;
    XWindowChanges wc{};
    wc.x = e->x;
    wc.y = e->y;
    wc.width = e->width;
    wc.height = e->height;
    wc.border_width = e->border_width;
    wc.sibling = e->above;
    wc.stack_mode = e->detail;
    // The window can vanish before the request reaches the server, so errors are trapped. Fields
    // filled in above count only if the mask names them.
    XErrorTrap trap;
    XConfigureWindow(gDisplay, e->window, static_cast<unsigned>(e->value_mask), &wc);
}

namespace {
// The record a request names through the window context: its client, its
// frame or a part of the frame. Only a record that is still in the window
// list counts; *entry tells whether the window has a context entry at all.
Lumo* RequestedRecord(Window w, bool* entry) {
    *entry = false;
    if (!gDisplay || !gLumoContext || !w) return nullptr;
    XPointer data = nullptr;
    const int found = XFindContext(gDisplay, w, gLumoContext, &data);
    *entry = found != XCNOENT;
    // A null result with entry set means that the window is known but its record cannot take the
    // request; the callers treat that differently from a window without an entry.
    if (found != 0 || !data) return nullptr;
    Lumo* l = reinterpret_cast<Lumo*>(data);
    if (l->client == gRoot || l->clientLost || gDesktop.FindWindow(l->client, false) != l)
        return nullptr;
    return l;
}
}  // namespace

void HandleClientConfigureRequest(const XConfigureRequestEvent* e) {
    if (!e) return;
    bool entry = false;
    if (Lumo* l = RequestedRecord(e->window, &entry)) {
        l->HandleConfigureRequest(e, nullptr);
        return;
    }
    // A window without a record gets what it asked for; so does a client
    // whose record is not managed yet, or no longer. The frame parts of such
    // a record stay as the window manager put them.
    Lumo* other = nullptr;
    // The lookup is repeated because RequestedRecord reports such a record only as null, and its
    // client is needed here to tell the client window from a part of the frame.
    XPointer data = nullptr;
    if (entry && gLumoContext && XFindContext(gDisplay, e->window, gLumoContext, &data) == 0)
        other = reinterpret_cast<Lumo*>(data);
    if (!entry || (other && other->client == e->window)) PassConfigureRequest(e);
}

void HandleClientCirculateRequest(const XCirculateRequestEvent* e) {
    if (!e || !gDisplay) return;
    bool entry = false;
    if (Lumo* l = RequestedRecord(e->window, &entry)) {
        l->CirculateWindow(e->place);
        return;
    }
    // Unlike a ConfigureRequest, a circulate request is dropped when the window has an entry but
    // no usable record, even if it is the client itself.
    if (entry) return;
    XErrorTrap trap;
    if (e->place == PlaceOnTop)
        XRaiseWindow(gDisplay, e->window);
    else
        XLowerWindow(gDisplay, e->window);
}

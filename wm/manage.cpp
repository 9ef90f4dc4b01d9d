// Managing a client window: the record is built from the client's
// properties, given its first geometry and a frame, and the client is
// reparented into the frame.
#include "wm/manage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <cstdlib>
#include <cstring>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/launch_record.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "services/session.h"
#include "widgets/image_factory.h"
#include "wm/atoms.h"
#include "wm/control_menu.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/frame_geometry.h"
#include "wm/function_hooks.h"
#include "wm/icccm_readers.h"
#include "wm/lumo.h"
#include "wm/lumo_flags.h"
#include "wm/property_reader.h"
#include "wm/window_gravity.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"
#include "wm/window_type.h"

namespace {
// Marks a page origin that no launch record has supplied. Zero could not serve, since 0,0 is a
// valid page origin.
constexpr int32_t kNotGiven = static_cast<int32_t>(0x80000001u);

Point VisibleOrigin() { return ShownPageOrigin(); }
}  // namespace

// Builds the whole record in an order that matters: the client's properties fill in flags and
// sizeHints, InitClient turns these into clientRect and frameRect, the frame parts are cut from
// frameRect, and only then is the client moved into the container. The server stays grabbed from
// before the first property read until the client is in its frame, so no other client can change
// the window halfway.
Lumo::Lumo(Window clientWindow, bool existing, int32_t clientPid) {
    InitVariables();
    client = clientWindow;
    pid = clientPid;
    GrabServer(gDisplay);

    ReadStrut(None);
    if (gDisplay && client) wmHints = ReadWMHints(client);
    GetWMNormalHints();
    ReadMotifHints(this);
    ApplyEwmhHints(this);
    ctrlMenu = SharedControlMenu();
    FindWinProps();
    GetWMProtocols();
    GetTransientForHint();
    InitNetWmState(this);

    // A constructor cannot return failure, so the record is left with clientLost set and
    // NewManagedLumo deletes it. This path has to release the grab itself, since it never reaches
    // the ungrab further down.
    if (!InitClient(existing)) {
        UngrabServer(gDisplay);
        return;
    }
    // 0xFF covers the seven decoration bits and WF_THIN_BORDER, so the border width set further
    // down is skipped too. InitClient has already copied the flags to flagsBeforeFullscreen, which
    // therefore still holds the decorations.
    if (state & WS_FULLSCREEN) ResetFlags(0xFF);
    // A new window that will be shown with the focus gets its parts in the
    // focused look at once (the theme's pictures), rather than changed
    // before its map.
    if (!existing && gDecorTheme) {
        // Only a user time that was read and is 0 speaks against the focus. In EWMH a client sets
        // 0 to ask that its new window not be focused when mapped.
        Time t = 1;
        createdActive =
            WillMapFocused((ClickToFocus || FocusOnMap) && (!GetUserTime(client, &t) || t != 0));
    }

    // Needs the frameRect that InitClient has just set. The rectangles go to the create calls
    // first, and those of the container, corners, sides, edges and buttons are then kept in the
    // record.
    Rect c, t, cr[4], s[4], e[4], cb, b[3];
    CalcFramePos(frameRect, &c, &t, cr, s, e, &cb, b);
    CreateFrame(frameRect);
    CreateContainer(c);
    CreateSides(s);
    CreateCorners(cr);
    CreateEdges(e);
    CreateTitle(t);
    CreateCtrlButton(cb);
    containerRect = c;
    for (int i = 0; i < 4; ++i) {
        cornerRects[i] = cr[i];
        sideRects[i] = s[i];
        edgeRects[i] = e[i];
    }
    for (int i = 0; i < 3; ++i) buttonRects[i] = b[i];
    NoteFramePartsCreated(this);
    if (HasFlag(WF_THIN_BORDER) && frame) XSetWindowBorderWidth(gDisplay, frame, 1);
    // A size whose flag is set keeps the image it has; only a missing one is built from the
    // client's icon.
    if (!HasFlag(WF_LARGE_IMG) || !HasFlag(WF_SMALL_IMG)) {
        NetWmIconData icons(client, TakePrefetchedNetWmIcon(client));  // read once for both sizes
        if (!HasFlag(WF_LARGE_IMG)) largeImage = GetIconImage(IconSize, &icons);
        if (!HasFlag(WF_SMALL_IMG)) smallImage = GetIconImage(IconSizeSmall, &icons);
    }
    CreateLookObjects();

    InitShape(false);
    NotifyWindowAdded(this);

    if (HasFlag(WF_SHADOW) && frame) SetFrameShadow(shadow);
    // The attribute opacity (WF_OPACITY) wins over the client's own.
    if (HasFlag(WF_OPACITY))
        SetFrameOpacity(attrOpacity);
    else if (ReadClientOpacity())
        SetFrameOpacity(ownOpacity);

    // Comes after CreateContainer, because ReparentClient does nothing without a container.
    ReparentClient();
    NotifyWindowChanged(this, WindowChange::Framed);
    // A new window's keys are grabbed by the map handler once its map has
    // been sent: the client's map does not wait behind them.
    if (client && existing) GrabShortcutKeys(client, true);
    // Picks up dialogs that were managed before this window and so found no owner at the time.
    AdoptTransients();
    if (gKeyboardLayout && gKeyboardLayout->keyEventsOnAllWindows) {
        // ReparentClient noted the mask it selected on the client; after this further selection
        // that note is replaced by -1.
        SelectKeyEventsOnTree(client, false);
        NotePrefetchedEventMask(client, -1);
    }
    UngrabServer(gDisplay);

    keyboardGroup = gKeyboardLayout ? static_cast<int32_t>(gKeyboardLayout->currentGroup) : 0;
    // Both special values are skipped: kAllPages is -1 and fails the first test, kNoPage is
    // INT64_MAX and fails the second.
    if (page >= 0 && page != kNoPage) MoveToPage(page);
    ConfigureFrame(true);
    NoteFramePartsCreated(nullptr);
    // Once reparented, a client sees only its position inside the container, so ICCCM has the
    // window manager tell it its place on the root with a synthetic event.
    SendConfigureNotify();
}

// Predicts the focus from the settings passed in, the flags and the client's hints, without
// changing anything. A window that starts minimized, maximized or fullscreen counts as not
// focused.
bool Lumo::WillMapFocused(bool focusOnMap) const {
    if (!focusOnMap || HasFlag(WF_NO_FOCUS) || (state & WS_MINIMIZED)) return false;
    if (wmHints) {
        // An input hint of False refuses the focus, unless WF_FOCUS_ON_CLICK is set, which
        // overrides the hint. A client that gives no input hint is taken to accept it.
        if (!HasFlag(WF_FOCUS_ON_CLICK) && (wmHints->flags & InputHint) && !wmHints->input)
            return false;
        if ((wmHints->flags & StateHint) && wmHints->initial_state == IconicState) return false;
    }
    return !HasFlag(WF_INIT_MINIMIZE) && !HasFlag(WF_FULLSCREEN) && !HasFlag(WF_INIT_MAXIMIZE);
}

// Fills in clientRect and frameRect, and fails only when the window's attributes cannot be read. A
// saved session entry comes first, then the client's own position or an attribute geometry, and
// PlaceWindow chooses when none of these applies.
bool Lumo::InitClient(bool existing) {
    GetClientMachine();
    remote = !IsLocalClient();
    XWindowAttributes a;
    bool ok = false;
    if (gDisplay && client) ok = ReadWindowAttributes(client, &a);
    if (!ok) {
        clientLost = true;
        return false;
    }
    // Depth 32 alone does not prove transparency: hasAlpha also needs a direct Render format with
    // a non-zero alpha mask.
    if (a.depth == 32) {
        argbVisual = a.visual;
        renderFormat = XRenderFindVisualFormat(gDisplay, argbVisual);
        if (renderFormat)
            hasAlpha = renderFormat->type == PictTypeDirect && renderFormat->direct.alphaMask != 0;
    }
    origBorderWidth = a.border_width;
    NoteClientSize(static_cast<uint32_t>(a.width), static_cast<uint32_t>(a.height));
    // The frame takes over the border's role. The old width has to be stored in origBorderWidth
    // before this, as the server forgets it here.
    if (a.border_width != 0) {
        XErrorTrap trap;
        XSetWindowBorderWidth(gDisplay, client, 0);
        NotePrefetchedPlace(client, a.x, a.y, 0);
    }
    GetSMClientId();
    GetWindowRole();

    int32_t width = a.width, height = a.height, ax = a.x, ay = a.y;
    // Separates a window found on the screen from one restored by the session. Both keep their
    // position, but only the first goes through PlaceAdoptedFrame; a session match sets existing
    // and clears this.
    bool adoptedInPlace = existing;
    if (gSession) {
        int sx = 0, sy = 0, sw = 0, sh = 0;
        uint64_t savedFlags = 0;
        if (gSession->FindSavedWindow(smClientId, role, res_class, res_name, name, &sx, &sy, &sw,
                                      &sh, &savedFlags)) {
            ax = sx, ay = sy, width = sw, height = sh;
            // Replaces the whole flag word, including what the constructor gathered from the
            // hints, so every flag test below sees the saved values.
            flags = savedFlags;
            existing = true;
            adoptedInPlace = false;
        }
    }

    // The page of a launch: only a window that can match a record is asked
    // for its start-up id.
    int32_t ox = kNotGiven, oy = kNotGiven;
    if (gLaunchRecords.count > 0) {
        unsigned long length = 0;
        char* id = reinterpret_cast<char*>(ReadPropertyData(client, XA_NET_STARTUP_ID, &length, 8));
        LaunchRecord* rec = nullptr;
        if (id && length >= 2 && id[0]) {
            char* text = strndup(id, length);
            if (text) rec = FindLaunchRecordById(text);
            std::free(text);
        }
        if (id) XFree(id);
        // Without a match by start-up id, the name and class decide.
        if (!rec) {
            XClassHint hint{res_name, res_class};
            rec = FindLaunchRecordByClass(name, &hint);
        }
        // A record serves one window: its page is copied out and the record deleted, so a second
        // window of the same program does not land there as well. The busy state ends only if the
        // record belongs to the latest launch.
        if (rec) {
            if (gLastLaunchPid > 0 && rec->pid == gLastLaunchPid) ClearBusyState();
            ox = rec->pageX;
            oy = rec->pageY;
            DeleteLaunchRecord(rec);
        }
    }
    // One missing coordinate discards both, so the origin never mixes two pages.
    if (ox == kNotGiven || oy == kNotGiven) {
        const Point o = VisibleOrigin();
        ox = o.x;
        oy = o.y;
    }
    // A setting of 20000 passes 20 as the limit; zero or a negative setting passes 30.
    PurgeLaunchRecords(HourGlassTime < 1 ? 30 : HourGlassTime / 1000);
    if (gDecorTheme) ResetFlags(WF_BORDER_EDGE);

    // Sizes from the window, the session file or an attribute geometry, cut
    // so that the frame around them fits in X's sizes.
    uint32_t decoTop, decoBottom, decoLeft, decoRight, decoTitle, decoEdge;
    GetFrameBorders(&decoTop, &decoBottom, &decoLeft, &decoRight, &decoTitle, &decoEdge);
    const int32_t decoWidth = static_cast<int32_t>(decoLeft + decoRight);
    const int32_t decoHeight = static_cast<int32_t>(decoTop + decoBottom + decoTitle + decoEdge);
    // The lambdas take 64-bit values, so an out-of-range request is clamped rather than wrapped.
    // With borders of 4 on each side, a width of 0 becomes 1 and the largest is kMaxXSize - 8.
    auto fitWidth = [&](int64_t v) { return ClampXSize(v, 1, kMaxXSize - decoWidth); };
    auto fitHeight = [&](int64_t v) { return ClampXSize(v, 1, kMaxXSize - decoHeight); };
    width = fitWidth(width);
    height = fitHeight(height);
    ax = ClampXCoordinate(ax);
    ay = ClampXCoordinate(ay);

    const bool sticky = HasFlag(WF_STICKY);
    const bool keepsPosition = existing || HasFlag(WF_DESKTOP_TYPE) || HasFlag(WF_TRANSIENT) ||
                               (sizeHints.flags & (USPosition | PPosition));
    const GeometrySpec* g = HasFlag(WF_GEOMETRY) ? geometry : nullptr;
    if (keepsPosition || g) {
        // A geometry's size applies even to a window that keeps its position, while its x and y
        // count only when nothing else fixed the place. The width comes first because a negative
        // offset is measured with it: x -10 on a desktop 1920 wide with width 400 gives 1510.
        if (g && (g->mask & WidthValue)) width = fitWidth(g->width);
        if (g && (g->mask & HeightValue)) height = fitHeight(g->height);
        if (!keepsPosition && g) {
            if (g->mask & XValue)
                ax = (g->mask & XNegative) ? g->x + ZorDesktopWidth - width : g->x;
            if (g->mask & YValue)
                ay = (g->mask & YNegative) ? g->y + ZorDesktopHeight - height : g->y;
        }
        // A sticky window belongs to no single page, so no page origin is added. With ox 1920 an
        // ax of 100 becomes 2020, or stays 100 when sticky.
        clientRect = Rect{ax + (sticky ? 0 : ox), ay + (sticky ? 0 : oy),
                          static_cast<uint32_t>(width > 0 ? width : 1),
                          static_cast<uint32_t>(height > 0 ? height : 1)};
        if (adoptedInPlace) {
            // The gravity's reference point stays where it is on the root.
            PlaceAdoptedFrame(this, ax, ay, clientRect.width, clientRect.height);
        } else {
            CalcFrameRect(clientRect, true, true, true);
            // From here clientRect's position is the frame's corner relative to the work area: a
            // frame at y 30 under a work area starting at 24 gives 6.
            clientRect.x = frameRect.x - gWorkArea.x;
            clientRect.y = frameRect.y - gWorkArea.y;
        }
    } else {
        uint32_t top, bottom, left, right, title, edge;
        GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
        const uint32_t cw = static_cast<uint32_t>(width > 0 ? width : 1);
        const uint32_t ch = static_cast<uint32_t>(height > 0 ? height : 1);
        // PlaceWindow needs the outer size. A 400 by 300 client with borders of 4, a title of 20
        // and no edge makes a frame of 408 by 328.
        frameRect.width = cw + left + right;
        frameRect.height = ch + top + bottom + title + edge;
        Point placed;
        gDesktop.PlaceWindow(
            &placed,
            Point{static_cast<int32_t>(frameRect.width), static_cast<int32_t>(frameRect.height)},
            Point{ox, oy}, HasFlag(WF_MODAL) && ModalDialogCentered);
        frameRect.x = placed.x;
        frameRect.y = placed.y;
        // frameRect keeps the placed position, while clientRect loses the work area's origin and,
        // for a sticky window, the page origin as well.
        clientRect = Rect{placed.x - gWorkArea.x - (sticky ? ox : 0),
                          placed.y - gWorkArea.y - (sticky ? oy : 0), cw, ch};
        if (FitWindowsToScreen) ConstrainFrameRect(this, cw, ch);
    }
    // Taken last, so both copies include the session's flags and the changes made above.
    flagsBeforeMaximize = flagsBeforeFullscreen = flags;
    return true;
}

void Lumo::ReparentClient() {
    if (!gDisplay || !client || !container) return;
    XErrorTrap trap;
    XReparentWindow(gDisplay, client, container, 0, 0);
    XSetWindowAttributes a{};
    // An event mask belongs to the connection that selects it, so the client's own selection is
    // untouched.
    a.event_mask = EnterWindowMask | LeaveWindowMask | StructureNotifyMask | PropertyChangeMask |
                   ColormapChangeMask;
    // Button events that nobody selects on the client stop there instead of passing up to the
    // container and frame.
    a.do_not_propagate_mask = ButtonPressMask | ButtonReleaseMask;
    XChangeWindowAttributes(gDisplay, client, CWEventMask | CWDontPropagate, &a);
    NotePrefetchedEventMask(client, a.event_mask);
    NotePrefetchedPlace(client, 0, 0, -1);
    // The context leads from the client's window id back to this record. A failure is only logged,
    // and managing goes on.
    if (!gLumoContext ||
        XSaveContext(gDisplay, client, gLumoContext, reinterpret_cast<XPointer>(this)) != 0)
        LogMessage("Can't save context for window");
    // The save set keeps the client alive should the window manager die.
    XAddToSaveSet(gDisplay, client);
}

// Searches the managed windows for transients without an owner whose hint names this client,
// reading the hint afresh from the server.
void Lumo::AdoptTransients() {
    if (!gDisplay) return;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        Lumo* t = n->item;
        if (t == this || !t->HasFlag(WF_TRANSIENT) || t->transientOwner || t->clientLost) continue;
        Window owner = 0;
        if (!ReadTransientForHint(t->client, &owner) || owner != client) continue;
        // Clients can name each other: a window that owns this one (at any
        // depth) does not become its transient, so the owner links never
        // form a loop.
        if (t->HasTransient(this)) continue;
        t->transientOwner = this;
        // A transient must not stay below an owner that is kept on top. Removing it before the
        // insert keeps it in the list once, at the tail.
        if (HasFlag(WF_ONTOP) && !t->HasFlag(WF_ONTOP)) {
            t->SetFlags(WF_ONTOP);
            t->ResetFlags(WF_ONBOTTOM);
            gDesktop.onTopWindows.Remove(t);
            gDesktop.onTopWindows.InsertTail(t);
            SetStackingState(t, 0x200);
        }
        transients.Remove(t);
        transients.InsertTail(t);
        if (HasFlag(WF_STICKY)) t->SetFlags(WF_STICKY);
    }
}

// Sends a WM_PROTOCOLS message as ICCCM lays it out: the protocol's atom first, then a time. It
// does not check that the client supports the protocol. With an empty event mask the server
// delivers it to the client that created the window.
void Lumo::SendMessage(Atom atom) {
    if (!gDisplay || !client || client == gRoot || clientLost) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    ev.xclient.message_type = XA_WM_PROTOCOLS;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(atom);
    ev.xclient.data.l[1] = CurrentTime;
    XErrorTrap trap;
    XSendEvent(gDisplay, client, False, NoEventMask, &ev);
}

Lumo* NewManagedLumo(Window w, bool adopted, int pid) {
    // Has to be declared before the record is built, so that the prefetched properties last
    // through the whole constructor.
    PropertyPrefetch prefetch(w);
    Lumo* l = new Lumo(w, adopted, pid);
    if (!l->IsClientLost()) return l;
    delete l;
    return nullptr;
}

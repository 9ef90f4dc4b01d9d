/*
 * Asks the X server about windows and sends it focus and stacking requests. Most queries check the
 * display and window, then read a property or the window tree, and give 0 or false when that
 * fails. Some state lives between calls: SetFocusWindow stores a request serial by which
 * FocusEventIsStale judges later events, and RestackWindows stores its chain and a serial by which
 * RestackHolds knows whether the order still stands. The unmanaged keyboard's window is remembered
 * too, for CollectOnTopWindows.
 */
#include "wm/window_query.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"
#include "zorcore/display.h"

LockerWindowQuery gLockerWindowQuery = nullptr;

namespace {
// The children of a window, bottom-most first; false when they cannot be
// listed (the window is gone).
bool QueryChildren(Window w, Window** children, unsigned* n, Window* parent = nullptr) {
    // A window without children succeeds with a null list and a count of 0, so callers test the
    // list before XFree. On success the list belongs to the caller.
    Window root = 0, par = 0;
    *children = nullptr;
    *n = 0;
    // The window can be destroyed by its client at any moment; the trap keeps the resulting X
    // error from reaching the default handler, which would end the program.
    XErrorTrap trap;
    if (!XQueryTree(gDisplay, w, &root, &par, children, n)) return false;
    if (parent) *parent = par;
    return true;
}

// A length of 0 asks for no data: only the existence of the property matters, whatever its type.
bool HasProperty(Window w, Atom property) {
    PropertyReply r;
    return GetPropertyReply(w, property, 0, 0, AnyPropertyType, false, &r);
}

// One 32-bit item of the type, nothing left over.
bool ReadOneItem(Window w, Atom property, Atom type, long* value) {
    PropertyReply r;
    // Xlib hands over format-32 items as longs, even where a long has 64 bits, so the value is
    // read through a long pointer.
    if (!GetPropertyReply(w, property, 0, 1, type, false, &r) || !r.Is(type, 32, 1)) return false;
    *value = *reinterpret_cast<long*>(r.data);
    return true;
}
}  // namespace

// Searches depth first and tests the window before its children, so the outermost holder of the
// property on a branch is returned.
Window FindWindowWithProperty(Window w, Atom property) {
    if (!gDisplay || !w) return 0;
    if (HasProperty(w, property)) return w;
    Window* children = nullptr;
    unsigned n = 0;
    if (!QueryChildren(w, &children, &n)) return 0;
    Window found = 0;
    // The server lists children bottom-most first, so counting down tries the topmost first. With
    // n = 3 the indexes are 2, 1, 0; with n = 0 the body never runs.
    for (unsigned i = n; i-- > 0 && !found;) found = FindWindowWithProperty(children[i], property);
    if (children) XFree(children);
    return found;
}

// The point is relative to the parent of w. The search goes down through the topmost mapped child
// under the point and ends at the first window with WM_STATE, at one with no matching child, or
// when depth runs out. An excluded window is skipped with its whole subtree, so what lies beneath
// it can be found.
Window FindWindowAtPoint(const Point& p, Window w, int depth, Window e1, Window e2, Window e3,
                         Window e4) {
    if (!gDisplay || !w || depth <= 0) return 0;
    if ((e1 && w == e1) || (e2 && w == e2) || (e3 && w == e3) || (e4 && w == e4)) return 0;
    XWindowAttributes a;
    {
        XErrorTrap trap;
        if (!XGetWindowAttributes(gDisplay, w, &a)) return 0;
    }
    if (a.map_state == IsUnmapped) return 0;
    Rect r{a.x, a.y, static_cast<uint32_t>(a.width), static_cast<uint32_t>(a.height)};
    // The root is taken without a test, since it contains every point the search starts from.
    if (w != gRoot && !PointInRect(p, r)) return 0;
    if (HasProperty(w, XA_WM_STATE)) return w;
    Window* children = nullptr;
    unsigned n = 0;
    // The window itself was hit already, so it remains the answer when its children cannot be
    // listed.
    if (!QueryChildren(w, &children, &n)) return w;
    // Children's positions are relative to w, so the point is moved into its coordinates: (120,
    // 80) in a window at (100, 50) becomes (20, 30). Root coordinates need no shift.
    Point inner{p.x - (w == gRoot ? 0 : a.x), p.y - (w == gRoot ? 0 : a.y)};
    Window found = 0;
    for (unsigned i = n; i-- > 0 && !found;)
        found = FindWindowAtPoint(inner, children[i], depth - 1, e1, e2, e3, e4);
    if (children) XFree(children);
    return found ? found : w;
}

// Climbs from parent to parent until the next one is the root. If a query fails on the way, the
// last window reached is returned, so the result is not proof of a top-level window. The guard
// bounds the climb while the tree changes between queries.
Window GetTopLevelAncestor(Window w) {
    if (!gDisplay || !w || w == gRoot) return w;
    for (int guard = 0; guard < 256; ++guard) {
        Window* children = nullptr;
        unsigned n = 0;
        Window parent = 0;
        if (!QueryChildren(w, &children, &n, &parent)) return w;
        if (children) XFree(children);
        if (parent == gRoot || parent == 0) return w;
        w = parent;
    }
    return w;
}

Window GetWindowUnderPointer() {
    if (!gDisplay) return 0;
    Window root = 0, child = 0;
    int rx, ry, wx, wy;
    unsigned mask;
    // False means that the pointer is on another screen. Otherwise child is the root's direct
    // child under the pointer, or 0 over the bare root.
    if (!XQueryPointer(gDisplay, gRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
    return child;
}

// Without a readable property *pid keeps its value, so the caller must set a default first.
void GetWindowPid(Window w, int* pid) {
    if (!w || !pid || !gDisplay) return;
    long v = 0;
    if (ReadOneItem(w, XA_NET_WM_PID, XA_CARDINAL, &v)) *pid = static_cast<int>(v);
}

bool GetUserTime(Window w, Time* time) {
    if (!w || !gDisplay) return false;
    long other = 0;
    // A client may keep its user time on a separate window, so the time is then read from there.
    // Without such a window the property of w itself is used.
    if (ReadOneItem(w, XA_NET_WM_USER_TIME_WINDOW, XA_WINDOW, &other) && other)
        w = static_cast<Window>(other);
    long v = 0;
    if (!ReadOneItem(w, XA_NET_WM_USER_TIME, XA_CARDINAL, &v)) return false;
    // On 64-bit systems Xlib can sign-extend the item, turning 0x80000000 into 0xFFFFFFFF80000000.
    // The mask restores the 32-bit server time, so comparisons with event times work.
    if (time) *time = static_cast<Time>(static_cast<unsigned long>(v) & 0xFFFFFFFFul);
    return true;
}

bool IsManageableWindow(Window w, int* state) {
    if (!gDisplay || !w) return false;
    XWindowAttributes a;
    {
        XErrorTrap trap;
        if (!XGetWindowAttributes(gDisplay, w, &a)) return false;
    }
    // A window without a readable WM_STATE counts as normal.
    int s = NormalState;
    PropertyReply r;
    if (GetPropertyReply(w, XA_WM_STATE, 0, 2, XA_WM_STATE, false, &r) && r.data &&
        r.format == 32 && r.count >= 1)
        s = static_cast<int>(*reinterpret_cast<long*>(r.data));
    if (state) *state = s;
    // An iconic window is usually unmapped, so its state has to stand in for the map state.
    // Override-redirect windows are refused in either case.
    return (s == IconicState || a.map_state != IsUnmapped) && !a.override_redirect;
}

// The leader argument serves as a cache: a non-zero value is used without asking the server, and a
// value read here is stored for the next call. A window whose leader is unknown counts as having
// another one.
bool IsOtherClientLeader(Window w, Window other, Window* leader) {
    if (other == gRoot) return false;
    Window l = leader ? *leader : 0;
    if (!l && gDisplay && w) {
        long v = 0;
        if (ReadOneItem(w, XA_WM_CLIENT_LEADER, XA_WINDOW, &v)) l = static_cast<Window>(v);
        if (leader) *leader = l;
    }
    if (!l) return true;
    return l != other;
}

// The focused client shows the cursor of the root too.
static Window FocusedClientForCursor() {
    if (gFocusLumo && gFocusLumo != gRootLumo && gFocusLumo->client &&
        gFocusLumo->client != gRoot && !gFocusLumo->clientLost)
        return gFocusLumo->client;
    return 0;
}
// The comma expression installs the query during static initialisation; the constant exists only
// to carry that side effect.
static const bool kCursorFollowsFocus = (gCursorClientQuery = FocusedClientForCursor, true);

namespace {
unsigned long gFocusRequestSerial = 0;
}

void SetFocusWindow(Window w, int revertTo, Time time, bool announce) {
    if (!gDisplay) return;
    if (announce) {
        long v = static_cast<long>(w);
        XChangeProperty(gDisplay, gRoot, XA_NET_ACTIVE_WINDOW, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&v), 1);
    }
    XErrorTrap trap;
    // This must directly precede XSetInputFocus to be that request's serial. A request in between
    // would leave the stored number too low, and events from before the focus change would pass as
    // current.
    gFocusRequestSerial = NextRequest(gDisplay);
    XSetInputFocus(gDisplay, w, revertTo, time);
}

bool FocusEventIsStale(const XFocusChangeEvent* ev) {
    // If the focus request had serial 500, an event with 499 is stale and one with 500 is current.
    // Before the first request the serial is 0, so no event is stale.
    return ev && ev->serial < gFocusRequestSerial;
}

bool WindowNamed(Window w, const char* name) {
    if (!gDisplay || !w || !name) return false;
    XErrorTrap trap;
    bool match = false;
    char* wmName = nullptr;
    if (XFetchName(gDisplay, w, &wmName) && wmName) {
        match = std::strcmp(wmName, name) == 0;
        XFree(wmName);
    }
    if (match) return true;
    // The resource name is tried only when WM_NAME differs. The class is not compared, but Xlib
    // allocated it and it must be freed as well.
    XClassHint hint{};
    if (XGetClassHint(gDisplay, w, &hint)) {
        match = hint.res_name && std::strcmp(hint.res_name, name) == 0;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return match;
}

Window FindUnmanagedToplevelByName(const char* name) {
    if (!gDisplay || !name || !*name) return 0;
    XErrorTrap trap;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(gDisplay, gRoot, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        // Frames (and the root's own windows) are known locally: asking the
        // server for their names would cost two round trips per window.
        XPointer ctx = nullptr;
        // XFindContext returns 0 when it finds an entry, so this skips the windows that have one.
        if (XFindContext(gDisplay, children[i], gLumoContext, &ctx) == 0) continue;
        if (WindowNamed(children[i], name)) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// The unmanaged (override-redirect) on-screen keyboard, followed through
// the root's map, unmap and destroy events after one scan at the first use:
// raising a window must not ask the server for every top-level's name.
static Window gUnmanagedVkbd = 0;
// Distinguishes "not looked yet" from "looked and found none"; without it each call would repeat
// the scan while no keyboard is running.
static bool gUnmanagedVkbdScanned = false;

bool NoteOverrideRedirectMapped(Window w) {
    if (!WindowNamed(w, "der-urav")) return false;
    gUnmanagedVkbd = w;
    gUnmanagedVkbdScanned = true;
    return true;
}

void NoteTopLevelGone(Window w) {
    // The scanned flag stays set, so the next lookup gives 0 without a search until a map event
    // reports a new keyboard.
    if (w && w == gUnmanagedVkbd) gUnmanagedVkbd = 0;
}

static Window UnmanagedVkbdWindow() {
    if (!gUnmanagedVkbdScanned) {
        gUnmanagedVkbdScanned = true;
        gUnmanagedVkbd = FindUnmanagedToplevelByName("der-urav");
    }
    return gUnmanagedVkbd;
}

// Entries are added from *count on, so the caller must initialise it. The order is focus holder,
// keyboards, locker. The unmanaged keyboard is considered only when no managed one is found.
void CollectOnTopWindows(Window* array, int* count) {
    if (!array || !count) return;
    if (gDesktop.focusHolder) array[(*count)++] = gDesktop.focusHolder;
    List<Lumo> vkbd;
    if (gDesktop.FindVkbdWindows(&vkbd)) {
        for (ListNode<Lumo>* n = vkbd.head; n && n->item; n = n->next) {
            Lumo* owner = n->item->transientOwner;
            if (owner && owner->frame && owner->frame != gRoot) array[(*count)++] = owner->frame;
            array[(*count)++] = n->item->frame;
        }
    } else if (Window w = UnmanagedVkbdWindow()) {
        array[(*count)++] = w;
    }
    if (gLockerWindowQuery) {
        if (Window w = gLockerWindowQuery()) array[(*count)++] = w;
    }
}

namespace {
// The chain of the last restack and the serial of the request after it.
std::vector<Window> gLastRestack;
Display* gLastRestackDisplay = nullptr;
unsigned long gLastRestackEnd = 0;

bool HasRepeats(const Window* array, int count) {
    // Sorting a copy brings equal windows together: {5, 9, 5} becomes {5, 5, 9}. The caller's
    // array keeps its stacking order.
    std::vector<Window> sorted(array, array + count);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}
}  // namespace

// An unchanged next serial shows that nothing was sent on this connection since the restack. It
// says nothing about what other clients did.
bool RestackHolds(Display* dpy, const Window* array, int count) {
    if (!dpy || !array || count < 2 || dpy != gLastRestackDisplay ||
        NextRequest(dpy) != gLastRestackEnd || gLastRestack.size() < static_cast<size_t>(count))
        return false;
    // Only an unbroken run counts: after A, B, C, D the chain B, C holds, but A, C does not,
    // because B stands between them.
    const auto at = std::search(gLastRestack.begin(), gLastRestack.end(), array, array + count);
    return at != gLastRestack.end();
}

void RestackWindows(Display* dpy, Window* array, int count) {
    if (!dpy || !array || count <= 0) return;
    if (RestackHolds(dpy, array, count)) return;
    XErrorTrap trap(dpy);
    XRestackWindows(dpy, array, count);
    // A chain naming a window twice leaves no order that can be relied on.
    gLastRestackDisplay = count > 1 && !HasRepeats(array, count) ? dpy : nullptr;
    if (gLastRestackDisplay) gLastRestack.assign(array, array + count);
    // Read after the restack was sent; an earlier reading would already differ at the next check
    // and no chain would ever hold.
    gLastRestackEnd = NextRequest(dpy);
}

bool IsEitherKeyDown(KeySym k1, KeySym k2) {
    if (!gDisplay) return false;
    char keys[32];
    XQueryKeymap(gDisplay, keys);
    for (KeySym k : {k1, k2}) {
        KeyCode code = k ? XKeysymToKeycode(gDisplay, k) : 0;
        // The key map has one bit per keycode: keycode 50 is bit 2 of byte 6. Code 0 means that no
        // key carries the symbol.
        if (code && (keys[code / 8] & (1 << (code % 8)))) return true;
    }
    return false;
}

// For "a:b:c" cut at ":", field 1 is "b" and field 2 is null, as no separator follows "c". Empty
// fields count, so field 1 of "a::" is an empty text, not null.
char* GetNthField(const char* text, int n, const char* separator) {
    if (!text || !*text || !separator || !*separator || n < 0) return nullptr;
    size_t sepLen = std::strlen(separator);
    const char* start = text;
    for (int i = 0;; ++i) {
        const char* end = std::strstr(start, separator);
        if (!end) return nullptr;
        if (i == n) return strndup(start, static_cast<size_t>(end - start));
        start = end + sepLen;
    }
}

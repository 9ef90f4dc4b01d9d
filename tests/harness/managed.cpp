// GoogleTest (through darod.h) comes before the X headers.
// clang-format off
#include "harness/darod.h"
#include "harness/managed.h"
// clang-format on

#include <X11/Xatom.h>

#include <algorithm>

namespace harness {

// Reads over an X connection how a window manager holds its client windows, from the server's
// window tree and from properties on the clients and the root. Ancestors gives the chain of
// parents, nearest first and the root last, and TopLevelOf and StopGivesClientsBack judge by its
// length whether a window sits in a frame. The waiting functions hand such reads as conditions to
// WaitFor, so a test goes on once the state is reached, or gets false at the time-out.
std::vector<Window> Ancestors(XClient& c, Window w) {
    std::vector<Window> out;
    Window cur = w;
    // A window nested deeper than 16 levels gets a cut chain that does not end at the root.
    for (int guard = 0; guard < 16; ++guard) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        // A failure at any level drops the whole chain, so a caller never takes a partial one for
        // a short one.
        if (!XQueryTree(c.dpy(), cur, &root, &parent, &kids, &n)) return {};
        if (kids) XFree(kids);
        if (!parent) break;
        out.push_back(parent);
        if (parent == root) break;
        cur = parent;
    }
    return out;
}

// The entry before the root is the root's child: a chain of {frame, root} gives the frame, and
// {root} alone gives w itself. The result is 0 for the root or after a failed query.
Window TopLevelOf(XClient& c, Window w) {
    std::vector<Window> a = Ancestors(c, w);
    if (a.empty()) return 0;
    if (a.size() == 1) return w;
    return a[a.size() - 2];
}

long WmState(XClient& c, Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    Atom wmState = c.atom("WM_STATE");
    long state = -1;
    // Xlib hands back format 32 items as longs, whatever their size, hence the cast below. A
    // missing or mistyped property leaves -1.
    if (XGetWindowProperty(c.dpy(), w, wmState, 0, 2, False, wmState, &type, &format, &n, &after,
                           &data) == Success &&
        data && type == wmState && format == 32 && n >= 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
}

std::vector<Window> ClientList(XClient& c) {
    auto list = c.GetWindows(c.root(), "_NET_CLIENT_LIST");
    return list ? *list : std::vector<Window>{};
}

bool InClientList(XClient& c, Window w) {
    std::vector<Window> l = ClientList(c);
    return std::find(l.begin(), l.end(), w) != l.end();
}

bool WaitManaged(XClient& c, Window w, std::chrono::milliseconds timeout) {
    return c.WaitFor(
        [&] {
            // All three must hold in the same check; an iconified client does not pass, as its
            // state is not NormalState.
            return InClientList(c, w) && WmState(c, w) == NormalState && c.Parent(w) != c.root();
        },
        timeout);
}

bool WaitReleased(XClient& c, Window w, std::chrono::milliseconds timeout) {
    return c.WaitFor([&] { return c.Parent(w) == c.root() && !InClientList(c, w); }, timeout);
}

// The position is relative to the parent, so for a framed client it is the offset inside the
// frame. Only border may be null.
bool LocalGeometry(XClient& c, Window w, int* x, int* y, unsigned* width, unsigned* height,
                   unsigned* border) {
    Window root;
    unsigned bw = 0, depth = 0;
    if (!XGetGeometry(c.dpy(), w, &root, x, y, width, height, &bw, &depth)) return false;
    if (border) *border = bw;
    return true;
}

bool WaitForWmCheck(XClient& c) {
    // The root's property may be left from a window manager that ended: only
    // a check window that exists and names itself counts.
    return c.WaitFor(
        [&] {
            auto onRoot = c.GetWindows(c.root(), "_NET_SUPPORTING_WM_CHECK");
            if (!onRoot || onRoot->size() != 1) return false;
            auto onCheck = c.GetWindows((*onRoot)[0], "_NET_SUPPORTING_WM_CHECK");
            return onCheck && *onCheck == *onRoot;
        },
        std::chrono::seconds(20));
}

bool WaitIdle(XClient& c) {
    // A new window for each call has no extents yet, so an old answer cannot end the wait. It is
    // never mapped.
    Window probe = XCreateSimpleWindow(c.dpy(), c.root(), 0, 0, 10, 10, 0, 0, 0);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = probe;
    ev.xclient.message_type = c.atom("_NET_REQUEST_FRAME_EXTENTS");
    ev.xclient.format = 32;
    XSendEvent(c.dpy(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(c.dpy());
    bool ok = c.WaitFor([&] { return c.GetCardinals(probe, "_NET_FRAME_EXTENTS").has_value(); },
                        std::chrono::seconds(20));
    XDestroyWindow(c.dpy(), probe);
    XFlush(c.dpy());
    return ok;
}

std::string StopGivesClientsBack(DarOd& wm, XClient& c, const std::vector<Window>& clients,
                                 std::chrono::milliseconds within) {
    // The windows are looked at only after the window manager has ended, so the checks see its
    // final state.
    const int code = wm.Stop(within);
    if (code != 0) return "exit code " + std::to_string(code) + " on SIGTERM\n" + wm.Log();
    for (Window w : clients) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(c.dpy(), w, &a)) return "a client window is gone";
        if (a.map_state == IsUnmapped) return "a client is left unmapped";
        // A released client has the chain {root}; one still framed has at least {frame, root}.
        std::vector<Window> up = Ancestors(c, w);
        if (up.size() != 1 || up[0] != c.root()) return "a client is left in its frame";
    }
    return "";
}

bool IsDock(Display* d, Window w) {
    Atom got = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Only one atom is requested, so a window that lists the dock type second does not count.
    const bool dock =
        XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM,
                           &got, &format, &n, &after, &data) == Success &&
        data && n == 1 && format == 32 &&
        *reinterpret_cast<Atom*>(data) == XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    if (data) XFree(data);
    return dock;
}

std::vector<Window> ShownOfType(XClient& c, const char* type) {
    std::vector<Window> out;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(c.dpy(), c.root(), &root, &parent, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        // Override-redirect is required, which leaves out ordinary windows; one destroyed since
        // the query is skipped.
        if (!XGetWindowAttributes(c.dpy(), kids[i], &a) || a.map_state != IsViewable ||
            !a.override_redirect)
            continue;
        auto types = c.GetAtomNames(kids[i], "_NET_WM_WINDOW_TYPE");
        if (types && !types->empty() && (*types)[0] == type) out.push_back(kids[i]);
    }
    if (kids) XFree(kids);
    return out;
}

}  // namespace harness

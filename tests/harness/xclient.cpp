/*
 * Wraps one Xlib connection for tests that watch windows from outside. The typed getters go
 * through Read, which fetches a whole property, and GetCardinals and GetString then reject the
 * wrong format, so that the list getters build on checked data. Prop frees Xlib's buffer on every
 * return path. WaitFor drains the event queue before each look at its predicate. Callers check
 * ok() first, because the other calls use the connection without testing it.
 */
#include "harness/xclient.h"

#include <X11/Xatom.h>

#include <functional>

#include "harness/process.h"

namespace harness {

// Xlib's default handler ends the process on a protocol error such as BadWindow. Swallowing it
// lets a query on a vanished window come back as a failed call. The handler is process-wide, so it
// covers other connections too.
static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

XClient::XClient(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_) XSetErrorHandler(IgnoreErrors);
}

XClient::~XClient() {
    if (dpy_) XCloseDisplay(dpy_);
}

namespace {
struct Prop {
    Atom type = None;
    int format = 0;
    unsigned long n = 0;
    unsigned char* data = nullptr;
    ~Prop() {
        if (data) XFree(data);
    }
};
// The length counts 32-bit units, so 1 << 20 reads up to 4 MiB in one go. An absent property still
// returns Success, with type None.
bool Read(Display* d, Window w, Atom a, Prop& p) {
    unsigned long after = 0;
    if (XGetWindowProperty(d, w, a, 0, 1 << 20, False, AnyPropertyType, &p.type, &p.format, &p.n,
                           &after, &p.data) != Success)
        return false;
    return p.type != None;
}
}  // namespace

std::optional<std::vector<long>> XClient::GetCardinals(Window w, const char* prop) {
    Prop p;
    if (!Read(dpy_, w, atom(prop), p) || p.format != 32) return std::nullopt;
    // Xlib hands out format 32 items as longs, also where a long has 64 bits.
    auto* v = reinterpret_cast<long*>(p.data);
    return std::vector<long>(v, v + p.n);
}

std::optional<std::vector<Window>> XClient::GetWindows(Window w, const char* prop) {
    auto c = GetCardinals(w, prop);
    if (!c) return std::nullopt;
    return std::vector<Window>(c->begin(), c->end());
}

std::optional<std::string> XClient::GetString(Window w, const char* prop) {
    Prop p;
    if (!Read(dpy_, w, atom(prop), p) || p.format != 8) return std::nullopt;
    return std::string(reinterpret_cast<char*>(p.data), p.n);
}

std::optional<std::vector<std::string>> XClient::GetStrings(Window w, const char* prop) {
    auto s = GetString(w, prop);
    if (!s) return std::nullopt;
    std::vector<std::string> out;
    std::string cur;
    for (char c : *s) {
        if (c == '\0') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Keeps a last word that has no terminator: "a\0b" and "a\0b\0" both give a and b.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::optional<std::vector<std::string>> XClient::GetAtomNames(Window w, const char* prop) {
    auto c = GetCardinals(w, prop);
    if (!c) return std::nullopt;
    std::vector<std::string> out;
    for (long a : *c) {
        char* n = XGetAtomName(dpy_, static_cast<Atom>(a));
        out.push_back(n ? n : "");
        if (n) XFree(n);
    }
    return out;
}

bool XClient::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            // Events are thrown away here, so the predicate must query the state itself. XPending
            // also flushes requests still buffered.
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
            }
            return pred();
        },
        timeout);
}

Window XClient::CreateWindow(int x, int y, unsigned w, unsigned h, const char* title,
                             const char* resName, const char* resClass) {
    Window win = XCreateSimpleWindow(dpy_, root(), x, y, w, h, 1, 0, 0xffffff);
    XStoreName(dpy_, win, title);
    XClassHint ch;
    ch.res_name = const_cast<char*>(resName);
    ch.res_class = const_cast<char*>(resClass);
    XSetClassHint(dpy_, win, &ch);
    XSelectInput(dpy_, win, StructureNotifyMask | PropertyChangeMask);
    return win;
}

void XClient::Map(Window w) {
    XMapWindow(dpy_, w);
    XFlush(dpy_);
}

Window XClient::Parent(Window w) {
    Window rootRet = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, w, &rootRet, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    return parent;
}

bool XClient::RootGeometry(Window w, int* x, int* y, unsigned* width, unsigned* height) {
    Window r, child;
    int gx, gy;
    unsigned bw, depth;
    if (!XGetGeometry(dpy_, w, &r, &gx, &gy, width, height, &bw, &depth)) return false;
    // XGetGeometry's position is relative to the parent, which may be a frame, so the window's own
    // origin is translated to the root instead.
    if (!XTranslateCoordinates(dpy_, w, root(), 0, 0, x, y, &child)) return false;
    return true;
}

}  // namespace harness

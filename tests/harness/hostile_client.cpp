/*
 * Forks a child process that acts as a badly behaved X client: it opens its own connection and
 * takes a given number of pseudo-random steps. Hostile keeps a small pool of windows; each step
 * adds one, or picks one and changes its properties, geometry, parent or mapping, or sends the
 * root a message. X errors are swallowed, since many requests are wrong on purpose, while a lost
 * connection ends the child with an exit code of its own. HostileClient in the parent owns the
 * process, polls for its exit code and kills it if it is still uncollected at destruction.
 */
#include "harness/hostile_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace harness {

namespace {

// Xlib's default handler prints the error and ends the program. Returning from this one lets the
// run go on after requests with dead windows, made-up ids or bad values.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
// Xlib would end the process itself if this handler returned. Code 3 sets this case apart from 0,
// a full run, and 2, a display that could not be opened.
int ExitOnLostConnection(Display*) { _exit(3); }

class Hostile {
public:
    // The seed fixes the stream of random numbers but not each decision: PartOf draws a number
    // only when the window it queries has children, so different timing in the window manager can
    // shift the later draws.
    Hostile(Display* dpy, unsigned seed) : dpy_(dpy), rng_(seed) {}

    void Run(int actions) {
        for (int i = 0; i < actions; ++i) {
            Step();
            // Most steps are only flushed, so that the window manager sees
            // them in bursts and races with them; now and then the server
            // catches up.
            if (Chance(20))
                XSync(dpy_, False);
            else
                XFlush(dpy_);
            // Events are read and thrown away; otherwise Xlib's queue would grow through the whole
            // run.
            Drain();
        }
        // Waits until the server has processed the last requests before the process ends.
        XSync(dpy_, False);
    }

private:
    Display* dpy_;
    std::mt19937 rng_;
    // Windows created here and not destroyed by a direct request. An id can outlive its window,
    // for example when that window was reparented into another one that was then destroyed.
    std::vector<Window> windows_;

    Window root() const { return DefaultRootWindow(dpy_); }
    Atom A(const char* name) { return XInternAtom(dpy_, name, False); }
    // Gives 0 to n - 1. The test for zero avoids a division by zero, and Upto(0) draws nothing
    // from the generator.
    unsigned Upto(unsigned n) { return n ? static_cast<unsigned>(rng_() % n) : 0; }
    // Chance(20) holds when a draw from 0 to 19 gives 0, so about once in twenty calls.
    bool Chance(unsigned oneIn) { return Upto(oneIn) == 0; }

    // Numbers at and around the edges of every range a client could trip.
    long Extreme() {
        static const long kValues[] = {0,
                                       1,
                                       -1,
                                       2,
                                       -2,
                                       15,
                                       100,
                                       32767,
                                       32768,
                                       -32768,
                                       -32769,
                                       65535,
                                       65536,
                                       INT32_MAX,
                                       INT32_MIN,
                                       INT32_MAX - 1,
                                       INT32_MIN + 1,
                                       0x40000000,
                                       -0x40000000,
                                       0xFFFFFFFFL,
                                       0x80000000L};
        // A third of the values lie from -500 to 1499. A sixth of the rest are any 32-bit number,
        // and the others, five in nine overall, come from the table.
        if (Chance(3)) return static_cast<long>(Upto(2000)) - 500;
        if (Chance(6)) return static_cast<long>(static_cast<int32_t>(rng_()));
        return kValues[Upto(sizeof kValues / sizeof kValues[0])];
    }
    int Coordinate() {
        static const int kValues[] = {0, -1, 32767, -32768, 30000, -30000, 1000, -1000};
        // Half the results lie from -100 to 1299, on or near an ordinary screen. The table adds
        // both ends of the signed 16-bit range that the X protocol has for positions.
        if (Chance(2)) return static_cast<int>(Upto(1400)) - 100;
        return kValues[Upto(sizeof kValues / sizeof kValues[0])];
    }
    unsigned Size() {
        static const unsigned kValues[] = {1, 2, 65535, 65534, 32767, 32768, 40000, 3000};
        // Three in four sizes lie from 1 to 800. Zero is left out, as the X server refuses a
        // window without width or height.
        if (!Chance(4)) return 1 + Upto(800);
        return kValues[Upto(sizeof kValues / sizeof kValues[0])];
    }

    Window AnyWindow() {
        // Of eight draws, one gives the root, one a random id, one None, two the top-level window
        // around one of the pool and three a window of the pool itself.
        switch (Upto(8)) {
            case 0:
                return root();
            case 1:
                return static_cast<Window>(rng_());  // most likely nothing at all
            case 2:
                return None;
            case 3:
            case 4:
                return TopOf(Pick());
            default:
                return Pick();
        }
    }
    // Step picks only once the pool holds three windows, so the root, the fallback for an empty
    // pool, is never what it destroys or reparents.
    Window Pick() { return windows_.empty() ? root() : windows_[Upto(windows_.size())]; }
    void Forget(Window w) {
        for (size_t i = 0; i < windows_.size(); ++i)
            if (windows_[i] == w) {
                windows_.erase(windows_.begin() + static_cast<long>(i));
                return;
            }
    }
    // The root's child that holds w (its frame when it is managed).
    Window TopOf(Window w) {
        // Climbs one parent per round until the parent is the root. Eight rounds bound the round
        // trips to the server when windows are nested deeply; the ancestor reached by then is
        // returned.
        for (int depth = 0; w && depth < 8; ++depth) {
            Window r = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            // The query fails when the window is gone, which gives 0. The root gives 0 too, since
            // its parent is None and the loop then stops.
            if (!XQueryTree(dpy_, w, &r, &parent, &children, &n)) return 0;
            if (children) XFree(children);
            if (parent == r) return w;
            w = parent;
        }
        return w;
    }
    // A child of the frame around w (a frame part or the client's container).
    Window PartOf(Window w) {
        Window top = TopOf(w);
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!top || !XQueryTree(dpy_, top, &r, &parent, &children, &n)) return top;
        // For a window without a frame, top is the window itself, so the result is one of its own
        // children or, if it has none, the window.
        Window part = n ? children[Upto(n)] : top;
        if (children) XFree(children);
        return part;
    }

    void Drain() {
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
        }
    }

    // -- properties ----------------------------------------------------
    void Put(Window w, Atom property, Atom type, int format, const std::vector<long>& values) {
        // Xlib takes format-32 data as an array of long, so these values can be passed on without
        // repacking.
        if (format == 32) {
            XChangeProperty(dpy_, w, property, type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(values.data()),
                            static_cast<int>(values.size()));
            return;
        }
        std::vector<unsigned char> bytes;
        for (long v : values) {
            // Narrow formats keep only the low bits of a value. Format 16 puts the low byte first:
            // 32768 (0x8000) becomes 0x00, 0x80.
            bytes.push_back(static_cast<unsigned char>(v));
            if (format == 16) bytes.push_back(static_cast<unsigned char>(v >> 8));
        }
        // The length counts elements, not bytes: three 16-bit values fill six bytes and are
        // announced as 3.
        XChangeProperty(dpy_, w, property, type, format, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size() / (format == 16 ? 2 : 1)));
    }
    std::vector<long> Numbers(unsigned most) {
        // The length is drawn too, from 0 to most, so empty properties occur as well as full ones.
        std::vector<long> v(Upto(most + 1));
        for (long& x : v) x = Extreme();
        return v;
    }
    std::vector<long> Text(unsigned most) {
        std::vector<long> v(Upto(most + 1));
        for (long& x : v) {
            // A quarter of the characters are NUL, which can end a string early; a quarter lie
            // from 0x80 to 0xFF, and half are printable ASCII, from the space (32) to the tilde
            // (126).
            switch (Upto(4)) {
                case 0:
                    x = 0;
                    break;
                case 1:
                    x = static_cast<long>(0x80 + Upto(0x80));  // bytes that are no UTF-8 alone
                    break;
                default:
                    x = static_cast<long>(' ' + Upto(95));
            }
        }
        return v;
    }
    std::vector<long> Atoms(const std::vector<const char*>& names, unsigned most) {
        std::vector<long> v(Upto(most + 1));
        // One entry in five is a bare number up to 65535, which may name no atom or one unrelated
        // to the property.
        for (long& x : v)
            x = Chance(5) ? static_cast<long>(rng_() & 0xFFFF)
                          : static_cast<long>(A(names[Upto(names.size())]));
        return v;
    }
    std::vector<long> Windows(unsigned most) {
        std::vector<long> v(Upto(most + 1));
        for (long& x : v) x = static_cast<long>(AnyWindow());
        return v;
    }
    // Now and then a property comes in the wrong format or type.
    int Format() { return Chance(8) ? (Chance(2) ? 8 : 16) : 32; }
    // A reader that asks for the right type gets no data from a property labelled with another
    // one.
    Atom Type(Atom right) { return Chance(10) ? XA_INTEGER : right; }

    // The last entry is no window state; it mixes a valid atom of another kind into the lists.
    const std::vector<const char*> kStates = {
        "_NET_WM_STATE_MODAL",          "_NET_WM_STATE_STICKY", "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_SHADED", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_SKIP_PAGER",     "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_ABOVE",          "_NET_WM_STATE_BELOW",  "_NET_WM_STATE_DEMANDS_ATTENTION",
        "_NET_WM_STATE_FOCUSED",        "WM_DELETE_WINDOW"};
    const std::vector<const char*> kTypes = {
        "_NET_WM_WINDOW_TYPE_DESKTOP",      "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_TOOLBAR",      "_NET_WM_WINDOW_TYPE_MENU",
        "_NET_WM_WINDOW_TYPE_UTILITY",      "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_WINDOW_TYPE_DIALOG",       "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"};

    // Writes one kind of property out of 22. For properties of fixed length, the limit given to
    // Numbers is one or two above that length, such as 20 for the 18 fields of WM_NORMAL_HINTS, so
    // lists come out too short, exact or too long.
    void SetProperty(Window w) {
        switch (Upto(22)) {
            case 0:
                Put(w, XA_WM_NORMAL_HINTS, Type(XA_WM_SIZE_HINTS), Format(), Numbers(20));
                break;
            case 1:
                Put(w, XA_WM_HINTS, Type(XA_WM_HINTS), Format(), Numbers(10));
                break;
            case 2:
                Put(w, XA_WM_TRANSIENT_FOR, Type(XA_WINDOW), Format(), Windows(2));
                break;
            case 3:
                Put(w, XA_WM_CLASS, XA_STRING, 8, Text(40));
                break;
            case 4:
                // Property, type and format are drawn separately, so a _NET_WM_NAME can claim to
                // be COMPOUND_TEXT or come in 32-bit units.
                Put(w, Chance(2) ? XA_WM_NAME : A("_NET_WM_NAME"),
                    Chance(2) ? A("UTF8_STRING") : (Chance(2) ? XA_STRING : A("COMPOUND_TEXT")),
                    Chance(10) ? 32 : 8, Text(Chance(10) ? 5000 : 60));
                break;
            case 5:
                Put(w, Chance(2) ? XA_WM_ICON_NAME : A("_NET_WM_ICON_NAME"), A("UTF8_STRING"), 8,
                    Text(60));
                break;
            case 6:
                Put(w, A("WM_PROTOCOLS"), Type(XA_ATOM), Format(),
                    Atoms({"WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"}, 12));
                break;
            case 7:
                Put(w, A("WM_COLORMAP_WINDOWS"), Type(XA_WINDOW), Format(), Windows(6));
                break;
            case 8:
                Put(w, A("WM_CLIENT_LEADER"), Type(XA_WINDOW), Format(), Windows(2));
                Put(w, A("SM_CLIENT_ID"), XA_STRING, 8, Text(30));
                break;
            case 9:
                Put(w, A("WM_WINDOW_ROLE"), XA_STRING, 8, Text(300));
                break;
            case 10:
                Put(w, XA_WM_COMMAND, XA_STRING, 8, Text(Chance(10) ? 20000 : 80));
                break;
            case 11:
                Put(w, A("_MOTIF_WM_HINTS"), Chance(2) ? A("_MOTIF_WM_HINTS") : XA_CARDINAL,
                    Format(), Numbers(6));
                break;
            case 12:
                Put(w, A("_NET_WM_STRUT"), Type(XA_CARDINAL), Format(), Numbers(5));
                break;
            case 13:
                Put(w, A("_NET_WM_STRUT_PARTIAL"), Type(XA_CARDINAL), Format(), Numbers(14));
                break;
            case 14:
                Put(w, A("_NET_WM_WINDOW_TYPE"), Type(XA_ATOM), Format(), Atoms(kTypes, 5));
                break;
            case 15:
                Put(w, A("_NET_WM_STATE"), Type(XA_ATOM), Format(), Atoms(kStates, 8));
                break;
            case 16:
                Put(w, A("_NET_WM_DESKTOP"), Type(XA_CARDINAL), Format(), Numbers(2));
                break;
            case 17:
                Put(w, A("_NET_WM_PID"), Type(XA_CARDINAL), Format(), Numbers(2));
                break;
            case 18:
                Put(w, A("_NET_WM_USER_TIME"), Type(XA_CARDINAL), Format(), Numbers(2));
                break;
            case 19:
                Put(w, A("_NET_WM_WINDOW_OPACITY"), Type(XA_CARDINAL), Format(), Numbers(2));
                break;
            case 20:
                Put(w, A("_NET_STARTUP_ID"), A("UTF8_STRING"), 8, Text(200));
                break;
            default: {
                // An icon whose stated size has nothing to do with its data.
                std::vector<long> icon = Numbers(8);
                // At most six values follow the two sizes, while 65535 by 65535 calls for
                // 4294836225 pixels, a product that also overflows a signed 32-bit integer.
                if (icon.size() >= 2 && Chance(2)) icon[0] = icon[1] = 65535;
                Put(w, A("_NET_WM_ICON"), XA_CARDINAL, 32, icon);
                break;
            }
        }
        if (Chance(8)) XDeleteProperty(dpy_, w, XA_WM_NORMAL_HINTS);
    }

    // -- windows -------------------------------------------------------
    Window NewWindow() {
        XSetWindowAttributes a{};
        // About one window in fifteen is override-redirect, so the server maps it without asking
        // the window manager.
        a.override_redirect = Chance(15) ? True : False;
        a.background_pixel = rng_() & 0xFFFFFF;
        a.event_mask = StructureNotifyMask | PropertyChangeMask;
        Window w =
            XCreateWindow(dpy_, root(), Coordinate(), Coordinate(), Size(), Size(),
                          Upto(3) ? 0 : Upto(100), CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
        // Up to five property changes are sent before the window is mapped, so the window manager
        // can meet them when it first manages the window.
        for (unsigned n = Upto(6); n > 0; --n) SetProperty(w);
        windows_.push_back(w);
        return w;
    }

    void Configure(Window w) {
        XWindowChanges c{};
        c.x = Coordinate();
        c.y = Coordinate();
        c.width = static_cast<int>(Size());
        c.height = static_cast<int>(Size());
        c.border_width = Chance(2) ? 0 : static_cast<int>(Upto(65536));
        c.sibling = AnyWindow();
        c.stack_mode = static_cast<int>(Upto(5));
        // The mask is any mix of the seven bits from CWX (1) to CWStackMode (64), and only fields
        // whose bit is set are sent. A sibling without a stack mode is a protocol error, which
        // IgnoreErrors swallows.
        unsigned mask = Upto(0x80);
        XConfigureWindow(dpy_, w, mask, &c);
    }

    void Message(Window about) {
        static const char* const kMessages[] = {"_NET_WM_STATE",
                                                "_NET_SHOWING_DESKTOP",
                                                "_NET_WM_DESKTOP",
                                                "_NET_CLOSE_WINDOW",
                                                "_NET_MOVERESIZE_WINDOW",
                                                "_NET_WM_MOVERESIZE",
                                                "_NET_REQUEST_FRAME_EXTENTS",
                                                "_NET_CURRENT_DESKTOP",
                                                "_NET_ACTIVE_WINDOW",
                                                "WM_CHANGE_STATE",
                                                "_NET_SYSTEM_TRAY_OPCODE",
                                                "_NET_RESTACK_WINDOW",
                                                "_NET_NUMBER_OF_DESKTOPS",
                                                "_NET_DESKTOP_VIEWPORT",
                                                "WM_PROTOCOLS"};
        const char* type = kMessages[Upto(sizeof kMessages / sizeof kMessages[0])];
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = about;
        ev.xclient.message_type = A(type);
        ev.xclient.format = 32;
        // All five fields start out as extreme numbers; the branches below then put likelier
        // values into some of them.
        for (long& d : ev.xclient.data.l) d = Extreme();
        const std::string t = type;
        if (t == "_NET_WM_STATE") {
            // Three in four messages carry a proper action, 0 to 2 for remove, add and toggle.
            ev.xclient.data.l[0] = Chance(4) ? Extreme() : static_cast<long>(Upto(3));
            ev.xclient.data.l[1] = static_cast<long>(A(kStates[Upto(kStates.size())]));
            ev.xclient.data.l[2] =
                Chance(2) ? static_cast<long>(A(kStates[Upto(kStates.size())])) : Extreme();
        } else if (t == "_NET_MOVERESIZE_WINDOW") {
            // The bits 0xF00 mark x, y, width and height as present, and the low bits hold a
            // gravity from 0 to 10, as in 0xF0A.
            ev.xclient.data.l[0] = Chance(4) ? Extreme() : static_cast<long>(0xF00 | Upto(11));
        } else if (t == "_NET_WM_MOVERESIZE") {
            // The move or resize that a button press would end never ends
            // here; only the cancel and bad directions are sent.
            ev.xclient.data.l[2] = Chance(2) ? 11 : Extreme();
            // Extreme can return small numbers, so directions 0 to 10, which would start a move or
            // resize by pointer or keyboard, are turned into 11, the cancel.
            if (ev.xclient.data.l[2] >= 0 && ev.xclient.data.l[2] <= 10) ev.xclient.data.l[2] = 11;
        } else if (t == "_NET_SYSTEM_TRAY_OPCODE") {
            ev.xclient.window = Chance(2) ? root() : about;
            // Opcode 0 asks a system tray to dock the window named in the next field, which may
            // well not exist.
            ev.xclient.data.l[1] = Chance(2) ? 0 : Extreme();
            ev.xclient.data.l[2] = static_cast<long>(Chance(2) ? Pick() : AnyWindow());
        } else if (t == "WM_CHANGE_STATE") {
            ev.xclient.data.l[0] = Chance(2) ? IconicState : Extreme();
        }
        // With these masks the event goes to whoever selected substructure events on the root, as
        // a window manager does.
        XSendEvent(dpy_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }

    void StartupMessage() {
        // Pieces of a start-up notification: a begin, then garbage bytes.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = Pick();
        ev.xclient.format = 8;
        ev.xclient.message_type =
            A(Chance(2) ? "_NET_STARTUP_INFO_BEGIN"
                        : (Chance(2) ? "_NET_STARTUP_INFO" : "_NET_SYSTEM_TRAY_MESSAGE_DATA"));
        static const char* const kTexts[] = {"new: ID=\"", "remove: ID=x",
                                             "change: SCREEN=99999999999", "new: NAME=\\",
                                             "remove: ID=\"a\\\"b\""};
        const char* text = kTexts[Upto(sizeof kTexts / sizeof kTexts[0])];
        // A format-8 message holds 20 bytes. A random byte does not use up a character of the
        // text, so garbage is inserted between the characters; once the text has run out, zeros
        // follow.
        for (int i = 0; i < 20; ++i)
            ev.xclient.data.b[i] = Chance(3) ? static_cast<char>(rng_()) : (*text ? *text++ : 0);
        XSendEvent(dpy_, root(), False, PropertyChangeMask, &ev);
    }

    void TransientCycle() {
        if (windows_.size() < 2) return;
        // With n = 3 the hints run from window 0 to 1, 1 to 2 and 2 back to 0, so code that
        // follows them without a limit would never stop. The same window may be picked twice, and
        // one hint in six names its own window.
        const unsigned n = 2 + Upto(3);
        std::vector<Window> ring;
        for (unsigned i = 0; i < n; ++i) ring.push_back(Pick());
        for (unsigned i = 0; i < n; ++i)
            XSetTransientForHint(dpy_, ring[i], Chance(6) ? ring[i] : ring[(i + 1) % n]);
    }

    void Step() {
        // Below three windows a step always creates one; from three to fifteen it does so one time
        // in six, and at sixteen not at all. This keeps the pool filled but bounded.
        if (windows_.size() < 3 || (windows_.size() < 16 && Chance(6))) {
            Window w = NewWindow();
            // One new window in five is left unmapped, so later steps also work on windows that
            // were never shown.
            if (!Chance(5)) XMapWindow(dpy_, w);
            // Map, unmap and destroy without waiting for the window manager.
            if (Chance(8)) XUnmapWindow(dpy_, w);
            if (Chance(10)) {
                XDestroyWindow(dpy_, w);
                Forget(w);
            }
            return;
        }
        Window w = Pick();
        switch (Upto(16)) {
            case 0:
            case 1:
            case 2:
                SetProperty(w);
                break;
            case 3:
            case 4:
            case 5:
                Message(Chance(6) ? AnyWindow() : w);
                break;
            case 6:
                Configure(w);
                break;
            case 7:
                // A request on the frame or on a part of it, as tools that
                // move top-level windows send them.
                Configure(Chance(2) ? TopOf(w) : PartOf(w));
                break;
            case 8:
                // On the root, a window manager that holds the redirect gets this as a
                // CirculateRequest instead of the server restacking the windows.
                XCirculateSubwindows(dpy_, Chance(3) ? TopOf(w) : root(),
                                     Chance(2) ? RaiseLowest : LowerHighest);
                break;
            case 9:
                if (Chance(2))
                    XUnmapWindow(dpy_, w);
                else
                    XMapWindow(dpy_, w);
                break;
            case 10:
                XDestroyWindow(dpy_, w);
                Forget(w);
                break;
            case 11:
                TransientCycle();
                break;
            case 12: {
                // A client that takes its window back from the frame, or puts
                // it into another of its windows.
                Window to = Chance(2) ? root() : Pick();
                // A window can't be its own parent. If the target lies inside w, the server
                // refuses the request and the error is ignored.
                if (to != w) XReparentWindow(dpy_, w, to, Coordinate(), Coordinate());
                break;
            }
            case 13: {
                // A managed window turns override-redirect and maps again.
                XSetWindowAttributes a{};
                a.override_redirect = Chance(2) ? True : False;
                XChangeWindowAttributes(dpy_, w, CWOverrideRedirect, &a);
                if (Chance(2)) XUnmapWindow(dpy_, w);
                XMapWindow(dpy_, w);
                break;
            }
            case 14:
                StartupMessage();
                break;
            default:
                // XWithdrawWindow also sends the root a synthetic UnmapNotify, so the withdrawal
                // can be noticed even when the window was not mapped.
                XWithdrawWindow(dpy_, w, DefaultScreen(dpy_));
                break;
        }
    }
};

// Runs in the forked child and never returns. Leaving through _exit keeps the exit handlers and
// buffered output inherited from the parent from being run or written a second time.
[[noreturn]] void RunHostile(const std::string& display, unsigned seed, int actions) {
    // A connection closed by the window manager ends the client through
    // the I/O error handler, not through SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(IgnoreErrors);
    XSetIOErrorHandler(ExitOnLostConnection);
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) _exit(2);
    Hostile(dpy, seed).Run(actions);
    // The windows go with the connection, all at once.
    _exit(0);
}

}  // namespace

HostileClient::HostileClient(const std::string& display, unsigned seed, int actions) {
    // There is no exec, so the child goes on with a copy of the parent's memory. If fork fails,
    // pid_ is negative: Wait then returns -1 and the destructor does nothing.
    pid_ = fork();
    if (pid_ == 0) RunHostile(display, seed, actions);
}

HostileClient::~HostileClient() {
    // A child already collected by Wait must not be signalled, because its process id may have
    // passed to another process. Any other child is killed and waited for, so that no zombie stays
    // behind.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int HostileClient::Wait(int ms) {
    if (pid_ <= 0 || reaped_) return -1;
    // Checks every 20 ms, at the start and up to the limit: ms = 100 gives six checks, ms = 0
    // gives one.
    for (int waited = 0; waited <= ms; waited += 20) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            // A child ended by a signal gives 128 plus its number, so SIGSEGV (11) reads as 139.
            // The result is handed out once; later calls return -1, as a time-out does.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(20000);
    }
    return -1;
}

}  // namespace harness

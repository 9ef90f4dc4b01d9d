// The item drag loop as an XDND source on a private X server: the pointer
// is driven by xdotool, and a plain Xlib target in a thread of its own
// answers, takes the drop and reads the offered URI list.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "shell/drop_uris.h"
#include "shell/item_drag.h"
#include "shell/xdnd.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/window_query.h"

namespace {

using namespace std::chrono_literals;

// A drop target window at (300, 200), 200 x 200.
class TargetPeer {
public:
    // Opens a connection of its own, so the target is a separate client of the server. The window
    // is set up and synced before the thread starts; from then until Stop the connection belongs
    // to the thread, as two threads must not use it at once.
    TargetPeer(const std::string& display, bool accept) : accept_(accept) {
        dpy_ = XOpenDisplay(display.c_str());
        XSetWindowAttributes a{};
        a.override_redirect = True;
        win_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 300, 200, 200, 200, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        long version = 5;
        XChangeProperty(dpy_, win_, XInternAtom(dpy_, "XdndAware", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
        XMapRaised(dpy_, win_);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~TargetPeer() {
        Stop();
        XCloseDisplay(dpy_);
    }
    std::atomic<int> enters{0}, positions{0}, leaves{0}, drops{0};
    std::atomic<long> action{0};
    std::string types, uris;  // read after the thread stopped
    // Joining makes types and uris readable from the test's thread. A second call, from the
    // destructor, finds the thread no longer joinable and has nothing left to wait for.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    Atom A(const char* n) { return XInternAtom(dpy_, n, False); }
    void Reply(Window to, const char* type, long l1, long l2) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = A(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(win_);
        e.xclient.data.l[1] = l1;
        // The two replies keep the action in different places: XdndStatus in l[4], XdndFinished in
        // l[2]. The fifth letter of the name, S or F, chooses.
        e.xclient.data.l[type[4] == 'S' ? 4 : 2] = l2;
        XSendEvent(dpy_, to, False, 0, &e);
        XFlush(dpy_);
    }
    void Run() {
        while (!stop_) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                // Answers the XConvertSelection sent on XdndDrop. A property of None means the
                // source refused the conversion. drops is counted here, so a count of 1 shows that
                // the data request was answered as well, not just that a drop arrived.
                if (e.type == SelectionNotify && e.xselection.property != None) {
                    Atom t;
                    int f;
                    unsigned long n, after;
                    unsigned char* d = nullptr;
                    XGetWindowProperty(dpy_, win_, e.xselection.property, 0, 1 << 20, True,
                                       AnyPropertyType, &t, &f, &n, &after, &d);
                    if (d) uris.assign(reinterpret_cast<char*>(d), n);
                    if (d) XFree(d);
                    Reply(source_, "XdndFinished", 1, static_cast<long>(A("XdndActionCopy")));
                    ++drops;
                }
                if (e.type != ClientMessage) continue;
                const long* l = e.xclient.data.l;
                const Atom m = e.xclient.message_type;
                if (m == A("XdndEnter")) {
                    ++enters;
                    source_ = static_cast<Window>(l[0]);
                    // Up to three offered types stand in l[2] to l[4], with 0 for an unused slot.
                    // Names are appended on each enter, so an exact comparison of types also needs
                    // a single enter.
                    for (int i = 2; i <= 4; ++i)
                        if (l[i]) {
                            char* name = XGetAtomName(dpy_, static_cast<Atom>(l[i]));
                            types += std::string(name) + " ";
                            XFree(name);
                        }
                } else if (m == A("XdndPosition")) {
                    ++positions;
                    action = l[4];
                    // XDND wants an answer to each position; a refusal has flag 0 and no action.
                    Reply(static_cast<Window>(l[0]), "XdndStatus", accept_ ? 1 : 0,
                          accept_ ? l[4] : 0);
                } else if (m == A("XdndLeave")) {
                    ++leaves;
                } else if (m == A("XdndDrop")) {
                    XConvertSelection(dpy_, A("XdndSelection"), A("text/uri-list"), A("GOT"), win_,
                                      static_cast<Time>(l[2]));
                    XFlush(dpy_);
                }
            }
            // Waits at most 20 ms, so that a stop is seen soon. The Xlib queue is emptied first,
            // because events already read from the socket would not wake select.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(ConnectionNumber(dpy_), &set);
            struct timeval tv {
                0, 20000
            };
            select(ConnectionNumber(dpy_) + 1, &set, nullptr, nullptr, &tv);
        }
    }
    Display* dpy_ = nullptr;
    Window win_ = 0, source_ = 0;
    bool accept_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Sets up by hand the globals the drag code works with, on a private server, and runs the real
// loop in the test's thread while xdotool moves the pointer from another process. Drag leaves its
// results in target, targetPoint and rootPoint.
class ItemDrag : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb = std::make_unique<harness::Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        ASSERT_TRUE(InternAtoms());
        InitScreenRects();
        gWorkArea = gScreenRect;
        CreateCursors();
        gDndProxyWindow = XCreateSimpleWindow(gDisplay, gRoot, -1, -1, 1, 1, 0, 0, 0);
        XSync(gDisplay, False);
        env = {{"DISPLAY", xvfb->display()}};
    }
    void TearDown() override {
        ResetXdndSource();
        gDndUriText.clear();
        gDndProxyWindow = 0;
        // Closed before the server is stopped, because Xlib by default ends the program when an
        // open connection breaks.
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        xvfb.reset();
    }
    // Presses at (100, 100) and drives the pointer through the points while
    // the loop runs; the pointer is grabbed as the callers do.
    bool Drag(const std::vector<std::string>& moves, const char* file) {
        XGrabPointer(gDisplay, gRoot, True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | Button1MotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        harness::Run({"xdotool", "mousemove", "100", "100", "mousedown", "1"}, env);
        // The loop starts after the press, as in a motion handler.
        XSync(gDisplay, False);
        // Throws away the events of the press and of the move to the start, so the loop sees what
        // comes after them.
        XEvent e;
        while (XPending(gDisplay)) XNextEvent(gDisplay, &e);
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), moves.begin(), moves.end());
        // Spawn returns at once, unlike Run, so the moves happen while DragItemLoop below is
        // working.
        pid_t xdo = harness::Spawn(argv, env, "", "");
        const bool r = DragItemLoop(source, nullptr, file, Point{100, 100}, nullptr, 0, &target,
                                    &targetPoint, &rootPoint);
        XUngrabPointer(gDisplay, CurrentTime);
        harness::WaitExit(xdo, 10s);
        // A drag can end with the button still down, as after Escape; releasing it here lets the
        // next Drag start fresh.
        harness::Run({"xdotool", "mouseup", "1"}, env);
        return r;
    }
    std::unique_ptr<harness::Xvfb> xvfb;
    harness::Env env;
    Window source = 0, target = 0;
    Point targetPoint, rootPoint;
};

// Six equal steps from the press at (100, 100), with a pause of 0.1 s after each so both sides can
// react. For (400, 300) the first is (100 + 300 / 6, 100 + 200 / 6) = (150, 133) and the last is
// exactly (400, 300). Without release the button stays down.
std::vector<std::string> Path(int x, int y, bool release = true) {
    std::vector<std::string> m;
    for (int i = 1; i <= 6; ++i)
        for (const std::string& w :
             {std::string("mousemove"), std::to_string(100 + (x - 100) * i / 6),
              std::to_string(100 + (y - 100) * i / 6), std::string("sleep"), std::string("0.1")})
            m.push_back(w);
    if (release) m.push_back("mouseup"), m.push_back("1");
    return m;
}

TEST_F(ItemDrag, AnAcceptingTargetGetsTheEncodedFileWithCopy) {
    TargetPeer peer(xvfb->display(), true);
    // Holds characters that have to be escaped in a URI, a line break that would split the list,
    // and a byte that is not valid UTF-8.
    const std::string file = "/tmp/a b/100%#\"q\"\nline\xff.desktop";
    EXPECT_TRUE(Drag(Path(400, 300), file.c_str()));
    peer.Stop();
    EXPECT_GE(peer.enters.load(), 1);
    EXPECT_GE(peer.positions.load(), 1);
    EXPECT_EQ(peer.types, "text/uri-list x-special/gnome-copied-files ");
    EXPECT_EQ(static_cast<Atom>(peer.action.load()), XA_XdndActionCopy);
    EXPECT_EQ(peer.drops.load(), 1);
    // One URI line whose escapes give the exact path back.
    ASSERT_GT(peer.uris.size(), 7u);
    std::string line = peer.uris.substr(0, peer.uris.find_first_of("\r\n"));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(PercentDecode(line.substr(7)), file);
    // The pointer is released at (400, 300) and the target's corner is at (300, 200), which leaves
    // (100, 100) inside the target.
    EXPECT_EQ(rootPoint, (Point{400, 300}));
    EXPECT_EQ(targetPoint, (Point{100, 100}));
}

TEST_F(ItemDrag, ARefusingTargetGetsLeaveAndNoDrop) {
    TargetPeer peer(xvfb->display(), false);
    // true means that the pointer went past the threshold, not that the drop was accepted.
    EXPECT_TRUE(Drag(Path(400, 300), "/tmp/x.desktop"));
    peer.Stop();
    EXPECT_GE(peer.positions.load(), 1);
    EXPECT_EQ(peer.drops.load(), 0);
    EXPECT_GE(peer.leaves.load(), 1);
}

TEST_F(ItemDrag, TheFreeWorkAreaIsTheRootAndEscapeLeavesNoTarget) {
    EXPECT_TRUE(Drag(Path(700, 600), "/tmp/x.desktop"));
    EXPECT_EQ(target, gRoot);
    EXPECT_EQ(rootPoint, (Point{700, 600}));
    // Escape during the drag: true, and no target.
    std::vector<std::string> moves = Path(700, 600, false);
    moves.insert(moves.end(), {"key", "Escape"});
    // Set to another value first, so that the 0 below shows the loop wrote it.
    target = 123;
    EXPECT_TRUE(Drag(moves, "/tmp/x.desktop"));
    EXPECT_EQ(target, 0u);
}

// A GTK 3 drop target at (300, 200): prints "ready", then for a drop the
// action and each received URI decoded by GLib, in hexadecimal.
const char* kGtkTarget = R"(import os, sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk, GLib
w = Gtk.Window(type=Gtk.WindowType.POPUP)
w.move(300, 200)
w.set_default_size(200, 200)
w.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new('text/uri-list', 0, 0)],
                Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
def received(widget, ctx, x, y, data, info, time):
    for u in data.get_uris():
        print('path ' + os.fsencode(GLib.filename_from_uri(u)[0]).hex(), flush=True)
    print('action %s' % ctx.get_selected_action(), flush=True)
w.connect('drag-data-received', received)
w.connect('map-event', lambda *a: print('ready', flush=True))
w.show_all()
GLib.timeout_add_seconds(30, Gtk.main_quit)
Gtk.main()
)";

TEST_F(ItemDrag, AGtkTargetGetsTheExactPath) {
    harness::TempDir tmp;
    const std::string script = tmp / "target.py", out = tmp / "target.out";
    harness::WriteFile(script, kGtkTarget);
    harness::Env genv = env;
    genv["NO_AT_BRIDGE"] = "1";
    genv["GDK_BACKEND"] = "x11";
    genv["ASAN_OPTIONS"] = "";
    pid_t gtk = harness::Spawn({"/usr/bin/python3", script}, genv, out, tmp / "target.err");
    // "ready" is printed when the window is mapped; a drag started sooner could find no target
    // there.
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(out).find("ready") == 0; }, 20s))
        << harness::ReadFile(tmp / "target.err");
    const std::string file = "/tmp/a b/100%#\"q\"\nline\xff.desktop";
    EXPECT_TRUE(Drag(Path(400, 300), file.c_str()));
    // The path holds a line break and a byte that is not text, so it is compared in hexadecimal.
    // unsigned char keeps 0xff from widening to a negative number with more digits.
    std::string hex;
    for (unsigned char c : file) {
        char h[3];
        snprintf(h, sizeof h, "%02x", c);
        hex += h;
    }
    EXPECT_TRUE(harness::WaitUntil(
        [&] { return harness::ReadFile(out).find("path " + hex + "\n") != std::string::npos; },
        10s))
        << harness::ReadFile(out) << harness::ReadFile(tmp / "target.err");
    EXPECT_NE(harness::ReadFile(out).find("action <flags GDK_ACTION_COPY"), std::string::npos)
        << harness::ReadFile(out);
    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, 5s);
}

TEST_F(ItemDrag, WithLockDragStateTheNextPressEndsTheDrag) {
    // With this on, the release inside Path does not end the drag; the pointer moves on without a
    // button until the click, which ends it with no target. The setting is global, so it is put
    // back before the checks.
    LockDragState = true;
    std::vector<std::string> moves = Path(700, 600);
    // Released, moved on without a button, then pressed: the press ends it.
    for (const char* w : {"sleep", "0.2", "mousemove", "650", "550", "sleep", "0.2", "click", "1"})
        moves.push_back(w);
    target = 123;
    const bool dragged = Drag(moves, "/tmp/x.desktop");
    LockDragState = false;
    EXPECT_TRUE(dragged);
    EXPECT_EQ(target, 0u);
}

TEST_F(ItemDrag, BelowTheThresholdItStaysAClick) {
    // (2, 1) away from the press is too little to count as a drag, so the loop returns false on
    // the release.
    EXPECT_FALSE(Drag({"mousemove", "102", "101", "sleep", "0.1", "mouseup", "1"}, "/x"));
}

}  // namespace

// Interactive moves and resizes as a user and a client drive them: the
// pointer held by XTest while a client asks for the move or resize, the
// arrow keys after a shortcut key or a client's keyboard request, snapping
// and size hints on a real frame, the geometry display, the outline, and
// that no grab is left behind when a client dies in the middle.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/cursor_probe.h"
#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

using harness::Box;

constexpr long kHalf = 0x80000000L;

class MoveResizeTest : public harness::WinOpsTest {
protected:
    void TearDown() override {
        watcher.reset();
        harness::WinOpsTest::TearDown();
    }
    // Snapping off unless a test asks for it; two shortcut keys.
    void Start(const std::vector<std::string>& extra = {}, bool snapping = false) {
        std::vector<std::string> s;
        if (!snapping) s = {"SnappingMove = 0", "SnappingEdges = 0", "EdgeResistance = 0"};
        s.insert(s.end(), extra.begin(), extra.end());
        s.push_back("[ShortCutKeys]");
        s.push_back("Ctrl|Alt|m = ZORWM_MOVE");
        s.push_back("Ctrl|Alt|r = ZORWM_RESIZE");
        StartWithFifo(s);
    }
    void MoveTo(int px, int py) {
        XTestFakeMotionEvent(x->dpy(), -1, px, py, CurrentTime);
        x->Sync();
    }
    void Button(unsigned b, bool down) {
        XTestFakeButtonEvent(x->dpy(), b, down ? True : False, CurrentTime);
        x->Sync();
    }
    void Key(KeySym k, bool down) {
        XTestFakeKeyEvent(x->dpy(), XKeysymToKeycode(x->dpy(), k), down ? True : False,
                          CurrentTime);
        x->Sync();
    }
    void Tap(KeySym k) {
        Key(k, true);
        Key(k, false);
    }
    void Chord(std::vector<KeySym> keys) {
        // dar-od has done with what came before (a new window's focus and
        // its key grabs) before the chord comes.
        EXPECT_TRUE(harness::WaitIdle(*x));
        for (KeySym k : keys) Key(k, true);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) Key(*it, false);
    }
    void MoveResize(Window w, int px, int py, long dir) {
        harness::SendToRoot(*x, w, "_NET_WM_MOVERESIZE", px, py, dir, 1, 1);
        x->Sync();
    }
    std::optional<long> FrameOpacity(Window client) {
        auto v = x->GetCardinals(FrameOf(client), "_NET_WM_WINDOW_OPACITY");
        if (!v || v->empty()) return std::nullopt;
        return (*v)[0] & 0xFFFFFFFFL;
    }
    // The loop has started (the frame went half transparent) or ended.
    bool WaitTranslucent(Window client, bool on) {
        return x->WaitFor([&] {
            auto o = FrameOpacity(client);
            // Ended: the frame's own opacity again (fully opaque without a
            // compositing manager of the platform).
            return on ? (o && *o == kHalf) : (!o || *o == 0xFFFFFFFFL);
        });
    }
    Box Moved(const Box& b, int dx, int dy) { return Box{b.x + dx, b.y + dy, b.width, b.height}; }
    bool WaitBox(Window client, const Box& expected) {
        std::string last;
        bool ok = WaitFrameBox(client, expected, &last);
        if (!ok)
            ADD_FAILURE() << "frame " << last << " expected " << harness::ToString(expected) << "\n"
                          << wm->Log();
        return ok;
    }
    bool WaitClientSize(Window client, int w, int h) {
        bool ok = x->WaitFor([&] {
            Box b = ClientBox(client);
            return b.width == w && b.height == h;
        });
        if (!ok)
            ADD_FAILURE() << "client " << harness::ToString(ClientBox(client)) << " expected " << w
                          << "x" << h;
        return ok;
    }
    // Another client can grab the pointer and the keyboard and gets answers.
    void ExpectNoGrabLeft() {
        harness::XClient probe(xvfb->display());
        ASSERT_TRUE(probe.ok());
        // The loop ungrabs right after its last configure: wait for it.
        EXPECT_TRUE(probe.WaitFor([&] {
            return XGrabPointer(probe.dpy(), probe.root(), False, ButtonPressMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        }));
        EXPECT_TRUE(probe.WaitFor([&] {
            return XGrabKeyboard(probe.dpy(), probe.root(), False, GrabModeAsync, GrabModeAsync,
                                 CurrentTime) == GrabSuccess;
        }));
        XUngrabPointer(probe.dpy(), CurrentTime);
        XUngrabKeyboard(probe.dpy(), CurrentTime);
        EXPECT_TRUE(harness::WaitIdle(probe));
    }
    // A second connection that listens to the client's structure events
    // (the waits of the main connection handle its events).
    void Watch(Window client) {
        watcher = std::make_unique<harness::XClient>(xvfb->display());
        XSelectInput(watcher->dpy(), client, StructureNotifyMask);
        watcher->Sync();
    }
    // ConfigureNotify events the client got since the last call, synthetic
    // or real.
    std::vector<XConfigureEvent> Configures(Window client, bool synthetic) {
        std::vector<XConfigureEvent> out;
        watcher->Sync();
        XEvent ev;
        while (XCheckTypedWindowEvent(watcher->dpy(), client, ConfigureNotify, &ev))
            if (static_cast<bool>(ev.xconfigure.send_event) == synthetic)
                out.push_back(ev.xconfigure);
        return out;
    }
    std::vector<XConfigureEvent> SyntheticConfigures(Window client) {
        return Configures(client, true);
    }
    // A loop runs: it holds the keyboard. The probe asks with a time older
    // than any grab, so it never takes the keyboard itself (which would make
    // the loop's own grab fail) once the first loop has grabbed.
    bool WaitLoopRunning() {
        harness::XClient probe(xvfb->display());
        return harness::WaitUntil([&] {
            int r =
                XGrabKeyboard(probe.dpy(), probe.root(), False, GrabModeAsync, GrabModeAsync, 1);
            if (r == GrabSuccess) XUngrabKeyboard(probe.dpy(), CurrentTime);
            probe.Sync();
            return r == AlreadyGrabbed;
        });
    }
    bool Gone(Window w) {
        return x->WaitFor([&] { return !harness::InClientList(*x, w); });
    }
    std::unique_ptr<harness::XClient> watcher;
    std::vector<unsigned> frameExtents(Window client) {
        auto v = x->GetCardinals(client, "_NET_FRAME_EXTENTS");
        std::vector<unsigned> e;
        if (v)
            for (long l : *v) e.push_back(static_cast<unsigned>(l));
        return e;
    }
};

TEST_F(MoveResizeTest, ClientMoveFollowsThePointerTranslucentAndNotifiesOnceAtTheEnd) {
    Start();
    Window w = MapWindow(100, 100, 200, 150, "mover");
    const Box f0 = FrameBox(w);
    auto ext = frameExtents(w);
    ASSERT_EQ(ext.size(), 4u);
    Watch(w);
    // Press on the title, as a client with its own title bar sees it.
    const int px = f0.x + 60, py = f0.y + static_cast<int>(ext[2]) / 2;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 8);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    SyntheticConfigures(w);
    for (int i = 1; i <= 4; ++i) MoveTo(px + 10 * i, py + 7 * i);
    ASSERT_TRUE(WaitBox(w, Moved(f0, 40, 28)));
    EXPECT_TRUE(SyntheticConfigures(w).empty()) << "the client is told only at the end";
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false)) << "the frame keeps no opacity of its own";
    EXPECT_EQ(FrameBox(w), Moved(f0, 40, 28));
    ASSERT_TRUE(harness::WaitIdle(*x));
    auto notes = SyntheticConfigures(w);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].x, f0.x + 40 + static_cast<int>(ext[0]));
    EXPECT_EQ(notes[0].y, f0.y + 28 + static_cast<int>(ext[2]));
    ExpectNoGrabLeft();
    // The root's cursor is the plain arrow again.
    MoveTo(5, 5);
    EXPECT_TRUE(x->WaitFor([&] {
        return harness::CurrentCursor(x->dpy()) == harness::FontCursorImage(x->dpy(), XC_left_ptr);
    }));
}

TEST_F(MoveResizeTest, DragsOnTheOwnTitleAndBordersMoveAndResize) {
    Start();
    Window w = MapWindow(100, 100, 200, 150, "own frame");
    const Box f0 = FrameBox(w);
    const Box c0 = ClientBox(w);
    auto ext = frameExtents(w);
    ASSERT_EQ(ext.size(), 4u);
    // The title: the frame follows the pointer, the size stays. The motions
    // come in one burst, which the main loop may take before the loop
    // starts: the loop begins with the newest of them.
    const int tx = f0.x + 60, ty = f0.y + static_cast<int>(ext[2]) / 2;
    MoveTo(tx, ty);
    Button(1, true);
    // Motions that reach the server before dar-od has taken the press were
    // seen lost under Xvfb (the pointer stays grabbed, no motion arrives).
    ASSERT_TRUE(harness::WaitIdle(*x));
    for (int i = 1; i <= 5; ++i) MoveTo(tx + 6 * i, ty + 4 * i);
    ASSERT_TRUE(WaitBox(w, Moved(f0, 30, 20)));
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    ASSERT_TRUE(harness::WaitIdle(*x));
    const Box f1 = FrameBox(w);
    EXPECT_EQ(f1, Moved(f0, 30, 20));
    EXPECT_EQ(ClientBox(w).width, c0.width);
    ExpectNoGrabLeft();
    // The right border at mid-height: only the width changes.
    const int rx = f1.x + f1.width - 1 - static_cast<int>(ext[1]) / 2, ry = f1.y + f1.height / 2;
    MoveTo(rx, ry);
    Button(1, true);
    for (int i = 1; i <= 4; ++i) MoveTo(rx + 10 * i, ry + 10 * i);
    EXPECT_TRUE(WaitClientSize(w, c0.width + 40, c0.height));
    Button(1, false);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(w).x, f1.x);
    EXPECT_EQ(FrameBox(w).y, f1.y);
    // The bottom-right corner: both.
    const Box f2 = FrameBox(w);
    const int cx = f2.x + f2.width - 2, cy = f2.y + f2.height - 2;
    MoveTo(cx, cy);
    Button(1, true);
    for (int i = 1; i <= 3; ++i) MoveTo(cx - 10 * i, cy + 5 * i);
    EXPECT_TRUE(WaitClientSize(w, c0.width + 10, c0.height + 15));
    Button(1, false);
    ASSERT_TRUE(harness::WaitIdle(*x));
    ExpectNoGrabLeft();
    // A maximised window stays where it is when its title is dragged.
    harness::SendToRoot(*x, w, "_NET_WM_STATE", 1, x->atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                        x->atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0);
    ASSERT_TRUE(x->WaitFor([&] { return FrameBox(w).width >= 1200; })) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    const Box m = FrameBox(w);
    MoveTo(m.x + 300, m.y + static_cast<int>(ext[2]) / 2);
    Button(1, true);
    MoveTo(m.x + 340, m.y + 60);
    MoveTo(m.x + 380, m.y + 90);
    ASSERT_TRUE(harness::WaitIdle(*x));
    Button(1, false);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(w), m);
}

TEST_F(MoveResizeTest, ClientResizeKeepsIncrementsMinimumAndMaximum) {
    Start();
    harness::SizeHints hints;
    hints.incWidth = hints.incHeight = 7;
    hints.maxWidth = 300;
    hints.maxHeight = 250;
    Window w = MapWindow(100, 100, 196, 140, "sizer", hints);  // 28 x 20 increments
    const Box f0 = FrameBox(w);
    const Box c0 = ClientBox(w);
    // From the bottom-right corner: 11 px wider and 10 px lower.
    const int px = f0.x + f0.width - 1, py = f0.y + f0.height - 1;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 4);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    MoveTo(px + 11, py + 10);
    EXPECT_TRUE(WaitClientSize(w, c0.width + 14, c0.height + 7));
    // Far past the opposite corner: one pixel of client, never less.
    MoveTo(0, 0);
    EXPECT_TRUE(WaitClientSize(w, 1, 1));
    EXPECT_EQ(FrameBox(w).x, f0.x) << "the anchor corner stays";
    // Far out: the maximum.
    MoveTo(1200, 900);
    EXPECT_TRUE(WaitClientSize(w, 300, 250));
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    EXPECT_EQ(FrameBox(w).x, f0.x);
    EXPECT_EQ(FrameBox(w).y, f0.y);
    ExpectNoGrabLeft();
}

// Motions that pile up are taken at once: the size still follows the last
// one exactly. What the loop leaves (here another window's map request)
// reaches the main loop once it ends.
TEST_F(MoveResizeTest, ABurstOfMotionsEndsAtTheExactSizeAndLeftEventsFollow) {
    Start();
    harness::SizeHints hints;
    hints.incWidth = hints.incHeight = 7;
    Window w = MapWindow(100, 100, 196, 140, "burst", hints);
    const Box f0 = FrameBox(w);
    const Box c0 = ClientBox(w);
    const int px = f0.x + f0.width - 1, py = f0.y + f0.height - 1;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 4);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    Window other = XCreateSimpleWindow(x->dpy(), x->root(), 700, 100, 120, 80, 0, 0, 0xffffff);
    XMapWindow(x->dpy(), other);
    // 200 px wider and 100 px lower in one-pixel steps, sent at once:
    // 28 increments and 4 px (more than half of 7) wide, 14 and 2 px high.
    for (int i = 1; i <= 200; ++i)
        XTestFakeMotionEvent(x->dpy(), -1, px + i, py + i / 2, CurrentTime);
    x->Sync();
    EXPECT_TRUE(WaitClientSize(w, c0.width + 29 * 7, c0.height + 14 * 7));
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    EXPECT_TRUE(WaitFramed(other)) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return harness::InClientList(*x, other); }));
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(ClientBox(w).width, c0.width + 29 * 7);
    EXPECT_EQ(ClientBox(w).height, c0.height + 14 * 7);
    EXPECT_EQ(FrameBox(w).x, f0.x);
    EXPECT_EQ(FrameBox(w).y, f0.y);
    ExpectNoGrabLeft();
}

TEST_F(MoveResizeTest, KeyboardMoveStepsWithRatiosAndEndsWhereItIs) {
    Start({"ShiftMoveRatio = 2.0"});
    Window w = MapWindow(200, 200, 200, 150, "keys");
    const Box f0 = FrameBox(w);
    // A client's keyboard move: Right Right Down Return.
    MoveResize(w, f0.x + 20, f0.y + 5, 10);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    Tap(XK_Right);
    Tap(XK_Right);
    Tap(XK_Down);
    Tap(XK_Return);
    ASSERT_TRUE(WaitTranslucent(w, false));
    EXPECT_TRUE(WaitBox(w, Moved(f0, 26, 13)));
    ExpectNoGrabLeft();

    // The shortcut key: Shift doubles the step; Escape keeps the place.
    const Box f1 = FrameBox(w);
    Chord({XK_Control_L, XK_Alt_L, XK_m});
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    Key(XK_Shift_L, true);
    Tap(XK_Left);
    Key(XK_Shift_L, false);
    Tap(XK_Up);
    Tap(XK_Escape);
    ASSERT_TRUE(WaitTranslucent(w, false));
    EXPECT_TRUE(WaitBox(w, Moved(f1, -26, -13)));
    ExpectNoGrabLeft();
}

TEST_F(MoveResizeTest, KeyboardResizePicksEdgesAndWarpsThePointer) {
    Start();
    Window w = MapWindow(200, 200, 200, 150, "keysize");
    const Box f0 = FrameBox(w);
    MoveTo(f0.x + 30, f0.y + 30);
    Chord({XK_Control_L, XK_Alt_L, XK_r});
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    // Right: the right edge, the pointer onto it, 13 px further.
    Tap(XK_Right);
    EXPECT_TRUE(WaitBox(w, Box{f0.x, f0.y, f0.width + 13, f0.height}));
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(x->dpy(), x->root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(rx, f0.x + f0.width + 13);
    // Down adds the bottom edge: the bottom-right corner.
    Tap(XK_Down);
    EXPECT_TRUE(WaitBox(w, Box{f0.x, f0.y, f0.width + 13, f0.height + 13}));
    Tap(XK_Return);
    ASSERT_TRUE(WaitTranslucent(w, false));
    EXPECT_EQ(FrameBox(w), (Box{f0.x, f0.y, f0.width + 13, f0.height + 13}));
    ExpectNoGrabLeft();
}

TEST_F(MoveResizeTest, CancelMaximisedBadDirectionsAndASecondRequestWhileOneRuns) {
    Start();
    Window a = MapWindow(100, 100, 200, 150, "first");
    Window b = MapWindow(500, 300, 200, 150, "second");
    const Box fa = FrameBox(a), fb = FrameBox(b);
    const int px = fa.x + 40, py = fa.y + 5;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(a, px, py, 8);
    ASSERT_TRUE(WaitTranslucent(a, true)) << wm->Log();
    // While the move runs a new request of either window starts nothing.
    MoveResize(b, fb.x + fb.width - 1, fb.y + fb.height - 1, 4);
    MoveResize(a, px, py, 4);
    MoveResize(a, px, py, -1);
    MoveResize(a, px, py, 12);
    MoveTo(px + 30, py + 20);
    ASSERT_TRUE(WaitBox(a, Moved(fa, 30, 20)));
    EXPECT_EQ(FrameBox(b), fb);
    EXPECT_NE(FrameOpacity(b).value_or(0xFFFFFFFFL), kHalf) << "b's move never started";
    // The client's cancel ends the move at the next event.
    MoveResize(a, px, py, 11);
    MoveTo(px + 31, py + 21);
    ASSERT_TRUE(WaitTranslucent(a, false)) << wm->Log();
    MoveTo(px + 60, py + 40);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(a).x, fa.x + 31);
    Button(1, false);
    ExpectNoGrabLeft();

    // A maximised window is not moved.
    harness::SendToRoot(*x, b, "_NET_WM_STATE", 1,
                        static_cast<long>(x->atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                        static_cast<long>(x->atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1);
    ASSERT_TRUE(x->WaitFor([&] { return HasState(b, "_NET_WM_STATE_MAXIMIZED_HORZ"); }));
    MoveResize(b, 300, 300, 8);
    EXPECT_TRUE(wm->WaitForLog("_NET_WM_MOVERESIZE ingnored for maximized window"));
    ExpectNoGrabLeft();
}

TEST_F(MoveResizeTest, AClientKilledMidDragLeavesNoGrab) {
    Start();
    {
        harness::ChildClient child(xvfb->display(), "doomed", false);
        Window w = 0;
        ASSERT_TRUE(x->WaitFor([&] { return (w = harness::FindClient(*x, "doomed")) != 0; }));
        ASSERT_TRUE(WaitFramed(w));
        const Box f = FrameBox(w);
        MoveTo(f.x + 40, f.y + 5);
        Button(1, true);
        MoveResize(w, f.x + 40, f.y + 5, 8);
        ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
        MoveTo(f.x + 60, f.y + 25);
        kill(child.pid(), SIGKILL);
        child.WaitExit(5000);
        MoveTo(f.x + 80, f.y + 45);
        Button(1, false);
        EXPECT_TRUE(Gone(w));
    }
    ExpectNoGrabLeft();
    EXPECT_TRUE(wm->Alive());
}

// A client asks for a pointer move or resize while no button is held:
// nothing would ever end it, so it does not start, and the next window is
// framed at once.
TEST_F(MoveResizeTest, AClientMoveOrResizeWithoutAButtonIsIgnored) {
    Start();
    Window w = MapWindow(100, 100, 200, 150, "no button");
    const Box f = FrameBox(w);
    const int px = f.x + 40, py = f.y + 5;
    MoveTo(px, py);
    const struct { long direction, button; } cases[] = {{8, 0}, {8, 1}, {4, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        harness::SendToRoot(*x, w, "_NET_WM_MOVERESIZE", px, py, c.direction, c.button, 1);
        Window fresh = x->CreateWindow(300, 300, 120, 90, "fresh");
        x->Map(fresh);
        EXPECT_TRUE(harness::WaitManaged(*x, fresh, std::chrono::seconds(1))) << wm->Log();
        ExpectNoGrabLeft();
        XDestroyWindow(x->dpy(), fresh);
        x->Sync();
    }
    EXPECT_EQ(
        harness::CountInLog(wm->Log(), "_NET_WM_MOVERESIZE without a pointer button held ignored"),
        4u);
    MoveTo(px + 30, py + 20);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(w), f);
}

// A window destroyed while it is moved or resized ends the loop at once:
// with the button still held, the next window is framed.
TEST_F(MoveResizeTest, AWindowDestroyedDuringAMoveOrResizeEndsIt) {
    Start();
    for (long direction : {8L, 4L}) {
        SCOPED_TRACE(direction);
        Window w = MapWindow(100, 100, 200, 150, "destroyed");
        const Box f = FrameBox(w);
        const int px = direction == 8 ? f.x + 40 : f.x + f.width - 1;
        const int py = direction == 8 ? f.y + 5 : f.y + f.height - 1;
        MoveTo(px, py);
        Button(1, true);
        MoveResize(w, px, py, direction);
        ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
        MoveTo(px + 20, py + 10);
        XDestroyWindow(x->dpy(), w);
        x->Sync();
        ASSERT_TRUE(Gone(w)) << wm->Log();
        Window fresh = x->CreateWindow(300, 300, 120, 90, "fresh");
        x->Map(fresh);
        EXPECT_TRUE(harness::WaitManaged(*x, fresh, std::chrono::seconds(1))) << wm->Log();
        Button(1, false);
        ExpectNoGrabLeft();
        XDestroyWindow(x->dpy(), fresh);
        x->Sync();
    }
    EXPECT_TRUE(wm->Alive());
}

TEST_F(MoveResizeTest, GeometryDisplayShowsThePositionWhileDragging) {
    Start({"UseInfoDisplay = true"});
    Window w = MapWindow(100, 100, 200, 150, "shown");
    const Box f0 = FrameBox(w);
    MoveTo(f0.x + 40, f0.y + 5);
    Button(1, true);
    MoveResize(w, f0.x + 40, f0.y + 5, 8);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    MoveTo(f0.x + 50, f0.y + 15);
    Window info = 0;
    ASSERT_TRUE(x->WaitFor([&] {
        for (Window c : harness::RootStack(*x)) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), c, &a) || a.map_state != IsViewable) continue;
            if (harness::HasAtom(*x, c, "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_NOTIFICATION")) {
                info = c;
                return true;
            }
        }
        return false;
    }));
    auto opacity = x->GetCardinals(info, "_NET_WM_WINDOW_OPACITY");
    ASSERT_TRUE(opacity.has_value());
    EXPECT_EQ((*opacity)[0] & 0xFFFFFFFFL, 0x7FFFFFFFL);
    int ix = 0, iy = 0;
    unsigned iw = 0, ih = 0;
    ASSERT_TRUE(x->RootGeometry(info, &ix, &iy, &iw, &ih));
    const int sw = DisplayWidth(x->dpy(), 0), sh = DisplayHeight(x->dpy(), 0);
    EXPECT_EQ(ix, (sw - static_cast<int>(iw)) / 2);
    EXPECT_EQ(iy, (sh - static_cast<int>(ih)) / 2);
    // mzgray inside, white top-left bevel, some black text.
    ASSERT_TRUE(x->WaitFor([&] {
        XImage* img = XGetImage(x->dpy(), info, 0, 0, iw, ih, AllPlanes, ZPixmap);
        if (!img) return false;
        bool black = false;
        for (unsigned yy = 4; yy + 4 < ih; ++yy)
            for (unsigned xx = 4; xx + 4 < iw; ++xx)
                black |= (XGetPixel(img, xx, yy) & 0xFFFFFF) == 0;
        const bool white = (XGetPixel(img, 0, 0) & 0xFFFFFF) == 0xFFFFFF;
        const bool gray = (XGetPixel(img, 1, ih / 2) & 0xFFFFFF) == 0xC0C0C0;
        XDestroyImage(img);
        return black && white && gray;
    }));
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    XWindowAttributes a;
    ASSERT_TRUE(x->WaitFor(
        [&] { return XGetWindowAttributes(x->dpy(), info, &a) && a.map_state == IsUnmapped; }));
}

TEST_F(MoveResizeTest, OutlineMoveAndOutlineResizeChangeTheWindowOnlyAtTheEnd) {
    Start({"OpaqueMove = false", "FullOpaque = false"});
    Window w = MapWindow(100, 100, 200, 150, "outline");
    const Box f0 = FrameBox(w);
    auto rootPixel = [&](int px, int py) {
        XImage* img = XGetImage(x->dpy(), x->root(), px, py, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0;
        if (img) XDestroyImage(img);
        return p;
    };
    // A point on the outline's path after the drag, on the bare desktop.
    const int ox = f0.x + 100, oy = f0.y + f0.height + 100;
    const unsigned long before = rootPixel(ox, oy);
    MoveTo(f0.x + 40, f0.y + 5);
    Button(1, true);
    MoveResize(w, f0.x + 40, f0.y + 5, 8);
    ASSERT_TRUE(WaitLoopRunning());
    MoveTo(f0.x + 40, f0.y + 55);
    MoveTo(f0.x + 40, f0.y + 5 + 100 + f0.height);
    // The dashed top side of the outline runs through (ox, oy); the frame stays.
    auto crossed = [&] {
        for (int dx = 0; dx < 4; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (rootPixel(ox + dx, oy + dy) != before) return true;
        return false;
    };
    ASSERT_TRUE(x->WaitFor(crossed)) << wm->Log();
    EXPECT_EQ(FrameBox(w), f0);
    Button(1, false);
    ASSERT_TRUE(WaitBox(w, Moved(f0, 0, 100 + f0.height)));
    // The outline is gone where the frame does not cover.
    EXPECT_EQ(rootPixel(f0.x + 100, f0.y + 100 + f0.height - 3), before);

    // FullOpaque off: the frame follows, the client is resized once at the end.
    Watch(w);
    const Box f1 = FrameBox(w);
    const Box c1 = ClientBox(w);
    const int px = f1.x + f1.width - 1, py = f1.y + f1.height - 1;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 4);
    ASSERT_TRUE(WaitTranslucent(w, true));
    for (int i = 1; i <= 5; ++i) MoveTo(px + 10 * i, py + 5 * i);
    ASSERT_TRUE(WaitBox(w, Box{f1.x, f1.y, f1.width + 50, f1.height + 25}));
    EXPECT_EQ(ClientBox(w).width, c1.width);
    EXPECT_TRUE(Configures(w, false).empty());
    Button(1, false);
    ASSERT_TRUE(WaitClientSize(w, c1.width + 50, c1.height + 25));
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(Configures(w, false).size(), 1u);
}

TEST_F(MoveResizeTest, NestedServerWindowsResizeWithTheOutlineOthersOpaquely) {
    Start();
    Window nested = x->CreateWindow(100, 100, 200, 150, "Xephyr on :9", "xephyr", "Xephyr");
    x->Map(nested);
    ASSERT_TRUE(WaitFramed(nested));
    Window plain = MapWindow(500, 300, 200, 150, "plain");
    for (Window w : {nested, plain}) {
        const Box f = FrameBox(w);
        const Box c = ClientBox(w);
        const int px = f.x + f.width - 1, py = f.y + f.height - 1;
        MoveTo(px, py);
        Button(1, true);
        MoveResize(w, px, py, 4);
        ASSERT_TRUE(WaitLoopRunning());
        MoveTo(px + 30, py + 20);
        if (w == plain) {
            EXPECT_TRUE(WaitClientSize(w, c.width + 30, c.height + 20)) << "opaque";
        } else {
            MoveTo(px + 31, py + 20);
            MoveTo(px + 30, py + 20);
            x->Sync();
            EXPECT_EQ(ClientBox(w).width, c.width) << "outline: the window waits";
            EXPECT_EQ(FrameBox(w), f) << "outline: the window waits";
        }
        Button(1, false);
        EXPECT_TRUE(WaitClientSize(w, c.width + 30, c.height + 20));
    }
    ExpectNoGrabLeft();
}

TEST_F(MoveResizeTest, ATerminationSignalDuringALoopEndsDarOd) {
    Start();
    Window w = MapWindow(300, 200, 200, 150, "held");
    const Box f = FrameBox(w);
    const int px = f.x + f.width - 1, py = f.y + f.height - 1;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 4);
    ASSERT_TRUE(WaitLoopRunning());
    expectRunningAtEnd = false;
    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    Button(1, false);
}

TEST_F(MoveResizeTest, MovesSnapToNeighboursUnlessAltIsHeldAndResistAtTheEdge) {
    Start({}, true);
    Window a = MapWindow(100, 100, 200, 150, "left");
    Window b = MapWindow(600, 120, 200, 150, "right");
    const Box fa = FrameBox(a), fb = FrameBox(b);
    const int right = fa.x + fa.width;
    const int px = fb.x + 40, py = fb.y + 5;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(b, px, py, 8);
    ASSERT_TRUE(WaitTranslucent(b, true)) << wm->Log();
    // 4 px right of the neighbour's right edge: on it; 6 px: not.
    MoveTo(px - (fb.x - right) + 4, py);
    EXPECT_TRUE(WaitBox(b, Box{right, fb.y, fb.width, fb.height}));
    MoveTo(px - (fb.x - right) + 6, py);
    EXPECT_TRUE(WaitBox(b, Box{right + 6, fb.y, fb.width, fb.height}));
    // Alt held: no snapping at 4 px.
    Key(XK_Alt_L, true);
    MoveTo(px - (fb.x - right) + 4, py + 1);
    EXPECT_TRUE(WaitBox(b, Box{right + 4, fb.y + 1, fb.width, fb.height}));
    Key(XK_Alt_L, false);
    // 49 px past the work area's right edge: held at it; 50: past it.
    const int sw = DisplayWidth(x->dpy(), 0);
    const int held = sw - fb.width;
    MoveTo(px - fb.x + held + 49, py + 300);
    EXPECT_TRUE(WaitBox(b, Box{held, fb.y + 300, fb.width, fb.height}));
    MoveTo(px - fb.x + held + 50, py + 300);
    EXPECT_TRUE(WaitBox(b, Box{held + 50, fb.y + 300, fb.width, fb.height}));
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(b, false));
    EXPECT_EQ(FrameBox(b), (Box{held + 50, fb.y + 300, fb.width, fb.height}));
}

TEST_F(MoveResizeTest, AKeyboardMoveEndsAtAPointerMotionBeforeAnyKey) {
    Start();
    Window w = MapWindow(200, 200, 200, 150, "motion");
    const Box f0 = FrameBox(w);
    MoveTo(f0.x + 30, f0.y + 30);
    Chord({XK_Control_L, XK_Alt_L, XK_m});
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    MoveTo(f0.x + 80, f0.y + 90);
    ASSERT_TRUE(WaitTranslucent(w, false)) << wm->Log();
    ExpectNoGrabLeft();
    EXPECT_EQ(FrameBox(w), f0);
    // The window is no longer dragged: keys do nothing to it now.
    Tap(XK_Right);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(w), f0);
}

TEST_F(MoveResizeTest, LockedDragFollowsThePointerAfterTheReleaseUntilTheNextClick) {
    Start({"LockDragState = true"});
    Window w = MapWindow(100, 100, 200, 150, "locked");
    const Box f0 = FrameBox(w);
    const int px = f0.x + 40, py = f0.y + 5;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 8);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    MoveTo(px + 10, py + 10);
    ASSERT_TRUE(WaitBox(w, Moved(f0, 10, 10)));
    Button(1, false);
    // Released, the window still follows.
    MoveTo(px + 50, py + 30);
    ASSERT_TRUE(WaitBox(w, Moved(f0, 50, 30)));
    EXPECT_EQ(FrameOpacity(w), std::optional<long>(kHalf));
    // The next click ends it where it is.
    Button(1, true);
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    MoveTo(px + 90, py + 60);
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_EQ(FrameBox(w), Moved(f0, 50, 30));
    ExpectNoGrabLeft();
}

// With a compositing manager the half-transparent frame shows the desktop
// through it while it moves.
TEST_F(MoveResizeTest, WithACompositorTheMovingWindowIsBlended) {
    if (access("/usr/bin/xcompmgr", X_OK) != 0) GTEST_SKIP() << "xcompmgr is not installed";
    Start({"UseComposite = true", "CompositeManager = /usr/bin/xcompmgr"});
    ASSERT_TRUE(x->WaitFor([&] {
        return XGetSelectionOwner(x->dpy(), x->atom("_NET_WM_CM_S0")) != 0;
    })) << wm->Log();
    Window w = MapWindow(100, 100, 200, 150, "blended");
    const Box c0 = ClientBox(w);
    auto sample = [&](int px, int py) {
        XImage* img = XGetImage(x->dpy(), x->root(), px, py, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFF : 0;
        if (img) XDestroyImage(img);
        return p;
    };
    // The white client, opaque before the move.
    ASSERT_TRUE(x->WaitFor([&] { return sample(c0.x + 100, c0.y + 75) == 0xFF; }));
    const Box f0 = FrameBox(w);
    const int px = f0.x + 40, py = f0.y + 5;
    MoveTo(px, py);
    Button(1, true);
    MoveResize(w, px, py, 8);
    ASSERT_TRUE(WaitTranslucent(w, true)) << wm->Log();
    MoveTo(px + 20, py + 10);
    ASSERT_TRUE(WaitBox(w, Moved(f0, 20, 10)));
    // Half of white over the desktop: neither white nor the desktop.
    const unsigned long desktop = sample(2, 2);
    EXPECT_TRUE(x->WaitFor([&] {
        unsigned long v = sample(c0.x + 120, c0.y + 85);
        return v < 0xF0 && v != desktop;
    })) << sample(c0.x + 120, c0.y + 85);
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    EXPECT_TRUE(x->WaitFor([&] { return sample(c0.x + 120, c0.y + 85) == 0xFF; }));
}

// A GTK 3 window with a header bar: GTK asks for the move itself.
TEST_F(MoveResizeTest, AGtkHeaderBarDragMovesInTheLoop) {
    if (access("/usr/bin/python3", X_OK) != 0 ||
        harness::Run({"/usr/bin/python3", "-c", "import gi"}).code != 0)
        GTEST_SKIP() << "python3-gi is not installed";
    Start();
    const std::string script = tree->root() + "/headerbar.py";
    ASSERT_TRUE(harness::WriteFile(script, R"(
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="gtkdrag")
w.set_wmclass("gtkdrag", "gtkdrag")
bar = Gtk.HeaderBar(title="gtkdrag")
w.set_titlebar(bar)
w.set_default_size(300, 200)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
)"));
    harness::Env env = tree->env(xvfb->display());
    env["GTK_CSD"] = "1";
    env["NO_AT_BRIDGE"] = "1";
    pid_t gtk = harness::Spawn({"/usr/bin/python3", script}, env, "", tree->root() + "/gtk.err");
    ASSERT_GT(gtk, 0);
    Window w = 0;
    ASSERT_TRUE(x->WaitFor([&] { return (w = harness::FindClient(*x, "gtkdrag")) != 0; },
                           std::chrono::seconds(30)))
        << harness::ReadFile(tree->root() + "/gtk.err");
    ASSERT_TRUE(WaitFramed(w));
    ASSERT_TRUE(harness::WaitIdle(*x));
    // GTK draws a shadow around its own frame: the header bar lies inside
    // _GTK_FRAME_EXTENTS.
    int gx = 0, gy = 0;
    auto gtkExtents = x->GetCardinals(w, "_GTK_FRAME_EXTENTS");
    if (gtkExtents && gtkExtents->size() == 4) {
        gx = static_cast<int>((*gtkExtents)[0]);
        gy = static_cast<int>((*gtkExtents)[2]);
    }
    const Box c0 = ClientBox(w);
    const Box f0 = FrameBox(w);
    const int px = c0.x + gx + 60, py = c0.y + gy + 12;
    MoveTo(px, py);
    ASSERT_TRUE(harness::WaitIdle(*x));  // dar-od has seen the pointer there
    Button(1, true);
    bool translucent = false;
    for (int i = 1; i <= 20; ++i) {
        MoveTo(px + 5 * i, py + 3 * i);
        usleep(20000);  // a drag at a hand's pace: the look is sampled while it runs
        auto o = FrameOpacity(w);
        translucent |= o && *o == kHalf;
    }
    ASSERT_TRUE(x->WaitFor([&] {
        auto o = FrameOpacity(w);
        return translucent || (o && *o == kHalf);
    })) << "no move loop\n"
        << wm->Log();
    Button(1, false);
    ASSERT_TRUE(WaitTranslucent(w, false));
    const Box f1 = FrameBox(w);
    EXPECT_GT(f1.x, f0.x + 50);
    EXPECT_GT(f1.y, f0.y + 30);
    ExpectNoGrabLeft();
    MoveTo(2, 2);
    EXPECT_TRUE(x->WaitFor([&] {
        return harness::CurrentCursor(x->dpy()) == harness::FontCursorImage(x->dpy(), XC_left_ptr);
    }));
    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, std::chrono::seconds(5));
}

}  // namespace

// The stacking order of the frames as XQueryTree shows it: transients lie
// directly above their owners, on-top windows stay above a raised window,
// on-bottom windows below the rest; lowering the lowest or an on-top window
// changes nothing.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"

using harness::StackPosition;

namespace {

class StackingTest : public harness::EwmhTest {
protected:
    // Raise or lower as a client asks for it (a ConfigureRequest).
    void Restack(Window w, int mode) {
        XWindowChanges ch{};
        ch.stack_mode = mode;
        XConfigureWindow(x->dpy(), w, CWStackMode, &ch);
        XFlush(x->dpy());
        Idle();
    }
    int Pos(Window w) { return StackPosition(*x, w); }
};

TEST_F(StackingTest, TransientsOnTopAndOnBottomWindowsKeepTheirLayers) {
    Start();
    Window bottom = Open("bottom", {}, {"_NET_WM_STATE_BELOW"});
    Window above = Open("above", {}, {"_NET_WM_STATE_ABOVE"});
    Window owner = Open("owner");
    Window child = Open("child", {}, {}, owner);
    Window grandchild = Open("grandchild", {}, {}, child);
    Window other = Open("other");
    Idle();
    ASSERT_GE(Pos(bottom), 0);

    // A new normal window stays below the on-top window.
    EXPECT_LT(Pos(other), Pos(above));
    // The owner raised: its transients come with it, directly above it.
    Restack(owner, Above);
    EXPECT_EQ(Pos(child), Pos(owner) + 1);
    EXPECT_EQ(Pos(grandchild), Pos(child) + 1);
    EXPECT_GT(Pos(owner), Pos(other));
    EXPECT_LT(Pos(grandchild), Pos(above));
    // Raising the on-bottom window leaves it below every other frame.
    Restack(bottom, Above);
    for (Window w : {above, owner, child, grandchild, other}) EXPECT_LT(Pos(bottom), Pos(w));
    // Raising the other window again puts it above the owner's family but
    // still below the on-top window.
    Restack(other, Above);
    EXPECT_GT(Pos(other), Pos(grandchild));
    EXPECT_LT(Pos(other), Pos(above));
}

TEST_F(StackingTest, LoweringTheLowestOrAnOnTopWindowChangesNothing) {
    Start();
    Window first = Open("first");
    Window second = Open("second");
    Window above = Open("above", {}, {"_NET_WM_STATE_ABOVE"});
    Idle();
    const std::vector<Window> before = harness::RootStack(*x);
    Restack(first, Below);  // already the lowest frame
    EXPECT_EQ(harness::RootStack(*x), before);
    Restack(above, Below);
    EXPECT_EQ(harness::RootStack(*x), before);
    // Lowering the higher normal window puts it just below the lowest frame.
    Restack(second, Below);
    EXPECT_EQ(Pos(second) + 1, Pos(first));
    EXPECT_GT(Pos(above), Pos(first));
}

// New windows and raised ones, raised again with nothing changed between,
// come above the other frames and stay below the taskbar.
TEST_F(StackingTest, NewAndRaisedWindowsStayBelowTheTaskbar) {
    Start({"UseTaskbar = true", "OnTopTaskbar = true"});
    Window first = Open("first");
    Window second = Open("second");
    Idle();
    // The taskbar's frame: the widest viewable override-redirect child of
    // the root that lies on the bottom edge.
    auto barPos = [&] {
        const std::vector<Window> stack = harness::RootStack(*x);
        int screenH = DisplayHeight(x->dpy(), DefaultScreen(x->dpy()));
        for (size_t i = 0; i < stack.size(); ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), stack[i], &a) && a.map_state == IsViewable &&
                a.override_redirect && a.y + a.height == screenH &&
                a.width == DisplayWidth(x->dpy(), DefaultScreen(x->dpy())))
                return static_cast<int>(i);
        }
        return -1;
    };
    ASSERT_GE(barPos(), 0);
    EXPECT_GT(Pos(second), Pos(first));
    EXPECT_GT(barPos(), Pos(second));
    Restack(first, Above);
    Restack(first, Above);
    EXPECT_GT(Pos(first), Pos(second));
    EXPECT_GT(barPos(), Pos(first));
    Window third = Open("third");
    Idle();
    EXPECT_GT(Pos(third), Pos(first));
    EXPECT_GT(barPos(), Pos(third));
    Restack(second, Above);
    EXPECT_GT(Pos(second), Pos(third));
    EXPECT_GT(barPos(), Pos(second));
}

TEST_F(StackingTest, WmctrlAboveAndBelowMoveTheWindowBetweenLayers) {
    Start();
    Window a = Open("win-a");
    Window b = Open("win-b");
    Idle();
    ASSERT_GT(Pos(b), Pos(a));
    char id[32];
    snprintf(id, sizeof id, "0x%lx", a);
    Wmctrl({"-i", "-r", id, "-b", "add,above"});
    ASSERT_TRUE(x->WaitFor(
        [&] { return harness::HasAtom(*x, a, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));
    EXPECT_GT(Pos(a), Pos(b));
    Restack(b, Above);
    EXPECT_GT(Pos(a), Pos(b));
    Wmctrl({"-i", "-r", id, "-b", "remove,above"});
    ASSERT_TRUE(x->WaitFor(
        [&] { return !harness::HasAtom(*x, a, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));
    Restack(b, Above);
    EXPECT_GT(Pos(b), Pos(a));
    Wmctrl({"-i", "-r", id, "-b", "toggle,below"});
    ASSERT_TRUE(x->WaitFor(
        [&] { return harness::HasAtom(*x, a, "_NET_WM_STATE", "_NET_WM_STATE_BELOW"); }));
    Restack(a, Above);
    EXPECT_LT(Pos(a), Pos(b));
}

TEST_F(StackingTest, AutoRaiseComesAfterTheDelayAndNotForAWindowThatWent) {
    Start({"ClickToFocus = false", "AutoRaise = true", "AutoRaiseDelay = 150"});
    Window a = Open("auto-a", {}, {}, 0, 10, 40, 250, 200);
    Window b = Open("auto-b", {}, {}, 0, 500, 40, 250, 200);
    Idle();
    ASSERT_GT(Pos(b), Pos(a));
    auto pointAt = [&](Window w) {
        int cx, cy;
        unsigned cw, ch;
        ASSERT_TRUE(x->RootGeometry(w, &cx, &cy, &cw, &ch));
        harness::Run(
            {"xdotool", "mousemove", std::to_string(cx + cw / 2), std::to_string(cy + ch / 2)},
            tree->env(xvfb->display()));
    };
    // Entering A focuses it and raises it once the delay has passed.
    pointAt(a);
    EXPECT_TRUE(x->WaitFor([&] { return Pos(a) > Pos(b); })) << wm->Log();
    // Entering B schedules its raise; B goes away before the delay ends and
    // its pending raise goes with it (the tear-down checks that dar-od
    // survived without a sanitizer report).
    pointAt(b);
    XDestroyWindow(x->dpy(), b);
    XFlush(x->dpy());
    EXPECT_TRUE(x->WaitFor([&] { return !harness::InClientList(*x, b); }));
    Window c = Open("auto-c", {}, {}, 0, 500, 300, 100, 100);
    Idle();
    EXPECT_GE(Pos(c), 0);
}

}  // namespace

namespace {

// Requests that name a frame rather than a client window (what
// XCirculateSubwindows on the root and tools that move top-level windows
// send) reach the window's record: the layers hold and the record follows.
class FrameRequestTest : public StackingTest {};

TEST_F(FrameRequestTest, RestackingRequestsOnFramesKeepTheLayers) {
    Start();
    Window above = Open("above", {}, {"_NET_WM_STATE_ABOVE"}, 0, 100, 100, 300, 300);
    Window plain = Open("plain", {}, {}, 0, 150, 150, 300, 300);
    // The plain window is put where the on-top one is, below it.
    harness::SendToRoot(*x, plain, "_NET_MOVERESIZE_WINDOW", 0x300 | NorthWestGravity, 40, 40);
    harness::SendToRoot(*x, above, "_NET_MOVERESIZE_WINDOW", 0x300 | NorthWestGravity, 20, 20);
    Idle();
    ASSERT_LT(Pos(plain), Pos(above));
    // The on-top frame is the highest child of the root that covers
    // another, the plain one the lowest covered one.
    for (int direction : {LowerHighest, RaiseLowest}) {
        XCirculateSubwindows(x->dpy(), x->root(), direction);
        XFlush(x->dpy());
        Idle();
        EXPECT_LT(Pos(plain), Pos(above))
            << "a circulate request put a plain frame over the on-top one (" << direction << ")";
    }
    Restack(harness::TopLevelOf(*x, plain), Above);
    EXPECT_LT(Pos(plain), Pos(above)) << "a raise of the frame lifted it over the on-top one";
}

TEST_F(FrameRequestTest, AMoveOfTheFrameMovesTheWindowsRecord) {
    Start();
    Window w = Open("moved", {}, {}, 0, 50, 50, 200, 150);
    Idle();
    Window frame = harness::TopLevelOf(*x, w);
    ASSERT_NE(frame, 0u);
    XMoveWindow(x->dpy(), frame, 300, 200);
    XFlush(x->dpy());
    Idle();
    // A later change of the size alone leaves the window where the frame
    // request put it: the record took the new place.
    harness::SendToRoot(*x, w, "_NET_MOVERESIZE_WINDOW", 0x400 | NorthWestGravity, 0, 0, 260);
    Idle();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), frame, &a));
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.y, 200);
    int cx = 0, cy = 0;
    unsigned cw = 0, ch = 0;
    ASSERT_TRUE(x->RootGeometry(w, &cx, &cy, &cw, &ch));
    EXPECT_EQ(cw, 260u);
    EXPECT_GE(cx, 300);
}

// A client may restack itself against any sibling it has inside the frame,
// such as a window it made there itself: dar-od passes the request on to the
// frame, where that sibling is not one, and lives through the refusal
// without an X error in its log (the tear-down checks it). Each mode that
// names a sibling, and a sibling that is gone by the time dar-od acts.
TEST_F(StackingTest, AClientRestackedAgainstItsOwnChildLeavesNoXError) {
    Start();
    Window w = Open("restacked", {}, {}, 0, 100, 100, 300, 200);
    Window other = Open("other", {}, {}, 0, 200, 150, 300, 200);
    Idle();
    const Window parent = x->Parent(w);
    ASSERT_NE(parent, 0u);
    ASSERT_NE(parent, x->root());
    for (int mode : {TopIf, BottomIf, Opposite, Above, Below}) {
        for (bool destroyFirst : {false, true}) {
            Window own = XCreateSimpleWindow(x->dpy(), parent, 0, 0, 10, 10, 0, 0, 0);
            XWindowChanges ch{};
            ch.sibling = own;
            ch.stack_mode = mode;
            XConfigureWindow(x->dpy(), w, CWSibling | CWStackMode, &ch);
            if (destroyFirst) XDestroyWindow(x->dpy(), own);
            XFlush(x->dpy());
            Idle();
            if (!destroyFirst) XDestroyWindow(x->dpy(), own);
            EXPECT_TRUE(wm->Alive()) << "mode " << mode;
            EXPECT_EQ(wm->Problems(), "") << "mode " << mode << (destroyFirst ? " (gone)" : "");
        }
    }
    // dar-od still manages and restacks.
    Restack(w, Above);
    EXPECT_GT(Pos(w), Pos(other));
}

}  // namespace

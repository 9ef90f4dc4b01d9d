// EWMH window state: the flags and states that window types give, the
// allowed actions in their order, and _NET_WM_STATE changes asked for with
// wmctrl -b (sticky and fullscreen; above and below are in stacking_test).
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/managed.h"

using harness::AtomNames;
using harness::HasAtom;

namespace {

// Opens client windows under a running window manager and compares the EWMH properties and
// geometry it gives them with what is expected. Start comes first in each test, since the windows
// and the connection x are used after it. Requests go out through wmctrl or as messages to the
// root, and their effect arrives later, so a change is awaited by polling. Where nothing should
// change there is no event to wait for, so the tests call Idle first and then look.
class EwmhStateTest : public harness::EwmhTest {
protected:
    // A missing property gives an empty vector, so a caller can test the size for 4 to learn
    // whether the extents have been written yet.
    std::vector<long> FrameExtents(Window w) {
        auto v = x->GetCardinals(w, "_NET_FRAME_EXTENTS");
        return v ? *v : std::vector<long>{};
    }
    // wmctrl -i takes a window number instead of a title. The buffer has room to spare: a 64-bit
    // value needs 2 + 16 characters and the final zero, 19 bytes of the 32.
    std::string Id(Window w) {
        char id[32];
        snprintf(id, sizeof id, "0x%lx", w);
        return id;
    }
    // With present false this waits for the atom to go away. The result is false when the wanted
    // condition did not come about in time.
    bool WaitState(Window w, const char* state, bool present) {
        return x->WaitFor([&] { return HasAtom(*x, w, "_NET_WM_STATE", state) == present; });
    }
};

TEST_F(EwmhStateTest, WindowTypesGiveTheirFlagsAndStates) {
    Start();
    struct Case {
        const char* type;
        std::vector<const char*> states;  // must be set
        std::vector<const char*> absent;  // must not be set
        // Compared with whether the top frame extent is above zero.
        bool decorated;
    } cases[] = {
        {"_NET_WM_WINDOW_TYPE_DESKTOP",
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
          "_NET_WM_STATE_BELOW"},
         {"_NET_WM_STATE_ABOVE"},
         false},
        {"_NET_WM_WINDOW_TYPE_DOCK",
         {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"},
         {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_PAGER"},
         false},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR",
         {"_NET_WM_STATE_SKIP_TASKBAR"},
         {"_NET_WM_STATE_ABOVE"},
         true},
        {"_NET_WM_WINDOW_TYPE_MENU",
         {"_NET_WM_STATE_SKIP_TASKBAR"},
         {"_NET_WM_STATE_STICKY"},
         true},
        {"_NET_WM_WINDOW_TYPE_SPLASH",
         {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"},
         {"_NET_WM_STATE_STICKY"},
         false},
        {"_NET_WM_WINDOW_TYPE_NORMAL",
         {},
         {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"},
         true},
    };
    for (const Case& c : cases) {
        Window w = Open(c.type, {c.type});
        // These lists are read once, without polling, so the states must already be set when Open
        // returns.
        for (const char* s : c.states)
            EXPECT_TRUE(HasAtom(*x, w, "_NET_WM_STATE", s)) << c.type << " " << s;
        for (const char* s : c.absent)
            EXPECT_FALSE(HasAtom(*x, w, "_NET_WM_STATE", s)) << c.type << " " << s;
        harness::SendToRoot(*x, w, "_NET_REQUEST_FRAME_EXTENTS");
        // The assertion also guards the index below: with fewer than four values e[2] would read
        // past the end.
        ASSERT_TRUE(x->WaitFor([&] { return FrameExtents(w).size() == 4; })) << c.type;
        std::vector<long> e = FrameExtents(w);
        // EWMH orders the extents left, right, top, bottom, so e[2] is the top edge. A dock must
        // give 0 there, a normal window more than 0.
        EXPECT_EQ(e[2] > 0, c.decorated) << c.type;
    }
    // A dialog of another window is transient: no task button of its own.
    Window owner = Open("owner");
    Window dialog = Open("dialog", {"_NET_WM_WINDOW_TYPE_DIALOG"}, {}, owner);
    EXPECT_TRUE(HasAtom(*x, dialog, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
    // A DESKTOP window starts maximised and on every page.
    Window desktop = Open("desktop2", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    EXPECT_TRUE(x->WaitFor([&] {
        auto d = x->GetCardinals(desktop, "_NET_WM_DESKTOP");
        // Xlib hands 32-bit property items over as longs. The cast keeps the low 32 bits, so the
        // value matches whether a 64-bit long holds 0xFFFFFFFF or -1.
        return d && !d->empty() && static_cast<uint32_t>((*d)[0]) == 0xFFFFFFFFu;
    }));
}

TEST_F(EwmhStateTest, AllowedActionsInTheirOrder) {
    Start();
    Window w = Open("plain");
    std::vector<std::string> expected{
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_MAXIMIZE_HORZ",
        "_NET_WM_ACTION_MOVE",     "_NET_WM_ACTION_RESIZE",        "_NET_WM_ACTION_CLOSE",
        "_NET_WM_ACTION_STICK"};
    // The whole vectors are compared, so a swapped pair or one additional action fails just as a
    // missing one does.
    EXPECT_TRUE(x->WaitFor([&] { return AtomNames(*x, w, "_NET_WM_ALLOWED_ACTIONS") == expected; }))
        << wm->Log();
    // A dock has no control button and announces nothing.
    Window dock = Open("dock", {"_NET_WM_WINDOW_TYPE_DOCK"});
    // An empty list is also what a window not yet handled shows, so the check has to come after
    // things settle.
    Idle();
    EXPECT_TRUE(AtomNames(*x, dock, "_NET_WM_ALLOWED_ACTIONS").empty());
}

TEST_F(EwmhStateTest, WmctrlChangesStickyAndFullscreen) {
    Start();
    Window w = Open("changing", {}, {}, 0, 100, 100, 300, 200);
    Idle();
    auto page = [&] {
        auto d = x->GetCardinals(w, "_NET_WM_DESKTOP");
        // 12345 is neither page 0 nor the every-page value, so a missing property cannot pass for
        // either answer.
        return d && !d->empty() ? static_cast<uint32_t>((*d)[0]) : 12345u;
    };
    // Sticky shows as every page.
    Wmctrl({"-i", "-r", Id(w), "-b", "add,sticky"});
    EXPECT_TRUE(x->WaitFor([&] { return page() == 0xFFFFFFFFu; })) << wm->Log();
    Wmctrl({"-i", "-r", Id(w), "-b", "toggle,sticky"});
    EXPECT_TRUE(x->WaitFor([&] { return page() == 0; }));
    Wmctrl({"-i", "-r", Id(w), "-b", "remove,sticky"});
    // The window is already off sticky, so the remove must leave page 0 as it is; a poll would
    // succeed before the request was even handled.
    Idle();
    EXPECT_EQ(page(), 0u);

    int x0, y0;
    unsigned w0, h0;
    // Taken before the first fullscreen request, as the place that both later restores must give
    // back exactly.
    ASSERT_TRUE(x->RootGeometry(w, &x0, &y0, &w0, &h0));
    int sx, sy;
    unsigned sw, sh;
    ASSERT_TRUE(x->RootGeometry(x->root(), &sx, &sy, &sw, &sh));
    auto geometryIs = [&](int gx, int gy, unsigned gw, unsigned gh) {
        int cx, cy;
        unsigned cw, ch;
        // A failed geometry query counts as no match, so the unset values are never compared.
        return x->RootGeometry(w, &cx, &cy, &cw, &ch) && cx == gx && cy == gy && cw == gw &&
               ch == gh;
    };
    Wmctrl({"-i", "-r", Id(w), "-b", "add,fullscreen"});
    ASSERT_TRUE(WaitState(w, "_NET_WM_STATE_FULLSCREEN", true)) << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return geometryIs(0, 0, sw, sh); }));
    EXPECT_TRUE(HasAtom(*x, w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    // Adding again changes nothing; removing gives the old place back.
    Wmctrl({"-i", "-r", Id(w), "-b", "add,fullscreen"});
    Idle();
    // A single look after Idle, because the window already fills the screen and a poll would pass
    // at once.
    EXPECT_TRUE(geometryIs(0, 0, sw, sh));
    Wmctrl({"-i", "-r", Id(w), "-b", "remove,fullscreen"});
    ASSERT_TRUE(WaitState(w, "_NET_WM_STATE_FULLSCREEN", false));
    // This also covers the repeated add: had it saved the geometry again, the window would come
    // back at 0, 0 with the root's size.
    EXPECT_TRUE(x->WaitFor([&] { return geometryIs(x0, y0, w0, h0); }));
    EXPECT_FALSE(HasAtom(*x, w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    Wmctrl({"-i", "-r", Id(w), "-b", "toggle,fullscreen"});
    ASSERT_TRUE(WaitState(w, "_NET_WM_STATE_FULLSCREEN", true));
    Wmctrl({"-i", "-r", Id(w), "-b", "toggle,fullscreen"});
    ASSERT_TRUE(WaitState(w, "_NET_WM_STATE_FULLSCREEN", false));
    EXPECT_TRUE(x->WaitFor([&] { return geometryIs(x0, y0, w0, h0); }));
}

// Sticky, skip-taskbar and skip-pager requests show in _NET_WM_STATE, which
// pagers and panels read.
TEST_F(EwmhStateTest, StickyAndSkipRequestsRewriteTheStateList) {
    Start();
    Window w = Open("listed", {}, {}, 0, 100, 100, 300, 200);
    Idle();
    const struct {
        const char* wmctrl;
        const char* atom;
    } kStates[] = {{"sticky", "_NET_WM_STATE_STICKY"},
                   {"skip_taskbar", "_NET_WM_STATE_SKIP_TASKBAR"},
                   {"skip_pager", "_NET_WM_STATE_SKIP_PAGER"}};
    // Each request turns the state over from the one before, so no wait can pass on an old value.
    // The last one leaves the state off for the next row.
    for (const auto& s : kStates) {
        Wmctrl({"-i", "-r", Id(w), "-b", std::string("add,") + s.wmctrl});
        EXPECT_TRUE(WaitState(w, s.atom, true)) << s.wmctrl << "\n" << wm->Log();
        Wmctrl({"-i", "-r", Id(w), "-b", std::string("toggle,") + s.wmctrl});
        EXPECT_TRUE(WaitState(w, s.atom, false)) << s.wmctrl;
        Wmctrl({"-i", "-r", Id(w), "-b", std::string("toggle,") + s.wmctrl});
        EXPECT_TRUE(WaitState(w, s.atom, true)) << s.wmctrl;
        Wmctrl({"-i", "-r", Id(w), "-b", std::string("remove,") + s.wmctrl});
        EXPECT_TRUE(WaitState(w, s.atom, false)) << s.wmctrl;
    }
}

// A state change that names the root window is refused: the root never
// joins the on-top or on-bottom windows, and restacking goes on as before.
TEST_F(EwmhStateTest, StateChangesForTheRootAreRefused) {
    Start();
    Window a = Open("lower", {}, {}, 0, 10, 10, 200, 150);
    Window b = Open("upper", {}, {}, 0, 60, 60, 200, 150);
    Idle();
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY"})
        harness::SendToRoot(*x, x->root(), "_NET_WM_STATE", 1, static_cast<long>(x->atom(state)));
    // The list read next is expected to be empty, so the three add requests must have been handled
    // first.
    Idle();
    EXPECT_TRUE(AtomNames(*x, x->root(), "_NET_WM_STATE").empty());
    XWindowChanges raise{};
    raise.stack_mode = Above;
    // No sibling is named in the mask, so Above means the top of the stack, over b.
    XConfigureWindow(x->dpy(), a, CWStackMode, &raise);
    // XConfigureWindow has no reply and may stay in Xlib's buffer; the flush sends it before the
    // wait starts.
    XFlush(x->dpy());
    EXPECT_TRUE(x->WaitFor([&] {
        return harness::StackPosition(*x, a) > harness::StackPosition(*x, b);
    })) << wm->Log();
    EXPECT_TRUE(wm->Alive());
}

// The state list after each request a pager sends for each state dar-od
// supports: add, toggle off, toggle on, remove, and a second add or remove
// that changes nothing. The window is not focused (a focused window demands
// no attention).
TEST_F(EwmhStateTest, EachStateRequestRewritesTheStateList) {
    Start();
    Window w = Open("listed", {}, {}, 0, 100, 100, 300, 200);
    Window focused = Open("focused", {}, {}, 0, 500, 100, 300, 200);
    Idle();
    // The later comparisons are exact, so a state present from the start would spoil them all.
    ASSERT_TRUE(AtomNames(*x, w, "_NET_WM_STATE").empty());
    const struct {
        const char* atom;
        std::vector<std::string> with;  // states that come along with it
    } kStates[] = {
        {"_NET_WM_STATE_STICKY", {}},
        // One axis maximises both.
        {"_NET_WM_STATE_MAXIMIZED_VERT", {"_NET_WM_STATE_MAXIMIZED_HORZ"}},
        {"_NET_WM_STATE_MAXIMIZED_HORZ", {"_NET_WM_STATE_MAXIMIZED_VERT"}},
        {"_NET_WM_STATE_SKIP_TASKBAR", {}},
        {"_NET_WM_STATE_SKIP_PAGER", {}},
        {"_NET_WM_STATE_HIDDEN", {}},
        {"_NET_WM_STATE_FULLSCREEN", {"_NET_WM_STATE_ABOVE"}},
        {"_NET_WM_STATE_ABOVE", {}},
        {"_NET_WM_STATE_BELOW", {}},
        {"_NET_WM_STATE_DEMANDS_ATTENTION", {}},
    };
    // The action codes that EWMH defines for the first data item of a _NET_WM_STATE message.
    constexpr long kRemove = 0, kAdd = 1, kToggle = 2;
    for (const auto& s : kStates) {
        std::vector<std::string> on{s.atom};
        on.insert(on.end(), s.with.begin(), s.with.end());
        // Both sides are sorted because the order of the atoms does not matter here. For
        // fullscreen the expected list is ABOVE, then FULLSCREEN.
        std::sort(on.begin(), on.end());
        // Empty, so switching a state off must also take away the states that came along with it.
        const std::vector<std::string> off;
        // A window given back from hidden takes the focus.
        harness::SendToRoot(*x, focused, "_NET_ACTIVE_WINDOW", 2);
        // The focus must have moved before the requests start, or w could still hold it when
        // attention is demanded.
        ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == focused; })) << s.atom;
        // The steps run on one window and build on each other. They end with the list empty, which
        // is where the next state has to begin.
        for (const auto& [action, want] :
             {std::pair{kAdd, on}, std::pair{kAdd, on}, std::pair{kToggle, off},
              std::pair{kToggle, on}, std::pair{kRemove, off}, std::pair{kRemove, off}}) {
            harness::SendToRoot(*x, w, "_NET_WM_STATE", action, static_cast<long>(x->atom(s.atom)),
                                0, 1);
            // On the second add and the second remove the list already equals want, so without
            // this pause the poll could pass before the request took effect.
            Idle();
            std::vector<std::string> names;
            EXPECT_TRUE(x->WaitFor([&] {
                // Kept outside the lambda so that a failure prints the last list read.
                names = AtomNames(*x, w, "_NET_WM_STATE");
                std::sort(names.begin(), names.end());
                return names == want;
            })) << s.atom
                << " action " << action << ": " << ::testing::PrintToString(names);
        }
    }
}

}  // namespace

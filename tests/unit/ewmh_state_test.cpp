// EWMH tables: the flags of each window type, the state atoms in bit order,
// the order of the allowed actions, the move-resize directions and the
// windows a tray may not dock.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/ewmh_state.h"

#include <X11/Xlib.h>

#include <set>
#include <vector>

#include "functions/function_numbers.h"
#include "wm/allowed_actions.h"
#include "wm/atoms.h"
#include "wm/client_messages.h"
#include "wm/lumo_flags.h"
#include "wm/window_type.h"

namespace {

// Atoms are interned from the server at start-up; the tables only compare
// them, so distinct made-up values serve.
class EwmhTables : public ::testing::Test {
protected:
    // Runs before each test of this fixture and overwrites the global atom variables, so whatever
    // the tables compare against is fixed here and not by a display. Nothing restores them
    // afterwards.
    void SetUp() override {
        Atom next = 1000;
        // Numbers follow the list order, from 1000 to 1025: the desktop type becomes 1012 and the
        // normal type 1018, which is how to read the bare number a failing window type check
        // prints. An atom the tables use but this list lacks would keep its earlier value and
        // could match by accident.
        for (Atom* a : {&XA_NET_WM_STATE_MODAL,          &XA_NET_WM_STATE_STICKY,
                        &XA_NET_WM_STATE_MAXIMIZED_VERT, &XA_NET_WM_STATE_MAXIMIZED_HORZ,
                        &XA_NET_WM_STATE_SHADED,         &XA_NET_WM_STATE_SKIP_TASKBAR,
                        &XA_NET_WM_STATE_SKIP_PAGER,     &XA_NET_WM_STATE_HIDDEN,
                        &XA_NET_WM_STATE_FULLSCREEN,     &XA_NET_WM_STATE_ABOVE,
                        &XA_NET_WM_STATE_BELOW,          &XA_NET_WM_STATE_DEMANDS_ATTENTION,
                        &XA_NET_WM_WINDOW_TYPE_DESKTOP,  &XA_NET_WM_WINDOW_TYPE_DOCK,
                        &XA_NET_WM_WINDOW_TYPE_TOOLBAR,  &XA_NET_WM_WINDOW_TYPE_MENU,
                        &XA_NET_WM_WINDOW_TYPE_SPLASH,   &XA_NET_WM_WINDOW_TYPE_DIALOG,
                        &XA_NET_WM_WINDOW_TYPE_NORMAL,   &XA_NET_WM_ACTION_MINIMIZE,
                        &XA_NET_WM_ACTION_MAXIMIZE_VERT, &XA_NET_WM_ACTION_MAXIMIZE_HORZ,
                        &XA_NET_WM_ACTION_MOVE,          &XA_NET_WM_ACTION_RESIZE,
                        &XA_NET_WM_ACTION_CLOSE,         &XA_NET_WM_ACTION_STICK})
            *a = next++;
    }
};

TEST_F(EwmhTables, WindowTypesSetAndClearTheirFlags) {
    struct Case {
        Atom* type;
        // In each row the set and clear masks share no bit, so within one type it does not matter
        // which is applied first.
        uint32_t set;
        uint32_t clear;
        bool dialog;
    } cases[] = {
        {&XA_NET_WM_WINDOW_TYPE_DESKTOP, 0x1055400, 0x80FF, false},
        {&XA_NET_WM_WINDOW_TYPE_DOCK, 0xC400, 0x100FF, false},
        {&XA_NET_WM_WINDOW_TYPE_TOOLBAR, 0x40A0, 0x18, false},
        {&XA_NET_WM_WINDOW_TYPE_MENU, 0x40A0, 0x18, false},
        {&XA_NET_WM_WINDOW_TYPE_SPLASH, 0x100D000, 0x100FF, false},
        {&XA_NET_WM_WINDOW_TYPE_DIALOG, 0, 0, true},
        {&XA_NET_WM_WINDOW_TYPE_NORMAL, 0, 0, false},
    };
    for (const Case& c : cases) {
        WindowTypeEffect e = WindowTypeFlags(*c.type);
        EXPECT_EQ(e.set, c.set) << *c.type;
        EXPECT_EQ(e.clear, c.clear) << *c.type;
        EXPECT_EQ(e.dialog, c.dialog) << *c.type;
    }
    // A dock that is also on the bottom: the dock clears the bottom flag and
    // the decorations; types apply in their order.
    uint64_t flags = WF_ALL_DECORATIONS | WF_ONBOTTOM;
    long types[] = {static_cast<long>(XA_NET_WM_WINDOW_TYPE_DOCK)};
    EXPECT_FALSE(ApplyWindowTypes(&flags, types, 1));
    // Exact equality also proves that nothing of the starting decorations or the bottom flag
    // survives; the three flags left are the three bits of 0xC400 in the dock row.
    EXPECT_EQ(flags, static_cast<uint64_t>(WF_ONTOP | WF_NO_TBUTTON | WF_STICKY));
    flags = WF_ALL_DECORATIONS;
    // The order decides the result. The dock sets 0xC400, then the desktop clears 0x80FF, which
    // removes 0x8000, and sets 0x1055400, which brings in the 0x10000 the dock clears. With the
    // two swapped, the window would end up on top instead.
    long both[] = {static_cast<long>(XA_NET_WM_WINDOW_TYPE_DOCK),
                   static_cast<long>(XA_NET_WM_WINDOW_TYPE_DESKTOP),
                   static_cast<long>(XA_NET_WM_WINDOW_TYPE_DIALOG)};
    // The return value tells whether a dialog type was among the atoms, not whether flags changed:
    // the dialog row has two empty masks.
    EXPECT_TRUE(ApplyWindowTypes(&flags, both, 3));
    EXPECT_FALSE(flags & WF_ONTOP);
    EXPECT_TRUE(flags & WF_ONBOTTOM);
}

TEST_F(EwmhTables, StateAtomsRoundTripInBitOrder) {
    // The call gets no length, so the array must have room for every state at once. Elements are
    // long because Xlib passes 32-bit property data that way.
    long atoms[kNetWmStateCount];
    int n = NetWmStateAtomsOf(NET_WM_STATE_BELOW | NET_WM_STATE_STICKY | NET_WM_STATE_FULLSCREEN,
                              atoms);
    // Stops here on a wrong count, since the elements past it were never written.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(static_cast<Atom>(atoms[0]), XA_NET_WM_STATE_STICKY);
    EXPECT_EQ(static_cast<Atom>(atoms[1]), XA_NET_WM_STATE_FULLSCREEN);
    EXPECT_EQ(static_cast<Atom>(atoms[2]), XA_NET_WM_STATE_BELOW);
    // 4242 lies outside the numbers given in SetUp. It must add no bit and must not end the scan,
    // as the atom after it still counts.
    long list[] = {static_cast<long>(XA_NET_WM_STATE_ABOVE), 4242,
                   static_cast<long>(XA_NET_WM_STATE_DEMANDS_ATTENTION)};
    EXPECT_EQ(NetWmStateMaskOf(list, 3), NET_WM_STATE_ABOVE | NET_WM_STATE_DEMANDS_ATTENTION);
    EXPECT_EQ(NetWmStateBit(None), 0u);
    EXPECT_EQ(NetWmStateAtomsOf(0, atoms), 0);
}

TEST_F(EwmhTables, AllowedActionsKeepTheirOrder) {
    long atoms[8];
    int n = AllowedActionAtoms([](int) { return true; }, atoms);
    std::vector<Atom> got(atoms, atoms + n);
    // Comparing whole vectors checks the count as well as the order.
    EXPECT_EQ(got, (std::vector<Atom>{XA_NET_WM_ACTION_MINIMIZE, XA_NET_WM_ACTION_MAXIMIZE_VERT,
                                      XA_NET_WM_ACTION_MAXIMIZE_HORZ, XA_NET_WM_ACTION_MOVE,
                                      XA_NET_WM_ACTION_RESIZE, XA_NET_WM_ACTION_CLOSE,
                                      XA_NET_WM_ACTION_STICK}));
    // Close is allowed by either close or kill.
    n = AllowedActionAtoms([](int f) { return f == ZORWM_KILL; }, atoms);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(static_cast<Atom>(atoms[0]), XA_NET_WM_ACTION_CLOSE);
}

TEST(MoveResizeDirections, TableAndRange) {
    int side = -1, cursor = -1;
    EXPECT_TRUE(MoveResizeDirection(0, &side, &cursor));
    EXPECT_EQ(side, 5);
    EXPECT_EQ(cursor, 3);
    EXPECT_TRUE(MoveResizeDirection(8, &side, &cursor));
    EXPECT_EQ(side, 10);
    EXPECT_EQ(cursor, 8);
    EXPECT_TRUE(MoveResizeDirection(11, &side, &cursor));
    EXPECT_EQ(cursor, 0);
    // The values just outside the accepted ends 0 and 11, and two far away.
    for (long bad : {-1L, -100L, 12L, 0x7FFFFFFFL}) {
        side = cursor = -1;
        EXPECT_FALSE(MoveResizeDirection(bad, &side, &cursor)) << bad;
        // A refused direction must leave the caller's value as it was.
        EXPECT_EQ(side, -1);
    }
}

}  // namespace

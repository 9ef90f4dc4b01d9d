// Releasing a window record leaves nothing behind that points at it (no
// timer callback bound to it, no entry in the focus lists or the on-top
// list, no focus pointer, no owner link of its transients); the merge of an
// attribute record into the flags and the window-property text.
#include <gtest/gtest.h>

#include "core/callback.h"
#include "core/timer.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_attributes.h"

namespace {

TEST(LumoRelease, NothingPointsAtAFreedRecord) {
    Timer main, switcher;
    gTimer = &main;
    gSwitcherTimer = &switcher;
    auto* l = new Lumo;
    auto* other = new Lumo;
    auto* transient = new Lumo;
    // A deferred raise and a delayed stop, and one callback for another record.
    main.SetTimeout(5000, new Callback<Lumo>(l, &Lumo::LowerWindow));
    main.SetTimeout(6000, new Callback<Lumo>(other, &Lumo::LowerWindow));
    switcher.SetTimeout(7000, new Callback<Lumo>(l, &Lumo::ToggleStopped));
    gFocusMgr.mapped.InsertHead(l);
    gFocusMgr.unmapped.InsertTail(l);
    gDesktop.onTopWindows.InsertTail(l);
    gFocusLumo = l;
    l->transients.InsertTail(transient);
    transient->transientOwner = l;

    delete l;
    EXPECT_EQ(main.Count(), 1);
    EXPECT_EQ(switcher.Count(), 0);
    EXPECT_FALSE(gFocusMgr.mapped.Contains(l));
    EXPECT_FALSE(gFocusMgr.unmapped.Contains(l));
    EXPECT_FALSE(gDesktop.onTopWindows.Contains(l));
    EXPECT_EQ(gFocusLumo, nullptr);
    EXPECT_EQ(transient->transientOwner, nullptr);

    delete other;
    delete transient;
    EXPECT_EQ(main.Count(), 0);
    gTimer = nullptr;
    gSwitcherTimer = nullptr;
}

// The two merge rules of an attribute record into the flag word.
TEST(AttributeMerge, OwnKeyReplacesBehaviourButKeepsTheClientsBits) {
    const uint64_t own = WF_TITLE | WF_BORDER | WF_ONTOP | WF_DELETE_WINDOW | WF_TAKE_FOCUS |
                         WF_TRANSIENT | WF_SHAPED | WF_MODAL | WF_FULLSCREEN | WF_DESKTOP_TYPE;
    const uint64_t record = WF_ALL_DECORATIONS & ~WF_TITLE;  // NO_TITLE, no behaviour bits
    const uint64_t merged = MergeAttributeMask(own, record, true);
    EXPECT_EQ(merged & 0xFF, WF_BORDER) << "decorations can only be taken away";
    EXPECT_FALSE(merged & WF_ONTOP) << "behaviour bits are the record's";
    for (uint64_t bit : {WF_DELETE_WINDOW, WF_TAKE_FOCUS, WF_TRANSIENT, WF_SHAPED, WF_MODAL,
                         WF_FULLSCREEN, WF_DESKTOP_TYPE})
        EXPECT_TRUE(merged & bit) << std::hex << bit;
    const uint64_t star = MergeAttributeMask(WF_TITLE | WF_ONTOP, record | WF_STICKY, false);
    EXPECT_EQ(star, WF_ONTOP | WF_STICKY) << "the \"*\" record only adds behaviour bits";
}

TEST(WindowPropertyText, GeometryAloneOrAfterTheKeywords) {
    Lumo l;
    l.flags = WF_ALL_DECORATIONS;
    l.frameRect = Rect{10, 20, 800, 600};
    char* text = l.GetWinPropString();
    EXPECT_STREQ(text, "GEOMETRY=\"800x600+10+20\"");
    delete[] text;
    l.flags = (WF_ALL_DECORATIONS & ~WF_TITLE) | WF_STICKY;
    l.frameRect = Rect{-5, 0, 100, 50};
    text = l.GetWinPropString();
    EXPECT_STREQ(text, "NO_TITLE, STICKY, GEOMETRY=\"100x50+-5+0\"");
    delete[] text;
}

}  // namespace

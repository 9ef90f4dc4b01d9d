// The quick-launch toolbar's rules without a server: the rebuilt SortOrder,
// the drop target of a drag, the entry names, the file URIs it offers, the
// toolbar menu's enabled and visible items, and removing items (links are
// removed themselves).
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/menu_item.h"
#include "core/globals.h"
#include "functions/function_numbers.h"
#include "harness/folder_fixture.h"
#include "harness/process.h"
#include "shell/quick_launch.h"
#include "shell/toolbar_menu.h"
#include "shell/toolbar_uri.h"
#include "wm/lumo.h"
#include "zorcore/dirs.h"

namespace {

using Names = std::vector<std::string>;

// Most toolbar rules are checked through functions on plain values, each with a table of inputs
// and expected answers. Later tests touch more state: removal works on a temporary directory, the
// sort-order test builds real ToolbarButton objects and reads the written .directory file back,
// and the menu test sets up a root Lumo and a ToolbarMenu first. The buttons are tracked in the
// global gToolbarButtons, so these tests must leave that list empty for whatever runs next.
TEST(ToolbarSortOrder, PatternsNamesAndTheInsertedName) {
    struct Case {
        // Old entries with a * are patterns and are kept. Old plain names are not carried over but
        // replaced by names, so x before y in the old order comes out as y, x when the toolbar has
        // them that way.
        Names old, names;
        const char* name;
        // anchor is an index into names and side places name before it (-1) or after it (1). With
        // a and b, anchor 0 and side 1 give a, shortcut1, b; anchor 1 and side 1 put the name at
        // the end.
        int anchor, side;
        Names want;
    } cases[] = {
        // Leading patterns, the names in toolbar order, the other patterns.
        {{"a*", "x.desktop", "b*", "y.desktop", "c*"},
         {"y.desktop", "x.desktop"},
         nullptr,
         -1,
         0,
         {"a*", "y.desktop", "x.desktop", "b*", "c*"}},
        {{},
         {"a.desktop", "b.desktop"},
         "shortcut1.desktop",
         0,
         1,
         {"a.desktop", "shortcut1.desktop", "b.desktop"}},
        {{},
         {"a.desktop", "b.desktop"},
         "shortcut2.desktop",
         0,
         -1,
         {"shortcut2.desktop", "a.desktop", "b.desktop"}},
        {{"*"},
         {"a.desktop", "b.desktop"},
         "n.desktop",
         1,
         1,
         {"*", "a.desktop", "b.desktop", "n.desktop"}},
        // Without an anchor the name has no place.
        {{}, {"a.desktop"}, "n.desktop", -1, 1, {"a.desktop"}},
        {{"x*"}, {}, nullptr, -1, 0, {"x*"}},
        {{}, {}, nullptr, -1, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildToolbarSortOrder(c.old, c.names, c.name, c.anchor, c.side), c.want);
}

// The page a button's command goes to: a number after "_GOTO_PAGING ",
// never a negative one or none.
TEST(ToolbarGotoPage, NumbersAfterTheWordOnly) {
    // -1 means no page, so a command asking for page -1 answers the same as one without a number.
    const std::pair<const char*, long> cases[] = {
        {"duz-ezavez ZORWM_GOTO_PAGING 2", 2},
        {"ZORWM_GOTO_PAGING 12 extra", 12},
        {"duz-ezavez ZORWM_GOTO_PAGING -1", -1},
        {"duz-ezavez ZORWM_GOTO_PAGING x", -1},
        {"duz-ezavez ZORWM_GOTO_PAGING", -1},
        {"xterm", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const auto& [command, page] : cases)
        EXPECT_EQ(ToolbarGotoPage(command), page) << (command ? command : "null");
    // The result points at the text after the word, or is null when nothing follows. The
    // std::string makes this a comparison of characters and not of pointers.
    EXPECT_EQ(ToolbarGotoPagingArgument("a_GOTO_PAGING 3"), std::string("3"));
    EXPECT_EQ(ToolbarGotoPagingArgument("a_GOTO_PAGING"), nullptr);
}

TEST(ToolbarEntryNames, FilesFoldersAndNone) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"/h/.zor/toolbar/xterm.desktop", "xterm.desktop"},
        {"/h/.zor/toolbar/Games/.directory", "Games"},
        {"/.directory", ""},
        {".directory", ""},
        {"plain", "plain"},
        {"", ""},
        {nullptr, ""},
    };
    // A folder is represented by its .directory file, so its entry name is that of the parent:
    // Games/.directory gives Games. Directly under the root there is no parent name, and the
    // answer is empty.
    for (const Case& c : cases) {
        MenuItem item{};
        InitMenuItem(&item);
        // The item only borrows the literal, so nothing may free or change the path through it.
        item.desktopFile = const_cast<char*>(c.path);
        EXPECT_EQ(ToolbarEntryName(&item), c.want) << (c.path ? c.path : "null");
    }
}

TEST(ToolbarDropTarget, SidesAndPlacesThatChangeNothing) {
    // Three 45-pixel buttons 47 apart on a horizontal bar.
    const std::vector<Rect> rects = {{3, 2, 45, 45}, {50, 2, 45, 45}, {97, 2, 45, 45}};
    struct Case {
        // Index of the button under the pointer, or -1 when there is none.
        int hit;
        bool onInner;
        // at is relative to the window under the pointer and inInner to the inner window. Over
        // button 1, which starts at 50,2, the point 10,20 is therefore 60,22 in the inner window,
        // and 10 lies in the left half of the 45 pixels.
        Point at, inInner;
        int dragged;
        // want is the slot and side tells before (-1), after (1) or no move (0). Dragging button 0
        // to the left half of button 1 would put it where it already is, so the slot is still 1
        // but the side is 0. An x of 48 is just past button 0, which ends at 3 + 45, and gives the
        // place after it.
        int want, side;
    } cases[] = {
        // Dropped on a button: its left half before, its right half after.
        {1, false, {10, 20}, {60, 22}, -1, 1, -1},
        {1, false, {30, 20}, {80, 22}, -1, 1, 1},
        // Beyond the last button, before the first one.
        {-1, false, {0, 0}, {400, 22}, -1, 2, 1},
        {-1, false, {0, 0}, {1, 22}, -1, 0, -1},
        // Between buttons on the inner window: the probe finds a side.
        {-1, true, {48, 22}, {48, 22}, -1, 0, 1},
        // Nowhere near.
        {-1, false, {0, 0}, {60, 22}, -1, -1, 0},
        // The dragged first button on the left half of its right neighbour.
        {1, false, {10, 20}, {60, 22}, 0, 1, 0},
        // On itself, on the right half of its left neighbour.
        {1, false, {30, 20}, {80, 22}, 1, 1, 0},
        {0, false, {30, 20}, {33, 22}, 1, 0, 0},
        // The first one past the last: a move.
        {-1, false, {0, 0}, {400, 22}, 0, 2, 1},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a side that was left unwritten would show up as a failure.
        int side = 99;
        const int got = ToolbarDropSlot(rects, c.hit, c.onInner, c.at, c.inInner, true, 22, 22,
                                        c.dragged, &side);
        EXPECT_EQ(got, c.want) << c.hit << " " << c.inInner.x << " " << c.dragged;
        EXPECT_EQ(side, c.side) << c.hit << " " << c.inInner.x << " " << c.dragged;
    }
    int side = 5;
    // An empty toolbar has no slot even with the pointer on the inner window, and the side is
    // still reset from 5 to 0.
    EXPECT_EQ(ToolbarDropSlot({}, -1, true, {0, 0}, {0, 0}, true, 22, 22, -1, &side), -1);
    EXPECT_EQ(side, 0);
}

TEST(ToolbarFileUri, PercentEncodedPaths) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"/home/u/a.desktop", "file:///home/u/a.desktop"},
        {"/home/u/my file.desktop", "file:///home/u/my%20file.desktop"},
        {"/t/100%.desktop", "file:///t/100%25.desktop"},
        {"/t/\xd0\xaf.desktop", "file:///t/%D0%AF.desktop"},
        {"/t/a\r\nb", "file:///t/a%0D%0Ab"},
        {"/t/it's \"q\";#?", "file:///t/it%27s%20%22q%22%3B%23%3F"},
        {"", ""},
        {nullptr, ""},
    };
    // Encoding goes byte by byte, so the two UTF-8 bytes of one letter become %D0%AF. The percent
    // sign must itself be encoded or a reader would take it for the start of an escape, and a raw
    // line break would end the entry in a URI list. Slashes stay as they are.
    for (const Case& c : cases) EXPECT_EQ(MakeFileUri(c.path), c.want);
}

TEST(ToolbarStartItem, TheBaseNameDecides) {
    EXPECT_TRUE(IsToolbarStartItemPath("/h/.zor/toolbar/start.desktop"));
    EXPECT_TRUE(IsToolbarStartItemPath("start.desktop"));
    // This name also ends in start.desktop, so a plain suffix comparison would wrongly accept it.
    EXPECT_FALSE(IsToolbarStartItemPath("/h/.zor/toolbar/restart.desktop"));
    EXPECT_FALSE(IsToolbarStartItemPath("/h/start.desktop.bak"));
    EXPECT_FALSE(IsToolbarStartItemPath(""));
    EXPECT_FALSE(IsToolbarStartItemPath(nullptr));
}

TEST(ToolbarRemove, LinksGoThemselvesFoldersWithTheirContents) {
    harness::TempDir tmp;
    const std::string keep = tmp / "keep", link = tmp / "link", folder = tmp / "folder";
    ASSERT_EQ(mkdir(keep.c_str(), 0755), 0);
    std::ofstream(keep + "/precious") << "x";
    ASSERT_EQ(symlink(keep.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + "/inside") << "x";
    // Both links lead to keep, one given directly and one met while the folder is emptied.
    // Following either would delete the file precious, which is checked at the end.
    ASSERT_EQ(symlink(keep.c_str(), (folder + "/inner-link").c_str()), 0);
    EXPECT_TRUE(RemovePathTree(link.c_str()));
    EXPECT_TRUE(RemovePathTree(folder.c_str()));
    struct stat st;
    // lstat looks at the link itself; stat would fail as well if only the target were gone.
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    EXPECT_NE(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(stat((keep + "/precious").c_str(), &st), 0);
    EXPECT_FALSE(RemovePathTree((tmp / "missing").c_str()));
}

class ToolbarSortOrderFile : public harness::FolderFixture {};

TEST_F(ToolbarSortOrderFile, MissingOrBrokenDirectoryFileIsMadeAnew) {
    const std::string folder = GetZorDir(ZOR_DIR_TOOLBAR);
    MenuItem a{}, b{};
    InitMenuItem(&a);
    InitMenuItem(&b);
    // The space and the percent sign must reach the file unchanged, neither encoded as in a URI
    // nor taken as a format. Both strings have to outlive the buttons, since the items point into
    // them.
    const std::string pa = folder + "/a.desktop", pb = folder + "/b b%.desktop";
    a.desktopFile = const_cast<char*>(pa.c_str());
    b.desktopFile = const_cast<char*>(pb.c_str());
    a.function = b.function = 93;
    struct Case {
        const char* before;  // null: no file
        const char* name;
        int side;
        const char* order;
    } cases[] = {
        {nullptr, nullptr, 0, "SortOrder=a.desktop;b b%.desktop;"},
        {"\x01\xff garbage\n\n", "shortcut1.desktop", 1,
         "SortOrder=a.desktop;shortcut1.desktop;b b%.desktop;"},
        {"[Desktop Entry]\nType=Directory\nName=Mine\nSortOrder=x*;old.desktop\n", nullptr, 0,
         "SortOrder=x*;a.desktop;b b%.desktop;"},
    };
    for (const Case& c : cases) {
        // Each case starts without the file left by the one before; the folder is made again if it
        // is missing.
        unlink((folder + "/.directory").c_str());
        ZorMakeDirs(folder, 0700);
        if (c.before) Put(folder + "/.directory", c.before);
        {
            // The inner block destroys both buttons before the next case builds its own, and the
            // count checked at the end shows that they left the global list. Their order of
            // creation is the toolbar order expected in the file.
            ToolbarButton ba(0, Rect{0, 0, 45, 45}, &a, nullptr, false);
            ToolbarButton bb(0, Rect{47, 0, 45, 45}, &b, nullptr, false);
            // Only the new name and its neighbour are passed; the other names come from the
            // existing buttons. With side 1, shortcut1.desktop lands between a.desktop and the
            // second entry. In the last case old.desktop disappears because no button has it,
            // while the pattern x* stays in front.
            UpdateToolbarSortOrder(c.name, &ba, c.side);
        }
        const std::string t = harness::ReadFile(folder + "/.directory");
        EXPECT_NE(t.find(c.order), std::string::npos) << t;
        // A missing or garbage file gets the default type and name, while a readable one keeps the
        // user's own Name.
        if (!c.before || c.before[0] != '[') {
            EXPECT_NE(t.find("Type=Directory"), std::string::npos) << t;
            EXPECT_NE(t.find("Name=Toolbar"), std::string::npos) << t;
        } else {
            EXPECT_NE(t.find("Name=Mine"), std::string::npos) << t;
        }
    }
    EXPECT_EQ(gToolbarButtons.count, 0);
}

class ToolbarMenuStates : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = new Lumo;
        // The global root is set before the menu is created and given its owner.
        gRootLumo = root_;
        menu_ = new ToolbarMenu();
        menu_->SetOwner(root_);
        InitMenuItem(&start_);
        start_.function = ZORWM_POPUP_START_MENU;
        InitMenuItem(&plain_);
        plain_.function = 93;
        // These flags are global to the process, so the old values are put back in TearDown.
        savedOpen_ = gHaveOpen, savedFops_ = gHaveFops;
    }
    void TearDown() override {
        gHaveOpen = savedOpen_, gHaveFops = savedFops_;
        // The menu goes before the root it was attached to, and the global pointer is cleared
        // afterwards so that later tests do not find a deleted root.
        delete menu_;
        delete root_;
        gRootLumo = nullptr;
    }
    Lumo* root_ = nullptr;
    ToolbarMenu* menu_ = nullptr;
    MenuItem start_{}, plain_{};
    bool savedOpen_ = false, savedFops_ = false;
};

TEST_F(ToolbarMenuStates, EnabledAndVisibleItems) {
    ToolbarButton plainButton(0, Rect{0, 0, 45, 45}, &plain_, nullptr, false);
    ToolbarButton startButton(0, Rect{0, 0, 45, 45}, &start_, nullptr, false);
    // Fixed here so that the expected states do not depend on what the flags held before.
    gHaveOpen = true, gHaveFops = false;
    struct Case {
        ToolbarButton* bound;
        int function;
        // The two answers are independent: between buttons the start menu toggle is enabled yet
        // hidden, on the plain button it is neither, and on the start button it is both.
        bool enabled, visible;
    } cases[] = {
        // Between buttons only the new item among the icon functions.
        {nullptr, ZORWM_ICON_ITEM_CREATE, true, true},
        {nullptr, ZORWM_DELETE_ICON, false, true},
        {nullptr, ZORWM_ICON_SEND_TO_TRASH, false, true},
        {nullptr, ZORWM_ICON_PROPERTIES, false, true},
        {nullptr, ZORWM_ICON_OPEN_WITH, false, true},
        {nullptr, ZORWM_UPDATE_TOOLBAR, true, true},
        {nullptr, ZORWM_TOGGLE_START_MENU, true, false},
        // On a button: the icon functions, open-with with its program.
        {&plainButton, ZORWM_DELETE_ICON, true, true},
        {&plainButton, ZORWM_ICON_SEND_TO_FOLDER, true, true},
        {&plainButton, ZORWM_ICON_OPEN_WITH, true, true},
        {&plainButton, ZORWM_ICON_SEND_TO_EMAIL, false, true},
        {&plainButton, ZORWM_TOGGLE_START_MENU, false, false},
        {&startButton, ZORWM_TOGGLE_START_MENU, true, true},
    };
    for (const Case& c : cases) {
        menu_->button = c.bound;
        EXPECT_EQ(menu_->IsFunctionEnabled(c.function, 0), c.enabled) << c.function;
        EXPECT_EQ(menu_->IsFunctionVisible(c.function, 0), c.visible) << c.function;
    }
    // The menu lives until TearDown but the buttons are locals of this test, so the pointer to the
    // last one is dropped first.
    menu_->button = nullptr;
    // The list may only let go of these buttons, not delete them, because they are on the stack.
    gToolbarButtons.Clear(false, false);
}

}  // namespace

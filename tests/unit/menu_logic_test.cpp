// Menu logic without a display: the item-state table on a fake owner and
// page grid, the stop item's label, the sort-order rewrite, a menu deleted
// by the item it runs, invalid item indexes, and the start-menu item
// functions on a throwaway folder tree.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/screens.h"
#include "functions/function_numbers.h"
#include "functions/menu_function.h"
#include "shell/drop_uris.h"
#include "shell/menu.h"
#include "shell/menu_sort_order.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/selections.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "zorcore/dirs.h"

namespace {

// A chain of records over texts that live as long as the chain.
struct Items {
    // The pointers are taken in a second pass, once both vectors have their final size: a short
    // string keeps its characters inside the string object, so moving it would leave name and exec
    // dangling. An Items must not be copied, since the copy's records would still point into the
    // texts of the first.
    explicit Items(const std::vector<std::tuple<std::string, uint32_t, std::string>>& rows) {
        texts.reserve(rows.size() * 2);
        records.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            MenuItem& m = records[i];
            InitMenuItem(&m);
            texts.push_back(std::get<0>(rows[i]));
            texts.push_back(std::get<2>(rows[i]));
            m.function = std::get<1>(rows[i]);
            // The records lie in a vector and their texts in strings, so nothing may free them
            // singly through the chain.
            m.flags = MI_STATIC;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            // Row i owns texts 2i and 2i + 1: for row 1 the name is texts[2] and the command
            // texts[3]. The last record ends the chain with null.
            records[i].name = texts[2 * i].data();
            records[i].exec = texts[2 * i + 1].data();
            records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
        }
    }
    // No rows give a null head, since records[0] would not exist.
    MenuItem* head() { return records.empty() ? nullptr : &records[0]; }
    std::vector<std::string> texts;
    std::vector<MenuItem> records;
};

// Runs f with stderr captured and returns what it wrote. Calls must not be nested, as gtest allows
// one stderr capture at a time; results are checked inside f or carried out through its captures.
std::string CaptureLog(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

class MenuStates : public ::testing::Test {
protected:
    void SetUp() override {
        gRootLumo = &root;
        owner.flags = WF_BUTTON1 | WF_BUTTON2 | WF_TITLE;
        owner.state = 0;
        gDesktop.windows.InsertTail(&owner);
    }
    // The owner is a member of the fixture, so the window list has to let go of it before the
    // fixture is destroyed. Tests that set neither gPaging nor gPager leave them null, and
    // deleting null does nothing.
    void TearDown() override {
        gDesktop.windows.Clear(false, false);
        gRootLumo = nullptr;
        delete gPaging;
        gPaging = nullptr;
        delete gPager;
        gPager = nullptr;
        UsePager = savedUsePager;
    }
    Lumo root, owner;
    // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
    // value from before a test changes UsePager.
    bool savedUsePager = UsePager;
};

// Puts flags, state and size hints on the owner row by row and asks for one function each time.
// The index -1 names no item: the answer comes from the function number and the owner alone.
TEST_F(MenuStates, TableOnAFakeOwner) {
    Menu menu;
    struct Case {
        const char* what;
        uint64_t flags;
        uint32_t state;
        bool fixedHeight;
        int function;
        bool enabled;
    };
    // The starting flags of most rows. A row then adds one flag or one state bit, so a changed
    // answer can be put down to that bit.
    const uint64_t base = WF_BUTTON1 | WF_BUTTON2 | WF_TITLE;
    const Case cases[] = {
        {"minimize", base, 0, false, ZORWM_MINIMIZE, true},
        {"minimize without button", WF_BUTTON2, 0, false, ZORWM_MINIMIZE, false},
        {"minimize minimised", base, WS_MINIMIZED, false, ZORWM_MINIMIZE, false},
        {"minimize no task button", base | WF_NO_TBUTTON, 0, false, ZORWM_MINIMIZE, false},
        {"maximize", base, 0, false, ZORWM_MAXIMIZE, true},
        {"maximize fixed height", base, 0, true, ZORWM_MAXIMIZE, false},
        {"maximize maximised", base, WS_MAXIMIZED, false, ZORWM_MAXIMIZE, false},
        {"resize fixed height", base, 0, true, ZORWM_RESIZE, false},
        {"resize", base, 0, false, ZORWM_RESIZE, true},
        {"restore normal", base, 0, false, ZORWM_RESTORE, false},
        {"restore maximised", base, WS_MAXIMIZED, false, ZORWM_RESTORE, true},
        {"move maximised", base, WS_MAXIMIZED, false, ZORWM_MOVE, false},
        {"move", base, 0, false, ZORWM_MOVE, true},
        {"decor transient", base | WF_TRANSIENT, 0, false, 48, false},
        {"separator", base, 0, false, 91, false},
        {"none", base, 0, false, 0, false},
        {"beyond the table", base, 0, false, 187, true},
        {"tile with one window", base, 0, false, 65, true},
        {"swallow", base, 0, false, 52, false},
    };
    for (const Case& c : cases) {
        owner.flags = c.flags;
        owner.state = c.state;
        // Cleared for each row, or the limits of an earlier fixed-height row would still be there
        // for the next one.
        std::memset(&owner.sizeHints, 0, sizeof owner.sizeHints);
        // Equal minimum and maximum height (100) fix the height, while the width may still go from
        // 10 to 500. That is enough to turn off both maximize and resize.
        if (c.fixedHeight) {
            owner.sizeHints.flags = PMinSize | PMaxSize;
            owner.sizeHints.min_width = 10;
            owner.sizeHints.max_width = 500;
            owner.sizeHints.min_height = owner.sizeHints.max_height = 100;
            owner.sizeHints.base_height = 100;
        }
        menu.SetOwner(&owner);
        EXPECT_EQ(menu.IsFunctionEnabled(c.function, -1), c.enabled) << c.what;
    }
    // Without an owner: restore off, minimise and move on.
    menu.SetOwner(nullptr);
    // The answers are checked inside the capture, so what these calls may log without an owner
    // stays out of the test output.
    CaptureLog([&] {
        EXPECT_FALSE(menu.IsFunctionEnabled(ZORWM_RESTORE, -1));
        EXPECT_TRUE(menu.IsFunctionEnabled(ZORWM_MINIMIZE, -1));
        EXPECT_TRUE(menu.IsFunctionEnabled(ZORWM_MOVE, -1));
        EXPECT_FALSE(menu.IsFunctionChecked(ZORWM_TOGGLE_ONTOP));
    });
    // The desktop with no windows: nothing to minimise or tile.
    menu.SetOwner(&root);
    // Takes the fixture's owner out of the list. Function 65 was enabled in the table with one
    // window listed; with none it is off.
    gDesktop.windows.Clear(false, false);
    EXPECT_FALSE(menu.IsFunctionEnabled(73, -1));
    EXPECT_FALSE(menu.IsFunctionEnabled(74, -1));
    EXPECT_FALSE(menu.IsFunctionEnabled(65, -1));
    // Check marks.
    menu.SetOwner(&owner);
    // An assignment, not an added bit: WF_TITLE is gone, so 48 is unchecked here and becomes
    // checked once the bit is added below.
    owner.flags = WF_ONTOP | WF_STICKY;
    EXPECT_TRUE(menu.IsFunctionChecked(ZORWM_TOGGLE_ONTOP));
    EXPECT_TRUE(menu.IsFunctionChecked(38));
    EXPECT_FALSE(menu.IsFunctionChecked(37));
    EXPECT_FALSE(menu.IsFunctionChecked(48));
    owner.flags |= WF_TITLE;
    EXPECT_TRUE(menu.IsFunctionChecked(48));
}

// Paging items depend on the page grid and on the origin of the view. Both objects are made with
// new because TearDown deletes them.
TEST_F(MenuStates, PagingDirectionsAndThePageDot) {
    UsePager = true;
    gPager = new Pager();
    gPaging = new Paging(IntPair{0, 0}, IntPair{1, 1});
    // Pages are as large as the screen, so with a width of 800 an origin of x = 800 is the second
    // column.
    gScreenRect.width = 800;
    gScreenRect.height = 600;
    Menu menu;
    menu.SetOwner(&root);
    // A single page: no direction.
    gPaging->columns = gPaging->rows = 1;
    for (int f = 95; f <= 98; ++f) EXPECT_FALSE(menu.IsFunctionEnabled(f, -1)) << f;
    // Three columns, on the first: right only.
    gPaging->columns = 3;
    // Column 0 of 3 in a single row: there is a page on one side only, so one of the four
    // direction functions is on.
    gPaging->origin = Point{0, 0};
    EXPECT_FALSE(menu.IsFunctionEnabled(95, -1));
    EXPECT_TRUE(menu.IsFunctionEnabled(96, -1));
    EXPECT_FALSE(menu.IsFunctionEnabled(97, -1));
    EXPECT_FALSE(menu.IsFunctionEnabled(98, -1));
    // Page items: the current page (shown from 1) gets the dot.
    Items items({{"1", 93, "duz-ezavez ZORWM_GOTO_PAGING 1"},
                 {"2", 93, "duz-ezavez ZORWM_GOTO_PAGING 2"},
                 {"x", 93, "xterm"}});
    // The root window is the owner and the items carry the page number in their command text.
    Menu pages(16, items.head(), 4, nullptr, &root, 1, 4, -1, nullptr, nullptr);
    // Function 93 also runs ordinary commands, so the number alone does not tell a page item: the
    // command at the given index decides. Item 0 names page 1 and gets the dot, item 1 names page
    // 2, item 2 is no page command, and -1 has no item to look at.
    EXPECT_TRUE(pages.IsFunctionRadioOn(93, 0));
    EXPECT_FALSE(pages.IsFunctionRadioOn(93, 1));
    EXPECT_FALSE(pages.IsFunctionRadioOn(93, 2));
    EXPECT_FALSE(pages.IsFunctionRadioOn(93, -1));
    // 800 / 800 = column 1, which is shown as page 2, so the dot moves to item 1.
    gPaging->origin = Point{800, 0};
    EXPECT_TRUE(pages.IsFunctionRadioOn(93, 1));
    // Page items keep no default icon, so the dot has its column.
    EXPECT_EQ(pages.items[0].icon, nullptr);
    // TearDown does not reset the screen size, so the test has to do it for those that follow.
    gScreenRect = Rect{};
}

// Asking whether function 51 is enabled also rewrites the label of its item, from the owner's
// stopped flag. With index -1 the item is looked up in the menu by its function number; an index
// of 1 names it directly.
TEST_F(MenuStates, StopItemReadsStopOrContinue) {
    Items items({{"Run", 93, "true"}, {"Halt", 51, ""}});
    Menu menu(16, items.head(), 4, nullptr, &owner, 1, 4, -1, nullptr, nullptr);
    owner.pid = 1234;
    owner.stopped = false;
    EXPECT_TRUE(menu.IsFunctionEnabled(51, -1));
    EXPECT_STREQ(menu.items[1].label, "Stop");
    owner.stopped = true;
    EXPECT_TRUE(menu.IsFunctionEnabled(51, 1));
    EXPECT_STREQ(menu.items[1].label, "Continue");
    // A pid of 1 turns the item off, although the owner is still marked as stopped.
    owner.pid = 1;
    EXPECT_FALSE(menu.IsFunctionEnabled(51, 1));
    // A menu without the item says so and answers enabled.
    Items plain({{"Run", 93, "true"}});
    // There is no item to relabel here. The call logs that and still answers true, so a caller
    // cannot tell this case from the result.
    Menu other(16, plain.head(), 4, nullptr, &owner, 1, 4, -1, nullptr, nullptr);
    std::string log = CaptureLog([&] { EXPECT_TRUE(other.IsFunctionEnabled(51, -1)); });
    EXPECT_NE(log.find("Cant find function LM_STOP_CONT in menu"), std::string::npos) << log;
}

// In a label, a backslash and an ampersand mark the next character as the hot key (the C++ literal
// doubles the backslash). It is stored in upper case: "\&alpha" gives 'A' and "B\&eta" gives 'E'.
// Without a mark, or with the mark at the very end, the hot key is 0.
TEST(MenuConstruction, HotKeysSizesAndEmptyMenus) {
    Items items({{"\\&alpha", 93, "a"},
                 {"", 91, ""},
                 {"B\\&eta", 93, "b"},
                 {"none", 93, "c"},
                 {"trailing\\&", 93, "d"}});
    Menu menu(16, items.head(), 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr);
    // The separator is counted among the items as well as on its own.
    EXPECT_EQ(menu.itemCount, 5);
    EXPECT_EQ(menu.separatorCount, 1);
    EXPECT_EQ(menu.items[0].hotKey, 'A');
    EXPECT_EQ(menu.items[2].hotKey, 'E');
    EXPECT_EQ(menu.items[3].hotKey, 0);
    EXPECT_EQ(menu.items[4].hotKey, 0);
    EXPECT_EQ(menu.ItemY(0), 3);
    // The items start 3 pixels down and a separator takes 9 pixels instead of itemHeight. With an
    // itemHeight of 20, item 2 starts at 3 + 20 + 9 = 32.
    EXPECT_EQ(menu.ItemY(2), 3 + menu.itemHeight + 9);
    // Four normal items, one separator and 3 pixels at the top and bottom: with an itemHeight of
    // 20 that is 80 + 9 + 6 = 95.
    EXPECT_EQ(static_cast<int>(menu.height), 4 * menu.itemHeight + 9 + 6);
    // Menus that never show: empty, one separator, one item of function 0.
    Menu empty;
    EXPECT_FALSE(empty.HasShowableItems());
    // A menu without items still gets the height of one item, so its window size does not fall to
    // the borders alone.
    EXPECT_EQ(static_cast<int>(empty.height), empty.itemHeight + 6);
    Items sep({{"", 91, ""}});
    Menu onlySep(16, sep.head(), 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr);
    EXPECT_FALSE(onlySep.HasShowableItems());
    // A name is not enough to make an item showable; function 0 rules it out.
    Items zero({{"x", 0, ""}});
    Menu onlyZero(16, zero.head(), 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr);
    EXPECT_FALSE(onlyZero.HasShowableItems());
    EXPECT_TRUE(menu.HasShowableItems());
}

TEST(MenuSortOrder, RewriteKeepsWildcardsAndPlacesTheMovedName) {
    struct Case {
        // old is the order stored so far, of which the entries with a star are kept in place;
        // names are the items as they now stand, and they decide the rest.
        std::vector<std::string> old, names;
        std::string moved, ref;
        // -1 puts the moved name before ref and 1 puts it after. From a, b, c, moving c with -1
        // and ref a gives c, a, b. The rows that move nothing leave both names empty and pass 0.
        int where;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {{}, {"a", "b", "c"}, "", "", 0, {"a", "b", "c"}},
        {{"*x", "a", "b", "*y"}, {"a", "b"}, "", "", 0, {"*x", "a", "b", "*y"}},
        {{}, {"a", "b", "c"}, "c", "a", -1, {"c", "a", "b"}},
        {{}, {"a", "b", "c"}, "a", "b", 1, {"b", "a", "c"}},
        // A new name not yet among the items goes next to its reference.
        {{}, {"a", "b"}, "New folder", "b", -1, {"a", "New folder", "b"}},
        // An unknown reference: at the end.
        {{}, {"a"}, "n", "zz", -1, {"a", "n"}},
        // Items without a path give no name.
        {{}, {"", "a"}, "", "", 0, {"a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteSortOrder(c.old, c.names, c.moved, c.ref, c.where), c.want)
            << c.moved << " " << c.ref;
    MenuItem folder{};
    InitMenuItem(&folder);
    // A folder item points at the ".directory" inside its folder, so its sort name is the last
    // folder of the path, while an entry is named by its own file. The paths are writable arrays
    // because desktopFile is not a pointer to const.
    char path[] = "/x/Games/.directory";
    folder.desktopFile = path;
    EXPECT_EQ(SortNameOfItem(&folder), "Games");
    char entry[] = "/x/Games/chess.desktop";
    folder.desktopFile = entry;
    EXPECT_EQ(SortNameOfItem(&folder), "chess.desktop");
    // The array dies before the record, which was declared earlier, so the pointer is dropped
    // first.
    folder.desktopFile = nullptr;
}

// A menu whose item rebuilds the menus: the running menu is deleted only
// after its handler returns (ASan sees any use after that).
class RebuildingMenu : public Menu {
public:
    using Menu::Menu;
    // Counts first, then hands itself to DisposeMenu while its caller is still running. No member
    // is touched after that call.
    int ExecFunction(int, int) override {
        ++*runs;
        DisposeMenu(this);
        return 1;
    }
    // Points to a counter in the test, because the menu is gone by the time the count is read.
    int* runs = nullptr;
};

// Runs the item in two ways, by a button release and by the selected index. The test deletes
// neither menu: DisposeMenu in the handler sees to that, and a second delete here would free it
// twice.
TEST(MenuRun, AMenuDeletedByItsItemGoesAfterTheRun) {
    Items items({{"\\&Rebuild", 100000, ""}, {"Other", 100001, ""}});
    int runs = 0;
    {
        auto* m =
            new RebuildingMenu(16, items.head(), 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr);
        m->runs = &runs;
        // A made-up window id. The release event carries the same one, which is how it is matched
        // to item 0.
        m->items[0].window = 0x100;
        XButtonEvent ev{};
        ev.window = 0x100;
        ev.state = ShiftMask;
        CaptureLog([&] { m->OnButtonRelease(&ev); });
    }
    {
        auto* m =
            new RebuildingMenu(16, items.head(), 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr);
        m->runs = &runs;
        // No event is needed on this path; the selected index picks the item.
        m->selected = 0;
        CaptureLog([&] { m->ExecSelectedItem(); });
    }
    // One run from each block: neither path may skip the handler or call it twice.
    EXPECT_EQ(runs, 2);
}

TEST(MenuRun, InvalidItemIndexesAreLogged) {
    Items items({{"a", 93, "true"}, {"b", 93, "true"}});
    Menu menu(16, items.head(), 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr);
    // The two values just outside the valid range 0 to 1. The call logs the index and still
    // returns 1.
    for (int index : {-1, 2}) {
        std::string log = CaptureLog([&] { EXPECT_EQ(ExecMenuItemFunction(93, &menu, index), 1); });
        EXPECT_NE(log.find("invalid menu item index: " + std::to_string(index)), std::string::npos)
            << log;
    }
    // A null menu ends in a logged assertion and the result 0, so the process goes on.
    std::string log = CaptureLog([&] { EXPECT_EQ(ExecMenuFunction(84, nullptr), 0); });
    EXPECT_NE(log.find("Assertion failed"), std::string::npos) << log;
}

// The start menu's context menu on a throwaway tree.
class StartMenuItems : public ::testing::Test {
protected:
    // Builds a start menu of two entries, a.desktop and b.desktop, in a fresh folder. Without its
    // own folder the test cannot go on, hence the ASSERT; mkdtemp writes the final name into tmpl,
    // which therefore has to be an array.
    void SetUp() override {
        char tmpl[] = "/tmp/menu-items-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Copied into strings, as a later setenv may invalidate what getenv returned. An unset
        // variable is kept as empty text.
        savedHome = getenv("HOME") ? getenv("HOME") : "";
        savedData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        // HOME and XDG_DATA_HOME lead into the tree, so the trash and the user's folders are
        // looked up there and not in the real home.
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        folder = dir + "/start";
        mkdir(folder.c_str(), 0700);
        Write(folder + "/a.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=true\n");
        Write(folder + "/b.desktop", "[Desktop Entry]\nType=Application\nName=B\nExec=true\n");
        // The strings own the characters that desktopFile points to. A test that assigns a new
        // path must set the pointer again.
        paths = {folder + "/a.desktop", folder + "/b.desktop"};
        records.resize(2);
        for (int i = 0; i < 2; ++i) {
            InitMenuItem(&records[i]);
            records[i].function = 93;
            records[i].desktopFile = paths[i].data();
            records[i].next = i == 0 ? &records[1] : nullptr;
            records[i].flags = MI_STATIC;
        }
        gStartMenu =
            new StartMenu(16, &records[0], 5, nullptr, nullptr, 5, 2, -1, nullptr, nullptr);
        context = new Menu();
        // Distinct actions, as the interned atoms are.
        XA_XdndActionCopy = 1001;
        XA_XdndActionMove = 1002;
        // The built-in file operations, not the file-operation program.
        gHaveFops = false;
    }
    // The menus go first, as they were built over the records, which live until the fixture is
    // destroyed. The cut or copied files and the environment are reset so that nothing reaches the
    // next test.
    void TearDown() override {
        delete context;
        delete gStartMenu;
        gStartMenu = nullptr;
        ClearCutCopy();
        setenv("HOME", savedHome.c_str(), 1);
        if (savedData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    // The temporary stream is closed at the end of the statement, so the text can be read back as
    // soon as Write returns. An existing file is replaced.
    static void Write(const std::string& p, const std::string& text) { std::ofstream(p) << text; }
    // A missing file reads as empty text, which makes a later search in it fail instead of the
    // read itself.
    static std::string Read(const std::string& p) {
        std::ifstream f(p);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // lstat looks at the name itself: a link counts as existing even if its target is gone.
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    // Runs a context menu function on one of the two records. The item is set anew for each call
    // because a run may clear it, as the new folder test checks.
    int Run(uint32_t number, int record) {
        context->contextItem = &records[record];
        int r = 0;
        CaptureLog([&] { r = ExecStartMenuItemFunction(number, context); });
        return r;
    }
    std::string dir, folder, savedHome, savedData;
    std::vector<std::string> paths;
    std::vector<MenuItem> records;
    Menu* context = nullptr;
};

// The item is record 1, b.desktop, and the new folder takes the place just before it: a.desktop,
// New folder1, b.desktop.
TEST_F(StartMenuItems, NewFolderIsPrivateAndPlacedNextToItsEntry) {
    EXPECT_EQ(Run(ZORWM_ICON_FOLDER_CREATE, 1), 1);
    struct stat st;
    ASSERT_EQ(stat((folder + "/New folder1").c_str(), &st), 0);
    // The mask leaves the permission bits: read, write and search for the owner and nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string order = Read(folder + "/.directory");
    EXPECT_NE(order.find("SortOrder=a.desktop;New folder1;b.desktop"), std::string::npos) << order;
    // A folder without ".directory" is named after itself.
    EXPECT_NE(order.find("Name=start"), std::string::npos) << order;
    EXPECT_EQ(context->contextItem, nullptr);
}

// The entry is replaced by a link to a folder that holds a file. Had the removal followed the
// link, "keep" would be gone.
TEST_F(StartMenuItems, DeletingALinkEntryLeavesItsTarget) {
    std::string target = dir + "/precious";
    mkdir(target.c_str(), 0700);
    Write(target + "/keep", "x");
    ASSERT_EQ(unlink(paths[0].c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), paths[0].c_str()), 0);
    // Unconfirmed (no dialog to answer), nothing goes.
    PagerMultiDesktop = true;
    EXPECT_EQ(Run(ZORWM_DELETE_ICON, 0), 1);
    PagerMultiDesktop = false;
    // The run above answered 1 although nothing was removed, so the result does not tell whether
    // the entry went; the file has to be looked up.
    EXPECT_TRUE(Exists(paths[0]));
    // Confirmed: the link goes, its target stays.
    EXPECT_TRUE(RemoveOrTrashEntry(paths[0].c_str(), false));
    EXPECT_FALSE(Exists(paths[0]));
    EXPECT_TRUE(Exists(target + "/keep"));
    // A folder goes with what it holds, links inside it are not followed.
    std::string sub = folder + "/Games";
    mkdir(sub.c_str(), 0700);
    Write(sub + "/x.desktop", "x");
    // The same trap one level down: emptying "Games" must remove the link as an entry and not walk
    // into the folder behind it.
    ASSERT_EQ(symlink(target.c_str(), (sub + "/link").c_str()), 0);
    EXPECT_TRUE(RemoveOrTrashEntry(sub.c_str(), false));
    EXPECT_FALSE(Exists(sub));
    EXPECT_TRUE(Exists(target + "/keep"));
}

TEST_F(StartMenuItems, TrashMovesTheEntryItself) {
    std::string target = dir + "/precious.desktop";
    Write(target, "x");
    ASSERT_EQ(unlink(paths[0].c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), paths[0].c_str()), 0);
    // True asks for the trash, where the deletion test passes false. The test makes no data
    // folder, so the call has to create the trash folders too.
    EXPECT_TRUE(RemoveOrTrashEntry(paths[0].c_str(), true));
    EXPECT_FALSE(Exists(paths[0]));
    EXPECT_TRUE(Exists(target));
    struct stat st;
    // The trash lies under XDG_DATA_HOME, which SetUp set to the data folder of the tree. lstat is
    // needed here: stat would follow the link and report the target's type.
    ASSERT_EQ(lstat((dir + "/data/Trash/files/a.desktop").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(StartMenuItems, SendToFolderCopiesAndAnEmptyPasteChangesNothing) {
    const char* docs = GetZorDir(ZOR_DIR_DOCUMENTS);
    ASSERT_NE(docs, nullptr);
    // The documents folder is not part of what SetUp made, so it is created with its parents
    // before something is sent there.
    std::string cmd = std::string("mkdir -p '") + docs + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(Run(ZORWM_ICON_SEND_TO_FOLDER, 0), 1);
    EXPECT_TRUE(Exists(std::string(docs) + "/a.desktop")) << docs;
    EXPECT_TRUE(Exists(paths[0]));
    // Nothing cut or copied: nothing to paste.
    EXPECT_FALSE(CanPasteFiles());
    // Pasting with nothing held still answers 1. That no ".directory" appears shows that the sort
    // order was not rewritten.
    EXPECT_EQ(Run(ZORWM_ICON_PASTE, 0), 1);
    EXPECT_FALSE(Exists(folder + "/.directory"));
    // Copy, then paste into another folder's entry.
    EXPECT_EQ(Run(ZORWM_ICON_COPY, 0), 1);
    EXPECT_TRUE(CanPasteFiles());
    std::string other = dir + "/other";
    mkdir(other.c_str(), 0700);
    Write(other + "/c.desktop", "c");
    paths[1] = other + "/c.desktop";
    // The assignment above may have moved the characters, so the record has to point at the new
    // text before the paste uses it to find the folder.
    records[1].desktopFile = paths[1].data();
    EXPECT_EQ(Run(ZORWM_ICON_PASTE, 1), 1);
    // The copy runs as a child: the paste ends when the reaper reports it.
    for (int i = 0; i < 400 && DropJobsRunning(); ++i) {
        // The loop ends after 400 turns of 10 ms, about four seconds, so a copy that does not
        // finish fails the check below instead of hanging the test.
        ReapFinishedChildren();
        usleep(10000);
    }
    EXPECT_FALSE(DropJobsRunning());
    EXPECT_TRUE(Exists(other + "/a.desktop"));
    EXPECT_TRUE(Exists(paths[0]));
}

}  // namespace

namespace {

// Waits up to two seconds for a file a child writes.
std::string WaitForFile(const std::string& p) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream f(p);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The final newline shows that the line is complete; a file caught half written is read
        // again. On a timeout the caller gets empty text and its search fails.
        if (!text.empty() && text.back() == '\n') return text;
        usleep(10000);
    }
    return "";
}

}  // namespace

// A new entry: the entry editor opens on the next free "shortcut" name,
// which stands next to the entry in the folder's order; the properties
// item opens the properties program on the entry.
TEST_F(StartMenuItems, NewEntryAndPropertiesOpenTheirEditors) {
    // Two shell scripts stand in for the editors. Each appends its own path and its arguments to
    // the log, so the test can read which program was started and with what.
    const std::string bin = dir + "/bin", log = dir + "/editor-args";
    mkdir(bin.c_str(), 0700);
    for (const char* program : {"vir-udozuv", "ved-ururo"}) {
        Write(bin + "/" + program, "#!/bin/sh\necho \"$0 $*\" >> '" + log + "'\n");
        // A file made by a stream has no execute permission, and without it the script could not
        // be started.
        chmod((bin + "/" + program).c_str(), 0700);
    }
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    // The folder comes first in PATH, so these scripts are found before installed programs of the
    // same name.
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    const bool savedDtEdit = gHaveDtEdit, savedProps = gHaveProps;
    // Tells the items that both programs are present, whatever the machine has. The old values are
    // put back at the end because the flags are global.
    gHaveDtEdit = gHaveProps = true;
    EXPECT_EQ(Run(ZORWM_ICON_ITEM_CREATE, 1), 1);
    // The editor is a child process, so its line may come after the run has returned.
    std::string args = WaitForFile(log);
    EXPECT_NE(args.find("vir-udozuv"), std::string::npos) << args;
    EXPECT_NE(args.find("--filePath " + folder + "/shortcut1.desktop"), std::string::npos) << args;
    std::string order = Read(folder + "/.directory");
    EXPECT_NE(order.find("SortOrder=a.desktop;shortcut1.desktop;b.desktop"), std::string::npos)
        << order;
    // The scripts append, so without this the next wait would return at once with the line of the
    // first run.
    unlink(log.c_str());
    EXPECT_EQ(Run(ZORWM_ICON_PROPERTIES, 0), 1);
    args = WaitForFile(log);
    EXPECT_NE(args.find("ved-ururo --show"), std::string::npos) << args;
    EXPECT_NE(args.find(paths[0]), std::string::npos) << args;
    gHaveDtEdit = savedDtEdit;
    gHaveProps = savedProps;
    setenv("PATH", savedPath.c_str(), 1);
}

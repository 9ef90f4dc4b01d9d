// The desktop icons' logic without a server: the positions file, the grid
// snap, the file operations that must never lose a file or follow a link
// out of their folder, the trash, the session script's words, the URI
// text of the selection and the bounded arrow search.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/folder_loaders.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/screens.h"
#include "functions/function_numbers.h"
#include "harness/folder_fixture.h"
#include "shell/desktop_icon.h"
#include "shell/icon_menu_functions.h"
#include "shell/menu.h"
#include "shell/safe_file_ops.h"
#include "wm/desktop.h"
#include "zorcore/mounts.h"

namespace {

using harness::ReadFile;

class IconLogic : public harness::FolderFixture {
protected:
    void SetUp() override {
        FolderFixture::SetUp();
        DesktopIconSize = 48;
        IconHorizontalSpacing = 48;
        IconVerticalSpacing = 48;
        gWorkArea = Rect{0, 0, 960, 576};  // 10 columns, 6 rows of 96
        desk = home + "/Desktop";
        ZorMakeDirs(desk, 0700);
        ResetZorDirs();
    }
    void TearDown() override {
        while (gDesktop.icons.head) {
            Icon* i = gDesktop.icons.head->item;
            gDesktop.icons.Unlink(gDesktop.icons.head);
            i->item = nullptr;
            delete i;
        }
        gSelectedIcons.Clear(false, false);
        for (MenuItem* r : records) {
            delete[] r->desktopFile;
            delete r;
        }
        gDesktopItems = nullptr;
        gDesktop.iconsCreated = false;
        FolderFixture::TearDown();
    }
    // Records for the names, linked in order, as the folder loader makes them.
    MenuItem* Records(const std::vector<std::string>& names) {
        MenuItem* head = nullptr;
        MenuItem** link = &head;
        for (const std::string& n : names) {
            auto* r = new MenuItem{};
            InitMenuItem(r);
            r->function = 93;
            r->desktopFile = DupMenuText((desk + "/" + n).c_str());
            records.push_back(r);
            *link = r;
            link = &r->next;
        }
        gDesktopItems = head;
        return head;
    }
    Icon* AddIcon(MenuItem* r, int x, int y) {
        auto* i = new Icon;
        i->item = r;
        i->stored = Rect{x, y, 0, 0};
        i->box = Rect{x, y, 96, 96};
        gDesktop.icons.InsertTail(i);
        return i;
    }
    static std::pair<int, int> At(const MenuItem* r) { return {r->x, r->y}; }
    std::string desk;
    std::vector<MenuItem*> records;
};

TEST_F(IconLogic, PositionsFileCasesAndFreeCells) {
    struct Case {
        const char* section;
        std::pair<int, int> want;
    };
    // A grid reference stays one (the placement makes it column 2);
    // negative values become 0; values off the work area come back; a value
    // that is no number leaves the record to the free-cell scan.
    const Case cases[] = {
        {"X = 192\nY = 96\n", {192, 96}}, {"X = 100002\nY = 288\n", {100002, 288}},
        {"X = -7\nY = 480\n", {0, 480}},  {"X = 99999999999999999999\nY = 384\n", {912, 384}},
        {"X = abc\nY = 3\n", {0, 0}},     {"Y = 5\n", {0, 0}},
    };
    std::string text = "[Desktop Entry]\nType=Directory\n";
    std::vector<std::string> names;
    for (size_t k = 0; k < std::size(cases); ++k) {
        names.push_back("f" + std::to_string(k));
        text += "[IconPosition::f" + std::to_string(k) + "]\n" + cases[k].section;
    }
    Put(desk + "/.directory", text);
    MenuItem* list = Records(names);
    EXPECT_EQ(gDesktop.LoadIconPositions(nullptr), 1);
    int k = 0;
    for (MenuItem* r = list; r; r = r->next, ++k)
        if (k < 4) EXPECT_EQ(At(r), cases[k].want) << k;
    // The two without a position take the first free cells of column 0.
    EXPECT_EQ(At(records[4]), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(At(records[5]), (std::pair<int, int>{0, 96}));
}

TEST_F(IconLogic, TwoSectionsOnOneCellAndANewRecordBesideIcons) {
    Put(desk + "/.directory",
        "[Desktop Entry]\nType=Directory\n[IconPosition::a]\nX = 96\nY = 96\n"
        "[IconPosition::b]\nX = 96\nY = 96\n");
    MenuItem* list = Records({"a", "b"});
    gDesktop.LoadIconPositions(nullptr);
    EXPECT_EQ(At(list), (std::pair<int, int>{0, 0}));  // the first loses the cell
    EXPECT_EQ(At(list->next), (std::pair<int, int>{96, 96}));
    // A record added to a running desktop does not land on an icon's cell.
    AddIcon(list, 0, 0);
    AddIcon(list->next, 96, 96);
    MenuItem* added = Records({"a", "b", "c"})->next->next;
    list->next->next = added;
    gDesktopItems = list;
    gDesktop.LoadIconPositions(added);
    EXPECT_EQ(At(added), (std::pair<int, int>{0, 96}));
    // A work area lower than one cell still gives a cell.
    gWorkArea.height = 50;
    gDesktop.LoadIconPositions(added);
    EXPECT_EQ(At(added), (std::pair<int, int>{96, 0}));
}

TEST_F(IconLogic, SavingKeepsOtherSectionsAndRefusesUnsafeNames) {
    const std::string path = desk + "/.directory";
    Put(path,
        "[Desktop Entry]\nType=Directory\nX-ZOR-WallPaper=keep\n[IconPosition::gone]\nX = 1\nY = "
        "1\n"
        "[IconPosition::stays]\nX = 1\nY = 1\n");
    Put(desk + "/stays", "x");
    MenuItem* list = Records({"one", "we]ird", "line\nbreak", "carriage\rreturn"});
    int x = 0;
    for (MenuItem* r = list; r; r = r->next, x += 96) AddIcon(r, x, 0);
    gDesktop.iconsCreated = true;
    gDesktop.SaveIconPositions(true);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("X-ZOR-WallPaper = keep"), std::string::npos) << text;
    EXPECT_NE(text.find("[IconPosition::one]\nX = 0\nY = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("[IconPosition::stays]"), std::string::npos);
    EXPECT_EQ(text.find("gone"), std::string::npos);
    EXPECT_EQ(text.find("we]ird"), std::string::npos);
    EXPECT_EQ(text.find("line\n"), std::string::npos);
    EXPECT_EQ(text.find("carriage"), std::string::npos);
    // Nothing changed: the file is not written again.
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    gDesktop.SaveIconPositions(true);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // A file that exists but cannot be read is left as it is.
    std::string big(5 << 20, 'x');
    Put(path, big);
    gDesktop.SaveIconPositions(true);
    EXPECT_EQ(ReadFile(path).size(), big.size());
}

TEST_F(IconLogic, AlignSnapsAndStepsAroundTakenCells) {
    MenuItem* list = Records({"a", "b", "c", "d"});
    Icon* a = AddIcon(list, 96, 96);
    Icon* b = AddIcon(list->next, 192, 96);
    Icon* c = AddIcon(list->next->next, 0, 0);
    Icon* d = AddIcon(list->next->next->next, 0, 0);
    // Snapped to the nearer cell, then beside the taken ones: right is
    // taken, so below.
    d->stored = Rect{100, 140, 0, 0};
    gDesktop.AlignIcon(d);
    EXPECT_EQ(d->stored.x, 96);
    EXPECT_EQ(d->stored.y, 192);
    (void)a;
    (void)b;
    // Past the right and bottom edges: the last column and row.
    c->stored = Rect{5000, 5000, 0, 0};
    gDesktop.AlignIcon(c);
    EXPECT_EQ(c->stored.x, 864);
    EXPECT_EQ(c->stored.y, 480);
}

TEST_F(IconLogic, FileOperationsNeverFollowLinksOut) {
    const std::string out = tmp / "outside";
    Put(out + "/keep.txt", "keep");
    // A tree with a link to the outside: removed, the outside stays.
    Put(desk + "/tree/sub/file", "f");
    symlink(out.c_str(), (desk + "/tree/sub/link").c_str());
    EXPECT_TRUE(RemoveTreeNoFollow(desk + "/tree"));
    EXPECT_FALSE(access((desk + "/tree").c_str(), F_OK) == 0);
    EXPECT_EQ(ReadFile(out + "/keep.txt"), "keep");
    // A copy onto a link replaces the link, not what it points to.
    Put(desk + "/src.txt", "new");
    const std::string target = tmp / "docs/src.txt";
    Put(tmp / "docs/.keep", "");
    symlink((out + "/keep.txt").c_str(), target.c_str());
    EXPECT_TRUE(CopyTreeNoFollow(desk + "/src.txt", target));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(out + "/keep.txt"), "keep");
    // A link is copied as a link.
    symlink(out.c_str(), (desk + "/outlink").c_str());
    EXPECT_TRUE(CopyTreeNoFollow(desk + "/outlink", tmp / "docs/outlink"));
    struct stat st;
    ASSERT_EQ(lstat((tmp / "docs/outlink").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A move to another file system copies, checks and only then removes.
    struct stat a, b;
    if (stat("/dev/shm", &b) == 0 && stat(tmp.path().c_str(), &a) == 0 && a.st_dev != b.st_dev) {
        Put(desk + "/moved/inner.txt", "inner");
        char shm[] = "/dev/shm/darod-move-XXXXXX";
        ASSERT_NE(mkdtemp(shm), nullptr);
        const std::string there = std::string(shm) + "/moved";
        EXPECT_TRUE(MoveNoFollow(desk + "/moved", there));
        EXPECT_EQ(ReadFile(there + "/inner.txt"), "inner");
        EXPECT_NE(access((desk + "/moved").c_str(), F_OK), 0);
        RemoveTreeNoFollow(shm);
    }
}

TEST_F(IconLogic, TrashCountsDotFilesAndKeepsSameNames) {
    EXPECT_TRUE(ZorTrash::isEmpty());
    Put(desk + "/.profile", "dot");
    ASSERT_TRUE(ZorTrash::moveToTrash((desk + "/.profile").c_str()));
    EXPECT_FALSE(ZorTrash::isEmpty());
    const std::string trash = home + "/.local/share/Trash";
    Put(desk + "/a b%.txt", "1");
    ASSERT_TRUE(ZorTrash::moveToTrash((desk + "/a b%.txt").c_str()));
    Put(desk + "/a b%.txt", "2");
    ASSERT_TRUE(ZorTrash::moveToTrash((desk + "/a b%.txt").c_str()));
    EXPECT_EQ(ReadFile(trash + "/files/a b%.txt"), "1");
    EXPECT_EQ(ReadFile(trash + "/files/a b%.txt.1"), "2");
    const std::string info = ReadFile(trash + "/info/a b%.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + desk + "/a%20b%25.txt\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
}

TEST_F(IconLogic, RunDirQuotesEveryWordAndGeometryKeepsItsValue) {
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "/bin/sh", "-c", "sleep 5; :", "sh", "a b", "$(touch pwned)", "it's",
              nullptr);
        _exit(127);
    }
    char line[16383];
    bool ok = false;
    for (int i = 0; i < 1000 && !ok; ++i) {
        ok = getRunDir(child, line, sizeof line) &&
             std::string(line).find("pwned") != std::string::npos;
        if (!ok) usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(ok) << line;
    EXPECT_STREQ(line, "'/bin/sh' '-c' 'sleep 5; :' 'sh' 'a b' '$(touch pwned)' 'it'\\''s'");
    EXPECT_FALSE(getRunDir(-1, line, sizeof line));
    EXPECT_FALSE(getRunDir(getpid(), line, 4));
    struct Case {
        int v, root, frame;
        const char* want;
    };
    for (const Case& c : {Case{10, 1920, 100, "+10"}, Case{0, 1920, 100, "+0"},
                          Case{-50, 1920, 100, "-3790"}, Case{-10, 100, 500, "-290"}})
        EXPECT_EQ(GeometryOffset(c.v, c.root, c.frame), c.want) << c.v;
}

TEST_F(IconLogic, UriTextEncodesWhatWouldSplitOrRenameAFile) {
    MenuItem* list = Records({"line\nbreak", "100%#1.txt", "plain"});
    for (MenuItem* r = list; r; r = r->next) gSelectedIcons.InsertTail(AddIcon(r, 0, 0));
    char* text = nullptr;
    EXPECT_EQ(GetSelectedIconUriText(&text), 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "file://" + desk + "/line%0Abreak\r\nfile://" + desk +
                                     "/100%25%231.txt\r\nfile://" + desk + "/plain");
    delete[] text;
    // %f paths stay plain.
    List<char> paths;
    EXPECT_EQ(GetSelectedIconUris(&paths, false), 3);
    EXPECT_STREQ(paths.head->item, (desk + "/line\nbreak").c_str());
    FreeStringList(&paths);
}

TEST_F(IconLogic, ArrowSearchEndsWithAnIcon) {
    MenuItem* list = Records({"a", "b"});
    Icon* a = AddIcon(list, 0, 0);
    AddIcon(list->next, 96, 0);
    IconMenu menu;
    gSelectedIcons.InsertTail(a);
    for (int f : {ZORWM_ICON_RIGHT, ZORWM_ICON_RIGHT, ZORWM_ICON_DOWN, ZORWM_ICON_LEFT}) {
        menu.ExecFunction(f, -1);
        ASSERT_EQ(gSelectedIcons.count, 1) << f;
    }
    // Far below every point the wrap reaches: the start icon again.
    gSelectedIcons.Clear(false, false);
    a->box = Rect{0, 5000, 96, 96};
    gSelectedIcons.InsertTail(a);
    menu.ExecFunction(ZORWM_ICON_UP, -1);
    ASSERT_EQ(gSelectedIcons.count, 1);
    EXPECT_EQ(gSelectedIcons.head->item, a);
}

}  // namespace

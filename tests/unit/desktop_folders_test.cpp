// Per-page desktop folders: creation from templates and applications, the
// desktop folder's link, and which folders may go.
#include "shell/desktop_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/folder_checks.h"
#include "config/folder_loaders.h"
#include "core/child_reaper.h"
#include "harness/folder_fixture.h"

namespace {

class DesktopFolders : public harness::FolderFixture {
protected:
    std::string page(int n) const { return home + "/Desktops/Desktop" + std::to_string(n); }
    std::string desktop() const { return home + "/Desktop"; }
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    // The folders' copies and removals run as children: each call ends
    // when the reaper has reported them.
    static void Setup(int first, int last, bool removeOthers) {
        SetupDesktopFolders(first, last, removeOthers);
        for (int i = 0; i < 500 && DesktopFolderCopiesRunning(); ++i) {
            ReapFinishedChildren();
            usleep(10000);
        }
        EXPECT_FALSE(DesktopFolderCopiesRunning());
    }
    static bool Link(int n) {
        const bool made = LinkDesktopFolder(n);
        for (int i = 0; i < 500 && DesktopFolderCopiesRunning(); ++i) {
            ReapFinishedChildren();
            usleep(10000);
        }
        return made;
    }
    static mode_t Mode(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

TEST_F(DesktopFolders, PagesGetFoldersWithTheirDirectoryEntry) {
    Setup(1, 4, false);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(Mode(page(n)), 0700u) << n;
        std::string text = harness::ReadFile(page(n) + "/.directory");
        EXPECT_EQ(text, "[Desktop Entry]\nName=Desktop " + std::to_string(n) +
                            "\nName[ru]=Desktop " + std::to_string(n) +
                            "\nType=Directory\nIcon=user-desktop\nX-ZOR-IconContext=Places\n");
    }
    EXPECT_FALSE(Exists(page(5)));
    EXPECT_EQ(Mode(home + "/Desktops"), 0700u);
    // An existing folder is left as it is.
    Put(page(2) + "/mine.txt", "x");
    Setup(1, 4, false);
    EXPECT_TRUE(Exists(page(2) + "/mine.txt"));
}

TEST_F(DesktopFolders, TemplatesCopyTheApplicationsOfTheirCategories) {
    std::string apps = tmp / "share/applications";
    Put(apps + "/util.desktop", App("Util", "util", "Categories=Utility;\n"));
    Put(apps + "/excluded.desktop", App("Excluded", "ex", "Categories=Utility;\n"));
    Put(apps + "/named.desktop", App("Named", "named", "Categories=Game;\n"));
    Put(apps + "/game.desktop", App("Game", "game", "Categories=Game;\n"));
    Put(apps + "/hidden.desktop", App("Hidden", "h", "Categories=Utility;\nNoDisplay=true\n"));
    std::string tmpl = tmp / "system/Desktops/Desktop1";
    Put(tmpl + "/.directory",
        "[Desktop "
        "Entry]\nType=Directory\nName=Work\nCategories=Utility;!excluded.desktop;named.desktop;\n");
    Put(tmpl + "/readme.txt", "read me");
    Put(tmp / "system/Desktops/.directory", "[Desktop Entry]\nType=Directory\nName=Desktops\n");
    Setup(1, 2, false);
    for (const char* f : {"readme.txt", ".directory", "util.desktop", "named.desktop"})
        EXPECT_TRUE(Exists(page(1) + "/" + f)) << f;
    for (const char* f : {"excluded.desktop", "game.desktop", "hidden.desktop"})
        EXPECT_FALSE(Exists(page(1) + "/" + f)) << f;
    EXPECT_TRUE(Exists(home + "/Desktops/.directory"));
    // Page 2 has no template: only its own ".directory".
    EXPECT_TRUE(Exists(page(2) + "/.directory"));
    EXPECT_FALSE(Exists(page(2) + "/util.desktop"));

    // Pages above the count go only when they hold what setup put there.
    Put(page(2) + "/letter.txt", "the user's");
    Setup(1, 1, true);
    EXPECT_TRUE(Exists(page(2) + "/letter.txt"));
    unlink((page(2) + "/letter.txt").c_str());
    Setup(1, 1, true);
    EXPECT_FALSE(Exists(page(2)));
    EXPECT_TRUE(Exists(page(1)));
    // A template folder left as setup made it goes too; a changed copy stays.
    Setup(1, 1, false);
    Put(page(1) + "/util.desktop", App("Util", "util --mine", "Categories=Utility;\n"));
    Setup(0, 0, true);  // pages from 1: nothing above page 1 exists
    EXPECT_TRUE(Exists(page(1) + "/util.desktop"));
}

TEST_F(DesktopFolders, TheDesktopFolderBecomesARelativeLink) {
    // A first start: no desktop folder at all.
    ASSERT_TRUE(Link(1));
    char text[256] = {};
    ASSERT_GT(readlink(desktop().c_str(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "Desktops/Desktop1");
    EXPECT_TRUE(Exists(page(1) + "/.directory"));
    // Switching pages replaces the link.
    ASSERT_TRUE(Link(3));
    ASSERT_GT(readlink(desktop().c_str(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "Desktops/Desktop3");
    EXPECT_FALSE(Link(0));
}

TEST_F(DesktopFolders, ARealDesktopFolderInTheWay) {
    // Empty: removed.
    ZorMakeDirs(desktop(), 0700);
    EXPECT_TRUE(Link(1));
    unlink(desktop().c_str());

    // Hidden files only: moved aside, never deleted.
    Put(desktop() + "/.positions", "kept");
    EXPECT_TRUE(Link(1));
    EXPECT_EQ(harness::ReadFile(desktop() + ".saved/.positions"), "kept");
    unlink(desktop().c_str());

    // A visible file: the folder stays and there is no link.
    Put(desktop() + "/report.odt", "work");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Link(1));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Can't symlink(" + page(1) + "," + desktop() + ") due to: File exists"),
              std::string::npos)
        << err;
    EXPECT_EQ(harness::ReadFile(desktop() + "/report.odt"), "work");
}

TEST_F(DesktopFolders, ADesktopOutsideTheHomeIsNeverTouched) {
    // "<home>2/Desktop" contains the home's path as text but is not below it.
    std::string outside = home + "2/Desktop";
    ZorMakeDirs(outside, 0700);
    Put(outside + "/.hidden", "x");
    Put(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + outside + "\"\n");
    ResetZorDirs();
    EXPECT_FALSE(Link(1));
    EXPECT_EQ(harness::ReadFile(outside + "/.hidden"), "x");
}

TEST_F(DesktopFolders, APageChangeSwitchesTheLinkAndTheIcons) {
    Setup(1, 2, false);
    Put(page(2) + "/two.desktop", App("Two", "two"));
    ASSERT_TRUE(Link(1));
    PagerMultiDesktop = true;
    SwitchDesktopFolder(1, 0);
    char text[256] = {};
    ASSERT_GT(readlink(desktop().c_str(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "Desktops/Desktop2");
    EXPECT_EQ(Names(gDesktopItems), (std::vector<std::string>{"Two"}));
    EXPECT_FALSE(gDesktopReloading);
    // The same page, or without per-page desktops: nothing changes.
    SwitchDesktopFolder(1, 1);
    PagerMultiDesktop = false;
    SwitchDesktopFolder(0, 1);
    ASSERT_GT(readlink(desktop().c_str(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "Desktops/Desktop2");
    ReleaseFolderMenus();
}

}  // namespace

// The start-menu, toolbar, desktop and recents loaders, the autostart
// programs they collect, and the folder checks that reload them.
#include "config/folder_loaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/folder_checks.h"
#include "config/autostart_items.h"
#include "config/folder_menu.h"
#include "core/command_line.h"
#include "core/timer.h"
#include "harness/folder_fixture.h"
#include "shell/desktop_icon_set.h"

namespace {

using Strings = std::vector<std::string>;

// Writes .desktop files into the start-menu, toolbar, desktop and autostart folders, runs the
// loaders and looks at the global item lists and remembered folder times they leave. The folder
// checks decide by comparing modification times with the remembered ones, so the tests set those
// times by hand instead of waiting. The lists and settings are globals: TearDown releases the
// menus, and a test that points a list at an object of its own has to clear it before it returns.
class FolderLoaders : public harness::FolderFixture {
protected:
    void SetUp() override {
        FolderFixture::SetUp();
        startMenu = GetZorDir(ZOR_DIR_STARTMENU);
        toolbar = GetZorDir(ZOR_DIR_TOOLBAR);
        desktop = GetZorDir(ZOR_DIR_DESKTOP);
        ZorMakeDirs(startMenu, 0700);
        ZorMakeDirs(toolbar, 0700);
        ZorMakeDirs(desktop, 0700);
        gDmAvailable = true;
        gLightPlatform = false;
        UsePager = true;
        // Two by two gives four pages.
        PagingSize = {2, 2};
    }
    void TearDown() override {
        ReleaseFolderMenus();
        FolderFixture::TearDown();
    }
    std::string startMenu, toolbar, desktop;
};

TEST_F(FolderLoaders, EmptyStartMenuIsExitAlone) {
    LoadStartMenu();
    ASSERT_NE(gStartMenuItems, nullptr);
    // The pointers are compared, so the list has to be the exit item itself and not a copy with
    // the same name.
    EXPECT_EQ(gStartMenuItems, ExitMenuItem());
    EXPECT_EQ(gStartMenuItems->next, nullptr);
    EXPECT_STREQ(gStartMenuItems->name, "Exit");
    EXPECT_EQ(gStartMenuItems->function, 2u);
    EXPECT_EQ(gStartMenuExtraDirs.count, 0);
    EXPECT_EQ(gRecentsItems, nullptr);
}

TEST_F(FolderLoaders, StartMenuRecentsAndTheChangeUserItem) {
    Put(startMenu + "/app.desktop", App("App", "app"));
    Put(startMenu + "/user.desktop", App("Switch user", "ZORWM_CHANGE_USER"));
    Put(startMenu + "/recents/last.desktop", App("Last", "last"));
    Put(startMenu + "/tools/t.desktop", App("T", "t"));
    LoadStartMenu();
    // The sub-folders come before the programs, although their files were written last.
    EXPECT_EQ(Names(gStartMenuItems), (Strings{"recents", "tools", "App", "Switch user"}));
    ASSERT_NE(gRecentsItems, nullptr);
    EXPECT_STREQ(gRecentsItems->name, "recents");
    // The sub-folders recents and tools are both remembered, so that the start-menu check can
    // watch their times.
    EXPECT_EQ(gStartMenuExtraDirs.count, 2);
    // The caller frees the children it had.
    PruneMenuItems(gRecentsItems->children, MI_STATIC);
    LoadRecents();
    EXPECT_EQ(Names(gRecentsItems->children), (Strings{"Last"}));

    // Without a display manager there is no other user to change to.
    ReloadStartMenu();
    ReleaseFolderMenus();
    // The flag changes between the release and the next load, which then drops the entry whose
    // command is ZORWM_CHANGE_USER and keeps the other three.
    gDmAvailable = false;
    LoadStartMenu();
    EXPECT_EQ(Names(gStartMenuItems), (Strings{"recents", "tools", "App"}));
}

TEST_F(FolderLoaders, ToolbarKeepsPagingEntriesOfExistingPages) {
    Put(toolbar + "/page5.desktop", App("Page 5", "duz-ezavez ZORWM_GOTO_PAGING 5"));
    Put(toolbar + "/page2.desktop", App("Page 2", "duz-ezavez ZORWM_GOTO_PAGING 2"));
    Put(toolbar + "/sep.desktop", App("Sep", "ZORWM_SEPARATOR"));
    Put(toolbar + "/term.desktop", App("Term", "xterm"));
    // The grid size limits the page numbers: 3x2 has six pages and keeps 2 and 5, 2x2 has four and
    // drops 5. Without the pager both go, and the ordinary program stays in each row.
    struct Case {
        bool pager;
        int cols, rows;
        Strings names;
    } cases[] = {
        {true, 3, 2, {"Page 2", "Page 5", "Term"}},
        {true, 2, 2, {"Page 2", "Term"}},
        {false, 3, 2, {"Term"}},
    };
    for (const Case& c : cases) {
        UsePager = c.pager;
        PagingSize = {c.cols, c.rows};
        ReloadToolbarFolder();
        EXPECT_EQ(Names(gToolbarItems), c.names) << c.cols << "x" << c.rows;
    }
}

TEST_F(FolderLoaders, WithoutUseDesktopNothingIsTouched) {
    Put(startMenu + "/app.desktop", App("App", "app"));
    Put(toolbar + "/term.desktop", App("Term", "xterm"));
    Put(desktop + "/doc.desktop", App("Doc", "doc"));
    UseDesktop = false;
    MenuItem marker{};
    InitMenuItem(&marker);
    marker.flags = MI_STATIC;
    // One local item stands in all three lists, so a loader that replaced or freed a list would
    // show as a changed pointer.
    gStartMenuItems = gToolbarItems = gDesktopItems = &marker;
    gStartMenuFolderMtime = 0;
    LoadStartMenu();
    LoadToolbarFolder();
    LoadDesktopFolder();
    LoadRecents();
    EXPECT_EQ(gStartMenuItems, &marker);
    EXPECT_EQ(gToolbarItems, &marker);
    EXPECT_EQ(gDesktopItems, &marker);
    EXPECT_EQ(gStartMenuFolderMtime, 0);
    // The marker ends with this test, and TearDown would otherwise release lists that still point
    // at it.
    gStartMenuItems = gToolbarItems = gDesktopItems = nullptr;
    UseDesktop = true;
}

TEST_F(FolderLoaders, DesktopFolderAndItsCheck) {
    Put(desktop + "/doc.desktop", App("Doc", "doc"));
    LoadDesktopFolder();
    EXPECT_EQ(Names(gDesktopItems), (Strings{"Doc"}));
    time_t loaded = gDesktopFolderMtime;
    EXPECT_FALSE(CheckDesktopDir(false));

    // A folder time that went back (a restored backup) only lowers the
    // remembered time.
    SetTime(desktop, loaded - 100);
    // Adding a file sets the folder's time to now, so the old time has to be set again afterwards.
    Put(desktop + "/new.desktop", App("New", "new"));
    SetTime(desktop, loaded - 100);
    EXPECT_FALSE(CheckDesktopDir(false));
    // With the lower value remembered, a later change dated loaded - 50 would count as newer
    // again.
    EXPECT_EQ(gDesktopFolderMtime, loaded - 100);
    EXPECT_EQ(Names(gDesktopItems), (Strings{"Doc"}));

    SetTime(desktop, loaded + 100);
    EXPECT_TRUE(CheckDesktopDir(false));
    EXPECT_EQ(Names(gDesktopItems), (Strings{"Doc", "New"}));
    EXPECT_EQ(gDesktopFolderMtime, loaded + 100);
    // Forced: reloads whatever the time; busy: nothing.
    EXPECT_TRUE(CheckDesktopDir(true));
    // The busy flag wins even over a forced check.
    gDesktopReloading = true;
    EXPECT_FALSE(CheckDesktopDir(true));
    gDesktopReloading = false;
}

TEST_F(FolderLoaders, StartMenuCheckOrder) {
    Put(startMenu + "/sub/a.desktop", App("A", "a"));
    LoadStartMenu();
    ASSERT_EQ(gStartMenuExtraDirs.count, 1);
    std::string sub = startMenu + "/sub";
    // Later than the system's applications folder, which decides last.
    struct stat apps;
    bool haveApps = stat("/usr/share/applications", &apps) == 0;
    // With these times 1000 seconds past the applications folder, that folder cannot cause the
    // reloads in (a) and (b).
    time_t base = haveApps ? apps.st_mtime + 1000 : time(nullptr);
    SetTime(startMenu, base);
    SetTime(sub, base);
    // A time equal to the remembered one is not newer.
    gStartMenuFolderMtime = base;
    EXPECT_FALSE(CheckStartMenuDirs(false)) << "(nothing newer)";

    // (a) the start-menu folder itself.
    SetTime(startMenu, base + 10);
    EXPECT_TRUE(CheckStartMenuDirs(false));
    EXPECT_LE(gStartMenuFolderMtime, base + 10);

    // (b) a sub-folder read by the loader: its time is remembered.
    SetTime(startMenu, base);
    SetTime(sub, base + 20);
    // The remembered time lies between the two folders: the start-menu folder at base is older and
    // cannot cause the reload, the sub-folder at base + 20 can.
    gStartMenuFolderMtime = base + 5;
    EXPECT_TRUE(CheckStartMenuDirs(false));
    EXPECT_EQ(gStartMenuFolderMtime, base + 20);

    // (c) the system's applications folder: the start-menu folder takes its time.
    if (!haveApps) GTEST_SKIP() << "no /usr/share/applications";
    // Both user folders are now 1000 seconds older than the applications folder, which is thus the
    // only newer one.
    base = apps.st_mtime - 1000;
    SetTime(startMenu, base);
    SetTime(sub, base);
    gStartMenuFolderMtime = base;
    EXPECT_TRUE(CheckStartMenuDirs(false));
    EXPECT_EQ(gStartMenuFolderMtime, apps.st_mtime);
    struct stat st;
    ASSERT_EQ(stat(startMenu.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, apps.st_mtime);
    // The start-menu folder now carries the same time, so the second check finds nothing newer;
    // otherwise every periodic check would reload.
    EXPECT_FALSE(CheckStartMenuDirs(false));
}

// Even forced checks return false without the configuration folder, and each names itself in its
// message.
TEST_F(FolderLoaders, ChecksNeedTheConfigurationFolder) {
    std::string config = GetZorDir(ZOR_DIR_CONFIG);
    ASSERT_EQ(system(("rm -rf '" + config + "'").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckStartMenuDirs(true));
    EXPECT_FALSE(CheckToolbarDir(true));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("CheckStartMenuDirs(): no .zor directory found"), std::string::npos);
    EXPECT_NE(err.find("CheckToolbarDir(): no .zor directory found"), std::string::npos);
}

TEST_F(FolderLoaders, PeriodicCheckStaysQueuedOnce) {
    Timer timer;
    Timer* saved = gTimer;
    // A timer of the test's own makes Count see only what CheckFoldersTimer queues. The saved one
    // must be back before the local timer ends.
    gTimer = &timer;
    int delay = CheckDirDelay;
    CheckDirDelay = 30;
    // Each call queues the check anew, so the entry of the call before has to be replaced and not
    // added to.
    for (int i = 0; i < 3; ++i) CheckFoldersTimer();
    EXPECT_EQ(timer.Count(), 1);
    CheckDirDelay = 0;
    // The queue is emptied first, so a count of zero shows that a delay of 0 queues nothing.
    timer.ResetAllTimeouts();
    CheckFoldersTimer();
    EXPECT_EQ(timer.Count(), 0);
    CheckDirDelay = delay;
    gTimer = saved;
}

// LoadStartMenu also collects the autostart programs, so these tests call it and then read
// gAutostartItems.
class Autostart : public FolderLoaders {
protected:
    // Inside these tests this name hides the C library's system().
    std::string system() const { return tmp / "etc/autostart"; }
    std::string local() const { return home + "/.config/autostart"; }
    // Gives the commands in list order, which is the order the sorting test checks.
    Strings Collected() const {
        Strings v;
        for (const MenuItem* m = gAutostartItems; m; m = m->next) v.push_back(m->exec);
        return v;
    }
};

// Five commands are left. A local file replaces the system file of the same name, and one with
// Hidden=true removes it altogether. OnlyShowIn for another desktop and the disabled key drop an
// entry, while NoDisplay does not.
TEST_F(Autostart, LocalEntriesReplaceAndHideSystemOnes) {
    Put(system() + "/panel.desktop", App("Panel", "panel"));
    Put(system() + "/hidden-by-user.desktop", App("H", "system-h"));
    Put(system() + "/replaced.desktop", App("R", "system-r"));
    Put(system() + "/gnome.desktop", App("G", "gnome-only", "OnlyShowIn=GNOME;\n"));
    Put(system() + "/nodisplay.desktop", App("N", "nodisplay", "NoDisplay=true\n"));
    Put(system() + "/disabled.desktop", App("D", "disabled", "X-GNOME-Autostart-enabled=false\n"));
    Put(local() + "/hidden-by-user.desktop", App("H", "local-h", "Hidden=true\n"));
    Put(local() + "/replaced.desktop", App("R", "local-r"));
    Put(local() + "/mine.desktop", App("Mine", "mine"));
    // An executable without a desktop entry is collected too, with its quoted path as the command.
    Put(local() + "/script.sh", "#!/bin/sh\n", 0755);
    testing::internal::CaptureStderr();
    LoadStartMenu();
    std::string err = testing::internal::GetCapturedStderr();
    Strings got = Collected();
    // The order is not what this test is about, so it is sorted out of the comparison; the quote
    // sorts before the letters.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
              (Strings{"'" + local() + "/script.sh'", "local-r", "mine", "nodisplay", "panel"}));
    EXPECT_NE(err.find("Hidden or not for zor system autostart item: " + system() +
                       "/gnome.desktop ignored"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Added to autostart: " + local() + "/mine.desktop"), std::string::npos);
    EXPECT_NE(
        err.find("System autostart item is duplicated by local: " + system() + "/replaced.desktop"),
        std::string::npos);

    // Reading again after start-up collects nothing more.
    gStartupFinished = true;
    ReloadStartMenu();
    EXPECT_EQ(Collected().size(), 5u);
}

TEST_F(Autostart, SortOrderOfTheFolderOrdersThem) {
    for (const char* n : {"a", "b", "c"})
        Put(local() + "/" + std::string(n) + ".desktop", App(n, n));
    // The order c, a, b is neither alphabetical nor the order of writing, so it can hardly come
    // out by chance.
    Put(local() + "/.directory",
        "[Desktop Entry]\nType=Directory\nName=A\nSortOrder=c.desktop;a.desktop;b.desktop;\n");
    LoadStartMenu();
    EXPECT_EQ(Collected(), (Strings{"c", "a", "b"}));
}

TEST_F(Autostart, RunOnceAndNotAfterARestart) {
    std::string mark = tmp / "ran";
    Put(local() + "/touch.desktop", App("Touch", "touch '" + mark + "'"));
    gRestarted = true;
    LoadStartMenu();
    ASSERT_EQ(Collected().size(), 1u);
    // After a restart no program is started, yet the list is emptied, so a later call finds
    // nothing to run.
    EXPECT_EQ(RunAutostartItems(), 0);
    EXPECT_EQ(gAutostartItems, nullptr);
    gRestarted = false;
}

}  // namespace

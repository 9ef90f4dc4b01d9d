// The real dar-od with folders of desktop entries: autostart programs at
// the start of a session (once, not after a restart), per-page desktop
// folders, and hostile entries in the folders it reads.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/managed.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xlib.h>

#include "harness/xclient.h"

using namespace harness;

namespace {

// Prepares folders of desktop entries in the test's own tree, starts dar-od on them and judges it
// by its log, the files on disk and its CPU use. Autostart entries touch a file under the tree's
// root, so the presence of that mark tells whether an entry ran. Entries and changes to the rc
// file have to be in place before StartWm. After it the tests wait for marks, log lines or an idle
// X connection, since a check that something did not happen means little before then.
class FolderMenusTest : public WmTest {
protected:
    // The parent is the path up to its last slash, so the path needs one: /a/b/c.desktop makes
    // /a/b. The chmod gives exactly the mode asked for, whatever the umask took away at creation.
    void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
        harness::Run({"mkdir", "-p", path.substr(0, path.rfind('/'))});
        WriteFile(path, text);
        chmod(path.c_str(), mode);
    }
    static std::string App(const std::string& name, const std::string& exec,
                           const std::string& extra = "") {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
    }
    std::string Mark(const std::string& name) const { return tree->root() + "/" + name; }
    // lstat looks at the name itself, so a symlink counts even when its target is gone, and a FIFO
    // is found without being opened.
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    std::string SystemAutostart() const { return tree->root() + "/xdg/autostart"; }
    std::string LocalAutostart() const { return tree->home() + "/.config/autostart"; }
    // Sets a setting in the shipped main rc file of the tree.
    void SetRc(const std::string& from, const std::string& to) {
        std::string path = tree->system() + "/en.rar-orud";
        std::string rc = ReadFile(path);
        size_t at = rc.find(from);
        // A fatal assertion leaves only this helper: the test is marked as failed but goes on with
        // the file unchanged.
        ASSERT_NE(at, std::string::npos) << from;
        rc.replace(at, from.size(), to);
        WriteFile(path, rc);
    }
    // CPU seconds dar-od used so far.
    double CpuSeconds() {
        std::ifstream f("/proc/" + std::to_string(wm->pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The second field is the program's name in parentheses and can itself hold spaces or
        // parentheses, so splitting begins two characters after the last closing one, at field 3.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        // Fields 14 and 15 are user and system time in clock ticks: at 100 ticks a second, 30 and
        // 20 make 0.5 seconds.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    void ExpectXtermManaged() {
        XClient x(xvfb->display());
        ASSERT_TRUE(x.ok());
        Env env = tree->env(xvfb->display());
        // The 30 seconds of sleep outlast the 20 seconds of polling below, so the window does not
        // close by itself while it is being looked for.
        pid_t term = Spawn({"xterm", "-T", "later-xterm", "-e", "sleep", "30"}, env, "", "");
        bool managed = WaitUntil(
            [&] {
                return harness::Run({"wmctrl", "-l"}, env).out.find("later-xterm") !=
                       std::string::npos;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(managed) << wm->Log();
        kill(term, SIGTERM);
        WaitExit(term, std::chrono::seconds(10));
    }
};

TEST_F(FolderMenusTest, AutostartProgramsRunOncePerSession) {
    Put(LocalAutostart() + "/local.desktop", App("Local", "touch " + Mark("ran-local")));
    Put(SystemAutostart() + "/system.desktop", App("System", "touch " + Mark("ran-system")));
    Put(SystemAutostart() + "/hidden.desktop", App("Hidden", "touch " + Mark("ran-hidden")));
    // The local entry of the same file name has to switch off the system one too: neither of the
    // two marks may appear.
    Put(LocalAutostart() + "/hidden.desktop",
        App("Hidden", "touch " + Mark("ran-hidden-local"), "Hidden=true\n"));
    Put(SystemAutostart() + "/replaced.desktop",
        App("Replaced", "touch " + Mark("ran-replaced-system")));
    Put(LocalAutostart() + "/replaced.desktop", App("Replaced", "touch " + Mark("ran-replaced")));
    Put(SystemAutostart() + "/gnome.desktop",
        App("Gnome", "touch " + Mark("ran-gnome"), "OnlyShowIn=GNOME;\n"));
    // This order differs from the alphabetical one (local, replaced, system), so sorting by name
    // could not satisfy the comparisons of log positions below.
    Put(LocalAutostart() + "/.directory",
        "[Desktop Entry]\nType=Directory\nName=Autostart\n"
        "SortOrder=replaced.desktop;system.desktop;local.desktop;\n");
    StartWm({}, {{"XDG_CURRENT_DESKTOP", ""}});
    for (const char* f : {"ran-local", "ran-system", "ran-replaced"})
        EXPECT_TRUE(WaitUntil([&] { return Exists(Mark(f)); })) << f << "\n" << wm->Log();
    std::string log = wm->Log();
    EXPECT_NE(log.find("Added to autostart: " + LocalAutostart() + "/local.desktop"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Hidden or not for zor system autostart item: " + SystemAutostart() +
                       "/gnome.desktop ignored"),
              std::string::npos)
        << log;
    // The folder's SortOrder decides the order of the runs.
    size_t replaced = log.find("autostart item Replaced run touch " + Mark("ran-replaced"));
    size_t system = log.find("autostart item System run touch " + Mark("ran-system"));
    size_t local = log.find("autostart item Local run touch " + Mark("ran-local"));
    // Checking the last position is enough: npos is the greatest size_t, so a missing Replaced or
    // System line fails one of the two comparisons that follow.
    ASSERT_NE(local, std::string::npos) << log;
    EXPECT_LT(replaced, system);
    EXPECT_LT(system, local);
    for (const char* f : {"ran-hidden", "ran-hidden-local", "ran-replaced-system", "ran-gnome"})
        EXPECT_FALSE(Exists(Mark(f))) << f;

    // A restarted dar-od starts none of them again.
    unlink(Mark("ran-local").c_str());
    // The mark is removed before the signal, so a second run of the entry would show by making it
    // again.
    ASSERT_EQ(kill(wm->pid(), SIGHUP), 0);
    ASSERT_TRUE(WaitUntil([&] { return CountInLog(wm->Log(), "restart \"") >= 1; })) << wm->Log();
    // The log goes on across the restart, so the second start shows as a second config reading.
    // Checking earlier could miss a program started late.
    ASSERT_TRUE(WaitUntil([&] {
        return CountInLog(wm->Log(), "after config reading") >= 2 &&
               RootIsRedirected(xvfb->display());
    })) << wm->Log();
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(WaitIdle(x));
    // The count covers both starts: one line from the first, none from the second.
    EXPECT_EQ(CountInLog(wm->Log(), "autostart item Local run"), 1u) << wm->Log();
    EXPECT_FALSE(Exists(Mark("ran-local")));
}

TEST_F(FolderMenusTest, EachPageHasItsDesktopFolder) {
    SetRc("PagerMultiDesktop = false", "PagerMultiDesktop = true");
    std::string apps = tree->root() + "/share/applications";
    Put(apps + "/util.desktop", App("Util", "util", "Categories=Utility;\n"));
    Put(apps + "/excluded.desktop", App("Excluded", "excluded", "Categories=Utility;\n"));
    Put(apps + "/game.desktop", App("Game", "game", "Categories=Game;\n"));
    // util and excluded both match the category, and the second is taken out by name; game does
    // not match. Only util.desktop may land in the page's folder.
    Put(tree->system() + "/Desktops/Desktop2/.directory",
        "[Desktop Entry]\nType=Directory\nName=Tools\nCategories=Utility;!excluded.desktop;\n");
    StartWm({}, {{"XDG_DATA_DIRS", tree->root() + "/share:/usr/share"}});
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(WaitIdle(x));
    std::string desktops = tree->home() + "/Desktops";
    for (int n = 1; n <= 4; ++n) {
        std::string page = desktops + "/Desktop" + std::to_string(n);
        struct stat st;
        ASSERT_EQ(stat(page.c_str(), &st), 0) << page << "\n" << wm->Log();
        EXPECT_EQ(st.st_mode & 07777, 0700u) << page;
        // Page 2 takes its .directory from the test's own file, so the checks of the generated
        // text leave it out.
        if (n == 2) continue;
        std::string text = ReadFile(page + "/.directory");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
        RunResult r = harness::Run({"desktop-file-validate", page + "/.directory"});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
    }
    EXPECT_TRUE(Exists(desktops + "/Desktop2/util.desktop"));
    EXPECT_FALSE(Exists(desktops + "/Desktop2/excluded.desktop"));
    EXPECT_FALSE(Exists(desktops + "/Desktop2/game.desktop"));
    char link[256] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back keep the result a
    // valid string.
    ASSERT_GT(readlink((tree->home() + "/Desktop").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "Desktops/Desktop1");

    // Idle: its own writes in the watched folders start no reloads.
    double before = CpuSeconds();
    usleep(2500 * 1000);  // a span of idle time is what is measured
    EXPECT_LT(CpuSeconds() - before, 0.5) << wm->Log();
}

TEST_F(FolderMenusTest, ADesktopFolderWithFilesStays) {
    // Makes Desktop a real folder, so the symlink dar-od wants there fails with EEXIST and the
    // user's file has to survive.
    Put(tree->home() + "/Desktop/notes.txt", "mine");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Can't symlink(" + tree->home() + "/Desktops/Desktop1," +
                               tree->home() + "/Desktop) due to: File exists"))
        << wm->Log();
    EXPECT_EQ(ReadFile(tree->home() + "/Desktop/notes.txt"), "mine");
}

TEST_F(FolderMenusTest, HostileEntriesInTheFoldersItReads) {
    std::string startMenu = tree->home() + "/.zor/startmenu";
    std::string desktop = tree->home() + "/Desktop";
    for (const std::string& dir : {desktop, startMenu, LocalAutostart()}) {
        // Comes first because Put creates the folder that the mkfifo and symlink calls need.
        Put(dir + "/ok.desktop", App("Fine", "true"));
        // Opening a FIFO for reading blocks until a writer comes, and none does here.
        ASSERT_EQ(mkfifo((dir + "/fifo.desktop").c_str(), 0644), 0);
        // Reading this one to its end would never finish.
        ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.desktop").c_str()), 0);
        Put(dir + "/huge.desktop", App("Huge", "true"));
        // Grows the file to 52428800 bytes, a valid entry followed by zeros, without writing them
        // out.
        ASSERT_EQ(truncate((dir + "/huge.desktop").c_str(), 50 << 20), 0);
        // The length is given because the text holds a NUL, at which the plain constructor would
        // stop after 21 characters.
        Put(dir + "/nul.desktop", std::string("[Desktop Entry]\nName=\0\nExec=x\n", 30));
        Put(dir + "/$(touch " + Mark("named") + ").desktop", App("N\xff", "true"));
        Put(dir + "/quote'\"\nname.sh", "#!/bin/sh\n", 0755);
        ASSERT_EQ(symlink(".", (dir + "/self").c_str()), 0);
        harness::Run({"mkdir", "-p", dir + "/a/b"});
        // From a/b two levels up is the folder itself, so a walk that follows links would go round
        // through a/b/grand without end, as it would through self.
        ASSERT_EQ(symlink("../..", (dir + "/a/b/grand").c_str()), 0);
    }
    Put(desktop + "/noeq.desktop", "[Desktop Entry]\nType Application\nName\nExec=true\n");
    Put(desktop + "/caf\xe9.desktop", App("Caf\xe9", "true"));
    for (int i = 0; i < 5000; ++i)
        WriteFile(desktop + "/many" + std::to_string(i) + ".desktop", App("Many", "true"));
    auto start = std::chrono::steady_clock::now();
    StartWm();
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(WaitIdle(x));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::string log = wm->Log();
    // Each check takes another pair of folder and bad entry, so the three together touch every
    // folder prepared above.
    EXPECT_NE(log.find(desktop + "/fifo.desktop skipped"), std::string::npos) << log;
    EXPECT_NE(log.find(LocalAutostart() + "/zero.desktop skipped"), std::string::npos) << log;
    EXPECT_NE(log.find(startMenu + "/huge.desktop skipped"), std::string::npos) << log;
    EXPECT_FALSE(Exists(Mark("named")));
    ExpectXtermManaged();
}

}  // namespace

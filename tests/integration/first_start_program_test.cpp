// A new user's first start with the platform's first-start program on the
// search path: the desktop shows home, documents, trash, a terminal and a
// text editor, the quick-launch folder gets its launchers, and what the user
// had or changed afterwards is never replaced, not even by another first
// start.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "harness/darod.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness/xclient.h"

using namespace harness;

namespace {

const std::vector<std::string> kDesktopFiles = {"myhome.desktop", "mydoc.desktop",
                                                "mytrash.desktop", "terminal.desktop",
                                                "text-editor.desktop"};
const std::vector<std::string> kToolbarFiles = {"show-desktop.desktop", "home.desktop",
                                                "terminal.desktop", "text-editor.desktop"};

class FirstStartProgramTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        tree->UseFirstStartProgram();
        // The shipped wallpaper that the harness leaves out.
        harness::Run({"cp", std::string(DAROD_SOURCE_DIR) + "/data/wallpapers/zor-default.png",
                      Wallpaper()});
    }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
    }
    std::string Home() const { return tree->home(); }
    std::string Wallpaper() const { return tree->system() + "/wallpapers/zor-default.png"; }
    std::string Page1() const { return Home() + "/Desktops/Desktop1"; }
    std::string Toolbar() const { return Home() + "/.zor/toolbar"; }
    static bool Exists(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
    void Start() {
        StartWm();
        x = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
    }
    // A fresh dar-od process for the next start of the same user.
    void StopAndRenew() {
        x.reset();
        ASSERT_EQ(wm->Stop(), 0) << wm->Log();
        ExpectCleanLog();
        wm = std::make_unique<DarOd>(*tree, xvfb->display());
    }
    // The desktop icons: mapped override-redirect input windows on the root,
    // named by their titles, with their places.
    std::map<std::string, XPoint> Icons() {
        std::map<std::string, XPoint> m;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &kids, &n)) return m;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), kids[i], &a) || !a.override_redirect ||
                a.c_class != InputOnly || a.map_state != IsViewable)
                continue;
            char* name = nullptr;
            if (XFetchName(x->dpy(), kids[i], &name) && name) {
                m[name] = XPoint{static_cast<short>(a.x), static_cast<short>(a.y)};
                XFree(name);
            }
        }
        if (kids) XFree(kids);
        return m;
    }
    // Every file of the folder with its content.
    std::map<std::string, std::string> Files(const std::string& folder) {
        std::map<std::string, std::string> m;
        RunResult r = harness::Run({"find", folder, "-type", "f", "-printf", "%P\\n"});
        size_t start = 0;
        for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string name = r.out.substr(start, end - start);
            m[name] = ReadFile(folder + "/" + name);
        }
        return m;
    }
    std::unique_ptr<XClient> x;
};

TEST_F(FirstStartProgramTest, FillsTheNewUsersDesktopAndQuickLaunchOnce) {
    Start();
    ASSERT_TRUE(wm->WaitForLog("the first start helper-script")) << wm->Log();
    std::map<std::string, XPoint> icons;
    ASSERT_TRUE(x->WaitFor([&] { return (icons = Icons()).size() == 5; })) << icons.size();
    for (const char* title : {"Home", "Documents", "Trash", "Terminal", "Text editor"})
        EXPECT_EQ(icons.count(title), 1u) << title;
    // The folder's order, down the first column.
    EXPECT_EQ(icons["Home"].x, icons["Trash"].x);
    EXPECT_LT(icons["Home"].y, icons["Documents"].y);
    EXPECT_LT(icons["Documents"].y, icons["Trash"].y);
    for (const std::string& f : kDesktopFiles) EXPECT_TRUE(Exists(Page1() + "/" + f)) << f;
    for (const std::string& f : kToolbarFiles) EXPECT_TRUE(Exists(Toolbar() + "/" + f)) << f;
    // The desktop folder is page 1's, as dar-od links it.
    char target[4096];
    ssize_t n = readlink((Home() + "/Desktop").c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(target, static_cast<size_t>(n)), "Desktops/Desktop1");
    // The wallpaper chosen for the new user is written down at once: a
    // restart (which writes nothing back) and the next start keep it.
    EXPECT_NE(ReadFile(Home() + "/.zor/theme/current.themerc")
                  .find("\nWallPaper = \"" + Wallpaper() + "\"\n"),
              std::string::npos);

    // The user changes the desktop: one launcher goes, one is rewritten,
    // a file comes.
    StopAndRenew();
    ASSERT_EQ(unlink((Page1() + "/terminal.desktop").c_str()), 0);
    ASSERT_TRUE(WriteFile(Page1() + "/myhome.desktop",
                          "[Desktop Entry]\nType=Application\nName=My place\nExec=true\n"));
    ASSERT_TRUE(WriteFile(Page1() + "/notes.txt", "mine\n"));
    ASSERT_EQ(unlink((Toolbar() + "/show-desktop.desktop").c_str()), 0);
    const std::map<std::string, std::string> desktop = Files(Page1()), toolbar = Files(Toolbar());

    // A later start is no first start; one that is (the main rc file lost)
    // runs the program again, and it still adds nothing.
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "main rc file lost" : "second start");
        if (lost) {
            ASSERT_EQ(unlink((Home() + "/.zor/en.rar-orud").c_str()), 0);
        }
        Start();
        ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
        EXPECT_EQ(wm->Log().find("the first start helper-script") != std::string::npos, lost)
            << wm->Log();
        ASSERT_TRUE(x->WaitFor([&] { return (icons = Icons()).size() == 5; })) << icons.size();
        EXPECT_EQ(icons.count("My place"), 1u);
        EXPECT_EQ(icons.count("Terminal"), 0u);
        StopAndRenew();
        std::map<std::string, std::string> now = Files(Page1());
        // dar-od keeps the icon places in the folder's .directory.
        now.erase(".directory");
        std::map<std::string, std::string> before = desktop;
        before.erase(".directory");
        EXPECT_EQ(now, before);
        EXPECT_EQ(Files(Toolbar()), toolbar);
    }
}

TEST_F(FirstStartProgramTest, LeavesADesktopFolderWithTheUsersFilesAlone) {
    ASSERT_EQ(mkdir((Home() + "/Desktop").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(Home() + "/Desktop/report.txt", "mine\n"));
    Start();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    std::map<std::string, XPoint> icons;
    ASSERT_TRUE(x->WaitFor([&] { return (icons = Icons()).size() == 1; })) << icons.size();
    EXPECT_EQ(icons.count("report.txt"), 1u);
    std::map<std::string, std::string> files = Files(Home() + "/Desktop");
    files.erase(".directory");
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"report.txt", "mine\n"}}));
    for (const std::string& f : kDesktopFiles) EXPECT_FALSE(Exists(Page1() + "/" + f)) << f;
    // The quick-launch folder was new: it is filled all the same.
    for (const std::string& f : kToolbarFiles) EXPECT_TRUE(Exists(Toolbar() + "/" + f)) << f;
}

// A damaged current theme file is restored with the wallpaper the user had:
// the one the damaged file still names, else the new user's default again.
TEST_F(FirstStartProgramTest, ThemeFileRepairKeepsTheWallpaper) {
    const std::string current = Home() + "/.zor/theme/current.themerc";
    const std::string mine = tree->root() + "/mine.png";
    ASSERT_EQ(harness::Run({"convert", "-size", "64x64", "xc:#20c040", mine}).code, 0);
    struct Case {
        std::string damaged;
        std::string wallpaper;
        bool green;
    } cases[] = {{"; broken\nWallPaper = \"" + mine + "\"\nDecor", mine, true},
                 {"; broken\n", Wallpaper(), false}};
    // Whether the root shows the green picture anywhere on a coarse grid.
    auto green = [&] {
        XImage* img = XGetImage(x->dpy(), x->root(), 0, 0, 1280, 1024, AllPlanes, ZPixmap);
        if (!img) return false;
        bool seen = false;
        for (int yy = 0; yy < 1024 && !seen; yy += 8)
            for (int xx = 0; xx < 1280 && !seen; xx += 8)
                seen = (XGetPixel(img, xx, yy) & 0xffffff) == 0x20c040;
        XDestroyImage(img);
        return seen;
    };
    Start();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        StopAndRenew();
        ASSERT_TRUE(WriteFile(current, c.damaged));
        Start();
        ASSERT_TRUE(wm->WaitForLog("restored now!")) << wm->Log();
        EXPECT_TRUE(x->WaitFor([&] {
            return ReadFile(current).find("\nWallPaper = \"" + c.wallpaper + "\"\n") !=
                   std::string::npos;
        })) << ReadFile(current);
        // Shown on the root.
        EXPECT_TRUE(x->WaitFor([&] { return green() == c.green; }));
        EXPECT_GE(ReadFile(current).size(), 500u);
    }
}

}  // namespace

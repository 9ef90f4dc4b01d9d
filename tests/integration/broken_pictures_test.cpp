// Broken picture files where dar-od reads them from outside: a decoration
// theme whose picture is cut short, chosen at run time or named in the rc
// and kept through a restart, and a cut-short icon in $HOME that the icon
// search finds. dar-od refuses the picture, says so, and keeps framing.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "harness/dialog_probe.h"
#include "harness/process.h"
#include "harness/restart.h"

namespace {

using harness::WinOpsTest;

class BrokenPicturesTest : public WinOpsTest {
protected:
    // The shipped theme copied as a user theme with frameAT.xpm cut to its
    // first 60 bytes.
    std::string CutTheme() {
        const std::string dir = tree->home() + "/.zor/decorations";
        mkdir((tree->home() + "/.zor").c_str(), 0700);
        mkdir(dir.c_str(), 0700);
        const std::string theme = dir + "/cut";
        EXPECT_TRUE(
            harness::CopyTree(std::string(DAROD_SOURCE_DIR) + "/data/decorations/slate", theme));
        const std::string file = theme + "/frameAT.xpm";
        EXPECT_TRUE(harness::WriteFile(file, harness::ReadFile(file).substr(0, 60)));
        return "cut";
    }
    // A terminal of its own process is framed.
    bool XtermFramed(const std::string& name) {
        harness::TempDir out;
        pid_t pid = harness::Spawn({"xterm", "-name", name, "-e", "sleep", "60"},
                                   tree->env(xvfb->display()), out / "out", out / "err");
        Window client = 0;
        bool framed = harness::WaitUntil([&] {
            client = harness::FindClient(*x, name);
            return client && FrameOf(client);
        });
        kill(pid, SIGTERM);
        return framed;
    }
};

TEST_F(BrokenPicturesTest, ACutThemePictureChosenAtRunTimeIsRefused) {
    const std::string theme = CutTheme();
    StartWithFifo();
    Send("ZORWM_UPDATE_VAL DecorTheme " + theme);
    EXPECT_TRUE(wm->WaitForLog("Can't load decorations item frameAT.xpm")) << wm->Log();
    ASSERT_TRUE(wm->Alive()) << wm->Log();
    EXPECT_TRUE(WaitFramed(MapWindow(100, 100, 200, 100, "after-theme"))) << wm->Log();
    // Imlib2 was limited to the loaders of the decoded formats.
    EXPECT_EQ(wm->Log().find("loaders could not be limited"), std::string::npos) << wm->Log();
}

TEST_F(BrokenPicturesTest, ACutThemePictureNamedInTheRcLetsEveryStartFrame) {
    const std::string theme = CutTheme();
    StartWithFifo({"DecorTheme = \"" + theme + "\""});
    EXPECT_TRUE(wm->WaitForLog("Can't load decorations item frameAT.xpm")) << wm->Log();
    EXPECT_TRUE(XtermFramed("first-start")) << wm->Log();
    ASSERT_EQ(kill(wm->pid(), SIGHUP), 0);
    ASSERT_TRUE(harness::WaitForRestart(*wm, xvfb->display(), fifo, 1)) << wm->Log();
    EXPECT_TRUE(XtermFramed("after-restart")) << wm->Log();
}

// The power choices look for their icons along the icon search, which ends
// in $HOME.
TEST_F(BrokenPicturesTest, ACutIconInHomeLeavesThePowerChoicesUp) {
    // XPM text cut short under a PNG's name.
    const std::string png = tree->home() + "/lock_lock.png";
    std::string whole =
        harness::ReadFile(std::string(DAROD_SOURCE_DIR) + "/data/decorations/slate/frameAT.xpm");
    ASSERT_GT(whole.size(), 60u);
    ASSERT_TRUE(harness::WriteFile(png, whole.substr(0, 60)));
    StartWithFifo();
    Send("ZORWM_POSTPONE");
    harness::DialogWindows d = harness::WaitDialog(x->dpy(), "Postpone session");
    EXPECT_NE(d.body, 0u) << wm->Log();
    ASSERT_TRUE(wm->Alive()) << wm->Log();
    ASSERT_TRUE(harness::SendKeys(xvfb->display(), {"Escape"}));
    EXPECT_TRUE(WaitFramed(MapWindow(100, 100, 200, 100, "after-postpone"))) << wm->Log();
}

}  // namespace

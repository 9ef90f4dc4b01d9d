// Start-up steps after the configuration: the compositing decision on the
// server at hand and the inotify watches of the reloaded folders and files.
#include <dirent.h>
#include <unistd.h>

#include <string>

#include "harness/darod.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xlib.h>

#include "harness/xclient.h"

using namespace harness;

namespace {

// Replaces the value of a setting in the shipped system rc file.
void SetSystemSetting(const TestTree& tree, const std::string& key, const std::string& value) {
    const std::string rc = tree.system() + "/en.rar-orud";
    std::string text = ReadFile(rc);
    size_t p = text.find("\n" + key + " =");
    ASSERT_NE(p, std::string::npos) << key;
    text.replace(p + 1, text.find('\n', p + 1) - p - 1, key + " = " + value);
    ASSERT_TRUE(WriteFile(rc, text));
}

// The fdinfo texts of the process's inotify descriptors, joined.
std::string InotifyInfo(pid_t pid) {
    std::string out;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fdDir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char target[256];
        ssize_t n = readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::string(target) == "anon_inode:inotify")
            out += ReadFile("/proc/" + std::to_string(pid) + "/fdinfo/" + e->d_name);
    }
    closedir(d);
    return out;
}

class StartupStepsTest : public WmTest {};

TEST_F(StartupStepsTest, CompositingFollowsWhatTheServerOffers) {
    SetSystemSetting(*tree, "ThumbSize", "300");
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    // The first extension the server lacks, or "" when it has them all.
    std::string missing;
    const char* names[][2] = {{"RENDER", "No render extension"},
                              {"Composite", "No composite extension"},
                              {"DAMAGE", "No damage extension"},
                              {"XFIXES", "No XFixes extension"}};
    for (const auto& n : names) {
        int op, ev, err;
        if (!XQueryExtension(x.dpy(), n[0], &op, &ev, &err)) {
            missing = n[1];
            break;
        }
    }
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("upower: ")) << wm->Log();
    const std::string log = wm->Log();
    EXPECT_EQ(log.find("composite desabled"), std::string::npos) << log;
    EXPECT_NE(log.find("Zor desktop width=1280 height=1024 after config reading\n"),
              std::string::npos)
        << log;
    if (missing.empty()) {
        // Compositing is possible: the thumbnail size is held to its limit.
        EXPECT_NE(log.find("dar-od: Thumb  size 300 exceeeds max=250\n"), std::string::npos) << log;
    } else {
        EXPECT_NE(log.find("dar-od: " + missing), std::string::npos) << log;
        EXPECT_EQ(log.find("exceeeds max"), std::string::npos) << log;
    }
}

TEST_F(StartupStepsTest, FoldersAndSettingsFilesAreWatched) {
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("upower: ")) << wm->Log();
    EXPECT_NE(InotifyInfo(wm->pid()).find("mask:fc2"), std::string::npos) << InotifyInfo(wm->pid());
}

TEST_F(StartupStepsTest, NothingIsWatchedWithoutUseInotify) {
    SetSystemSetting(*tree, "UseInotify", "false");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("upower: ")) << wm->Log();
    EXPECT_EQ(InotifyInfo(wm->pid()).find("mask:fc2"), std::string::npos) << InotifyInfo(wm->pid());
}

class WideScreenStartupTest : public WmTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "3840x1080x24"}; }
};

TEST_F(WideScreenStartupTest, MoreThanTheLimitOfPixelsDisablesCompositing) {
    SetSystemSetting(*tree, "ThumbSize", "300");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("upower: ")) << wm->Log();
    const std::string log = wm->Log();
    EXPECT_NE(log.find("dar-od: Remote, nested or low resource session: composite desabled.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("exceeeds max"), std::string::npos) << log;
}

}  // namespace

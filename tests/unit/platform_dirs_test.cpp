// Folder layout of the platform layer: environment overrides and the
// private run folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness/process.h"
#include "zorcore.h"

namespace {

// Checks which paths GetZorDir returns for its numbers as the environment, the user-dirs.dirs file
// and the state of the run folder change. The fixture points HOME, the runtime folder and the
// system folder into one temporary tree. ResetZorDirs has to follow a change made after a look-up,
// or the next look-up could still answer from the earlier state. TearDown resets once more so that
// paths into this test's tree do not reach the next test in the same process.
class PlatformDirs : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (tmp / "home").c_str(), 1);
        mkdir((tmp / "home").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        mkdir((tmp / "run").c_str(), 0700);
        setenv("ZOR_SYSTEM_DIR", (tmp / "sys/").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        ResetZorDirs();
    }
    void TearDown() override { ResetZorDirs(); }
    harness::TempDir tmp;
};

TEST_F(PlatformDirs, FixedLayoutFollowsEnvironment) {
    std::string home = tmp / "home";
    // SetUp gave ZOR_SYSTEM_DIR a trailing slash; the path is expected without it, so that callers
    // can append "/name".
    EXPECT_EQ(std::string(GetZorDir(0)), tmp / "sys");
    EXPECT_EQ(std::string(GetZorDir(2)), home + "/.zor");
    EXPECT_EQ(std::string(GetZorDir(3)), home + "/.zor/theme");
    EXPECT_EQ(std::string(GetZorDir(4)), home + "/.zor/startmenu");
    EXPECT_EQ(std::string(GetZorDir(17)), home + "/.zor/toolbar");
    EXPECT_EQ(std::string(GetZorDir(18)), home);
    EXPECT_EQ(std::string(GetZorDir(6)), home + "/Desktop");
    EXPECT_EQ(std::string(GetZorDir(8)), home + "/.local/share/Trash/files");
    EXPECT_EQ(std::string(GetZorDir(14)), tmp / "sys/sounds");
    EXPECT_EQ(std::string(GetZorDir(25)), home + "/.config/autostart");
    // A number without a folder gives null, whether it lies between valid ones (5) or far above
    // them (99). Callers must test for that before building a string.
    EXPECT_EQ(GetZorDir(5), nullptr);
    EXPECT_EQ(GetZorDir(99), nullptr);

    // xdg-user-dirs' file moves the user folders; a relative entry is ignored.
    mkdir((home + "/.config").c_str(), 0700);
    harness::WriteFile(home + "/.config/user-dirs.dirs",
                       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                       "XDG_MUSIC_DIR=\"/srv/music\"\nXDG_VIDEOS_DIR=\"relative\"\n");
    ResetZorDirs();
    // $HOME is expanded and an absolute path is taken as it stands, while the ignored entry leaves
    // the default, Videos under the home folder.
    EXPECT_EQ(std::string(GetZorDir(6)), home + "/Рабочий стол");
    EXPECT_EQ(std::string(GetZorDir(20)), "/srv/music");
    EXPECT_EQ(std::string(GetZorDir(19)), home + "/Videos");

    setenv("ZOR_BIN_DIR", "/opt/zor/bin", 1);
    ResetZorDirs();
    EXPECT_STREQ(GetZorBinDir(), "/opt/zor/bin");
    unsetenv("ZOR_BIN_DIR");
    ResetZorDirs();
    // Without the override the folder depends on where the test program runs, so only a non-empty
    // answer can be expected.
    EXPECT_STRNE(GetZorBinDir(), "");
}

TEST_F(PlatformDirs, RunFolderIsCreatedPrivate) {
    std::string run = tmp / "run/dar-od";
    EXPECT_EQ(std::string(GetZorDir(1)), run);
    struct stat st;
    // lstat does not follow links, so a link to a directory would fail the S_ISDIR check that
    // follows.
    ASSERT_EQ(lstat(run.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing folder open to others is made private again.
    chmod(run.c_str(), 0755);
    ResetZorDirs();
    EXPECT_EQ(std::string(GetZorDir(1)), run);
    ASSERT_EQ(lstat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_RUNTIME_DIR it lives in /tmp under the user's id.
    unsetenv("XDG_RUNTIME_DIR");
    ResetZorDirs();
    EXPECT_EQ(std::string(GetZorDir(1)), "/tmp/dar-od-" + std::to_string(getuid()));
}

TEST_F(PlatformDirs, RunFolderRefusesLinkAndForeignOwner) {
    std::string run = tmp / "run/dar-od";
    std::string elsewhere = tmp / "elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    ASSERT_EQ(symlink(elsewhere.c_str(), run.c_str()), 0);
    // The link leads to a private folder of the same user, so being a link is the only ground for
    // refusal. The answer must be another folder, neither the link nor its target.
    const char* dir = GetZorDir(1);
    ASSERT_NE(dir, nullptr);
    EXPECT_NE(std::string(dir), run);
    EXPECT_EQ(std::string(dir).find(elsewhere), std::string::npos);
    struct stat st;
    // The substitute has to meet the same demands as the normal run folder: a real directory, the
    // user's own, mode 0700.
    ASSERT_EQ(lstat(dir, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Only root may give a folder away. Elsewhere the test ends here as skipped, after the link
    // half has run.
    if (geteuid() != 0) GTEST_SKIP() << "a foreign owner needs root";
    unlink(run.c_str());
    mkdir(run.c_str(), 0700);
    // The mode stays 0700, so the owner alone must make GetZorDir turn this folder down.
    ASSERT_EQ(chown(run.c_str(), 65534, 65534), 0);
    ResetZorDirs();
    dir = GetZorDir(1);
    ASSERT_NE(dir, nullptr);
    EXPECT_NE(std::string(dir), run);
    ASSERT_EQ(lstat(dir, &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
}

}  // namespace

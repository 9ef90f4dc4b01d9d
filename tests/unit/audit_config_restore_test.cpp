// Restoring all rc files twice in a row (the restored system copy fails
// again) keeps the backup of the user's own file: a file that already
// equals its system copy is left as it is, and so is its backup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "config/restore_rc_file.h"
#include "core/globals.h"
#include "harness/process.h"
#include "zorcore.h"

namespace {

using harness::ReadFile;
using harness::WriteFile;

TEST(AuditConfigRestore, SecondRestoreKeepsTheBackupOfTheUsersFiles) {
    harness::TempDir tmp;
    std::string home = tmp / "home", system = tmp / "system", user = home + "/.zor";
    mkdir(home.c_str(), 0700);
    mkdir(system.c_str(), 0755);
    mkdir(user.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("ZOR_SYSTEM_DIR", system.c_str(), 1);
    ResetZorDirs();
    gConfigSuffix = nullptr;

    WriteFile(system + "/en.rar-orud", "system main\n");
    WriteFile(system + "/apprc", "system app\n");
    mkdir((system + "/theme").c_str(), 0755);
    WriteFile(system + "/theme/default.themerc", "system theme\n");
    WriteFile(user + "/en.rar-orud", "the user's main\n");
    WriteFile(user + "/apprc", "the user's app\n");
    mkdir((user + "/theme").c_str(), 0700);
    WriteFile(user + "/theme/current.themerc", "the user's theme\n");

    testing::internal::CaptureStderr();
    EXPECT_TRUE(RestoreAllRcFiles());
    EXPECT_TRUE(RestoreAllRcFiles());
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(ReadFile(user + "/en.rar-orud"), "system main\n");
    EXPECT_EQ(ReadFile(user + "/en.rar-orud.broken"), "the user's main\n");
    EXPECT_EQ(ReadFile(user + "/apprc"), "system app\n");
    EXPECT_EQ(ReadFile(user + "/apprc.broken"), "the user's app\n");
    EXPECT_EQ(ReadFile(user + "/theme/current.themerc"), "system theme\n");
    EXPECT_EQ(ReadFile(user + "/theme/current.themerc.broken"), "the user's theme\n");
    ResetZorDirs();
}

}  // namespace

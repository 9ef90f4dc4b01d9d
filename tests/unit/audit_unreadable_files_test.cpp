// Files that exist but cannot be read are never rewritten from what little
// is known about them: their contents would be lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "harness/process.h"
#include "zorcore.h"

namespace {

constexpr uid_t kNobody = 65534;

// Runs `body` as an unprivileged user (root reads every file); the exit
// code of the child: 0 when body returned true.
int RunAsNobody(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AuditUnreadableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
        ASSERT_EQ(chown(tmp.path().c_str(), kNobody, kNobody), 0);
    }
    // A file of nobody's that nobody may write but not read.
    std::string WriteOnlyFile(const std::string& name, const std::string& text) {
        std::string path = tmp / name;
        EXPECT_TRUE(harness::WriteFile(path, text));
        EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(chmod(path.c_str(), 0200), 0);
        return path;
    }
    harness::TempDir tmp;
};

TEST_F(AuditUnreadableFiles, IconPositionIsNotSavedOverAnUnreadableFolderFile) {
    const std::string text =
        "[Desktop Entry]\nIcon=folder-blue\n\n[IconPosition::a.desktop]\nX = 10\nY = 20\n";
    std::string path = WriteOnlyFile(".directory", text);
    std::string folder = tmp.path();
    EXPECT_EQ(RunAsNobody([&] { return SaveDesktopItemPosition(folder.c_str(), "b", 5, 6); }), 1);
    EXPECT_EQ(harness::ReadFile(path), text);

    // A readable file still gets the position, the rest kept.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(RunAsNobody([&] { return SaveDesktopItemPosition(folder.c_str(), "b", 5, 6); }), 0);
    std::string saved = harness::ReadFile(path);
    EXPECT_NE(saved.find("Icon=folder-blue"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[IconPosition::a.desktop]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[IconPosition::b]\nX = 5\nY = 6\n"), std::string::npos) << saved;
}

TEST_F(AuditUnreadableFiles, DesktopEntryIsNotSavedOverAnUnreadableFile) {
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=edit %F\nX-Vendor=kept\n";
    std::string path = WriteOnlyFile("app.desktop", text);
    EXPECT_EQ(RunAsNobody([&] {
                  ZorDesktopEntry e(path.c_str());
                  e.setIcon("new-icon");
                  return e.save();
              }),
              1);
    EXPECT_EQ(harness::ReadFile(path), text);

    // A missing file is still created.
    std::string fresh = tmp / "new.desktop";
    EXPECT_EQ(RunAsNobody([&] {
                  ZorDesktopEntry e(fresh.c_str());
                  e.setType("Application");
                  e.setName("New");
                  return e.save();
              }),
              0);
    EXPECT_NE(harness::ReadFile(fresh).find("Name=New"), std::string::npos);
}

}  // namespace

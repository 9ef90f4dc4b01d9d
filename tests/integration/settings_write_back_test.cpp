// The settings dar-od runs with are written back into the user's theme file
// and session settings file when it ends: through a new file that replaces
// the old one, with everything else in the file kept; a file that cannot be
// replaced stays as it was.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/private_run.h"
#include "harness/process.h"

namespace {

using harness::ReadFile;
using harness::WaitUntil;
using harness::WriteFile;

// Settings of the user's main file that the theme file does not hold; the
// theme file is read after them, so the values dar-od runs with are these
// (and the theme file's own "TaskbarRows = 02", read last, gives 2).
const char kMainSettings[] =
    "UseExitDialog = false\n"
    "UseConfirmDialog = false\n"
    "TaskbarPosition = Top\n"
    "TaskbarAutoHide = true\n"
    "PagingSize = 3x2\n"
    "DoubleClickTime = 333\n"
    "OnTopPager = true\n"
    "EmbeddedPager = false\n"
    "PagerGeometry = 200x150-0+0\n"
    "DefaultExitItem = 2\n";

struct Written {
    const char* key;
    const char* value;
};
// What the theme file holds after the exit.
const Written kWritten[] = {
    {"UseTaskbar", "true"},
    {"TaskbarPosition", "Top"},
    {"TaskbarAutoHide", "true"},
    {"TaskbarRows", "2"},
    {"UsePager", "true"},
    {"OnTopPager", "true"},
    {"PagingSize", "3x2"},
    // The pager stays in the corner it was configured for; its page area
    // is whole cells (3 columns of 66 pixels), which a restart keeps.
    {"PagerGeometry", "198x150-0+0"},
    {"DoubleClickTime", "333"},
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(p, end - p));
        p = end + 1;
    }
    return lines;
}

// Names in the folder that begin with the prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

class SettingsWriteBackTest : public harness::WmTest {
protected:
    std::string UserDir() const { return tree->home() + "/.zor"; }
    std::string ThemeDir() const { return UserDir() + "/theme"; }
    std::string Theme() const { return ThemeDir() + "/current.themerc"; }
    std::string Sessrc() const { return UserDir() + "/sessrc"; }

    // The user's configuration as a first start leaves it, with the
    // settings above in the main file and a theme file of the user's own.
    void WriteUserConfiguration() {
        mkdir(UserDir().c_str(), 0700);
        mkdir(ThemeDir().c_str(), 0700);
        for (const char* f : {"apprc", "keyshortcutrc", "sessrc", "theme/default.themerc"})
            ASSERT_TRUE(WriteFile(UserDir() + "/" + f, ReadFile(tree->system() + "/" + f)));
        std::string main = ReadFile(tree->system() + "/en.rar-orud");
        size_t vars = main.find("[Variables]\n");
        ASSERT_NE(vars, std::string::npos);
        // Later lines of the file would win over the inserted ones.
        for (const Written& w : kWritten) {
            size_t p = main.find(std::string("\n") + w.key + " =");
            if (p != std::string::npos) main.erase(p + 1, main.find('\n', p + 1) - p);
        }
        for (const char* key :
             {"UseExitDialog", "UseConfirmDialog", "EmbeddedPager", "DefaultExitItem"}) {
            size_t p = main.find(std::string("\n") + key + " =");
            if (p != std::string::npos) main.erase(p + 1, main.find('\n', p + 1) - p);
        }
        main.insert(vars + 12, kMainSettings);
        ASSERT_TRUE(WriteFile(UserDir() + "/en.rar-orud", main));

        theme = ReadFile(tree->system() + "/theme/current.themerc") + "TaskbarRows = 02\n";
        ASSERT_TRUE(WriteFile(Theme(), theme));
        ASSERT_EQ(chmod(Theme().c_str(), 0640), 0);
        sessrc = "; the user's own note\n[Variables]\nDefaultExitItem = 0\n";
        ASSERT_TRUE(WriteFile(Sessrc(), sessrc));
    }

    // Ends dar-od in order, as the termination signals do: duz-ezavez sends
    // "ZORWM_EXIT" through the FIFO.
    void ExitThroughFifo() {
        std::string fifo = harness::FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(WaitUntil([&] {
            struct stat st;
            return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        })) << wm->Log();
        harness::RunResult r =
            harness::Run({DUZ_EZAVEZ_BINARY, "ZORWM_EXIT"}, tree->env(xvfb->display()));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
        expectRunningAtEnd = false;
    }

    std::string theme, sessrc;
};

TEST_F(SettingsWriteBackTest, ExitWritesTheRunningValuesThroughANewFile) {
    WriteUserConfiguration();
    struct stat before;
    ASSERT_EQ(stat(Theme().c_str(), &before), 0);
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    // dar-od read the user's theme file and left it alone while it runs.
    EXPECT_EQ(ReadFile(Theme()), theme);
    ExitThroughFifo();
    std::string log = wm->Log();
    EXPECT_EQ(log.find("Can't save"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't open"), std::string::npos) << log;

    std::string saved = ReadFile(Theme());
    std::vector<std::string> lines = Lines(saved);
    for (const Written& w : kWritten) {
        SCOPED_TRACE(w.key);
        std::string line = std::string(w.key) + " = " + w.value;
        int same = 0, key = 0;
        for (const std::string& l : lines) {
            if (l == line) ++same;
            if (l.rfind(std::string(w.key) + " ", 0) == 0) ++key;
        }
        EXPECT_EQ(same, 1) << saved;
        EXPECT_EQ(key, 1) << "the key is replaced, not added again\n" << saved;
    }
    // Every other line of the user's file is still there, in its order.
    size_t at = 0;
    for (const std::string& l : Lines(theme)) {
        if (l == "TaskbarRows = 02") continue;
        size_t p = saved.find(l + "\n", at);
        EXPECT_NE(p, std::string::npos) << "lost: '" << l << "'\n" << saved;
        if (p != std::string::npos) at = p + l.size();
    }
    EXPECT_NE(ReadFile(Sessrc()).find("; the user's own note\n"), std::string::npos);
    EXPECT_NE(ReadFile(Sessrc()).find("DefaultExitItem = 2\n"), std::string::npos)
        << ReadFile(Sessrc());

    // A new file took the old one's place, with the old one's permissions,
    // and no temporary file is left beside it.
    struct stat after;
    ASSERT_EQ(stat(Theme().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was rewritten in place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesStartingWith(ThemeDir(), "current.themerc"),
              std::vector<std::string>{"current.themerc"});
    EXPECT_EQ(FilesStartingWith(UserDir(), "sessrc"), std::vector<std::string>{"sessrc"});
}

// The exit dialog's default choice that sessrc holds is read at start and
// written back at the orderly end; a value that is no choice is logged and
// gives way to the default.
TEST_F(SettingsWriteBackTest, TheSessionFilesExitChoiceIsKept) {
    struct Case {
        const char* stored;
        const char* written;
        const char* log;
    } cases[] = {{"3", "3", nullptr}, {"junk", "0", "Bad DefaultExitItem 'junk'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteUserConfiguration();
        // The main file leaves the choice at its default.
        std::string main = ReadFile(UserDir() + "/en.rar-orud");
        const size_t at = main.find("DefaultExitItem = 2\n");
        ASSERT_NE(at, std::string::npos);
        main.replace(at, 20, "DefaultExitItem = 0\n");
        ASSERT_TRUE(WriteFile(UserDir() + "/en.rar-orud", main));
        ASSERT_TRUE(
            WriteFile(Sessrc(), std::string("[Variables]\nDefaultExitItem = ") + c.stored + "\n"));
        StartWm();
        ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
        ExitThroughFifo();
        EXPECT_NE(ReadFile(Sessrc()).find(std::string("DefaultExitItem = ") + c.written + "\n"),
                  std::string::npos)
            << ReadFile(Sessrc());
        if (c.log) EXPECT_NE(wm->Log().find(c.log), std::string::npos) << wm->Log();
    }
}

// A theme file that cannot be replaced, because its folder or the file itself
// is read-only, is left exactly as it was; the session settings file is
// still saved.
struct ReadOnlyCase {
    const char* name;
    bool wholeFolder;  // else the file alone
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyThemeTest : public SettingsWriteBackTest,
                          public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyThemeTest, IsLeftAsItWas) {
    if (!harness::PrivateNamespacesAvailable()) GTEST_SKIP() << "no mount namespaces here";
    WriteUserConfiguration();
    // A read-only bind mount, seen by dar-od alone; even root cannot write
    // through it.
    std::string target = GetParam().wholeFolder ? ThemeDir() : Theme();
    wm->SetLauncher({"unshare", "-m", "sh", "-c",
                     "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 97; "
                     "shift; exec \"$@\"",
                     "sh", target});
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    ExitThroughFifo();
    std::string log = wm->Log();
    EXPECT_NE(log.find("Can't save in " + Theme()), std::string::npos) << log;
    EXPECT_NE(log.find("Can't save some parametes"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Theme()), theme);
    EXPECT_EQ(FilesStartingWith(ThemeDir(), "current.themerc"),
              std::vector<std::string>{"current.themerc"});
    EXPECT_NE(ReadFile(Sessrc()).find("; the user's own note\n"), std::string::npos);
    EXPECT_NE(ReadFile(Sessrc()).find("DefaultExitItem = 2\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Mounts, ReadOnlyThemeTest,
                         ::testing::Values(ReadOnlyCase{"Folder", true},
                                           ReadOnlyCase{"File", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

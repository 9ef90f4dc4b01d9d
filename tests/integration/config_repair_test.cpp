// A damaged user configuration is repaired from the system copy and dar-od
// restarts with it; a file given with --rcfile is never repaired.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

using harness::ReadFile;
using harness::WaitUntil;
using harness::WriteFile;

class ConfigRepairTest : public harness::WmTest {
protected:
    std::string UserDir() const { return tree->home() + "/.zor"; }
    void WriteUserFile(const std::string& name, const std::string& text) {
        mkdir(UserDir().c_str(), 0700);
        mkdir((UserDir() + "/theme").c_str(), 0700);
        ASSERT_TRUE(WriteFile(UserDir() + "/" + name, text));
    }
    // Waits until the process restarted after the repair has read its
    // configuration again (its signal handlers are in place by then).
    bool WaitForRestartedStart() {
        return WaitUntil(
            [&] {
                std::string log = wm->Log();
                size_t restart = log.find("Auto-restart now");
                return restart != std::string::npos &&
                       log.find("after config reading", restart) != std::string::npos;
            },
            std::chrono::seconds(20));
    }
};

// A current theme file shorter than 500 bytes is taken as lost and restored
// before the configuration is read; a broken one of full size reaches the
// parser.
std::string FullSizeTheme(const std::string& text) {
    std::string out;
    while (out.size() + text.size() < 500)
        out += "; a theme file of full size, so that only its error is seen\n";
    return out + text;
}

constexpr char kBroken[] = "[Variables]\nMenuDelayTime = 250\nClickToFocus = = true\n";

// The locale has no rc file of its own, so the English one is read: the
// user's copy of it is broken, repaired, and the restarted dar-od runs on.
TEST_F(ConfigRepairTest, BrokenUserFileIsRestoredAndDarOdRestarts) {
    WriteUserFile("en.rar-orud", kBroken);
    std::string path = UserDir() + "/en.rar-orud";
    StartWm({}, {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    ASSERT_TRUE(wm->WaitForLog("Zor settings file " + path + " parse error.")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("File " + path + " restored")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("Auto-restart now")) << wm->Log();
    std::string syntax = path + ": 3: syntax error";
    EXPECT_NE(wm->Log().find(syntax), std::string::npos) << wm->Log();

    EXPECT_EQ(ReadFile(path), ReadFile(tree->system() + "/en.rar-orud"));
    EXPECT_EQ(ReadFile(path + ".broken"), kBroken);
    // The restarted process reads the repaired file without complaint and
    // takes the display again.
    ASSERT_TRUE(WaitForRestartedStart()) << wm->Log();
    EXPECT_TRUE(wm->WaitForRedirect());
    std::string log = wm->Log();
    EXPECT_EQ(log.find("parse error.", log.find("Auto-restart now")), std::string::npos) << log;
}

TEST_F(ConfigRepairTest, BrokenIncludedThemeFileIsRestoredFromTheDefaultTheme) {
    WriteUserFile("en.rar-orud", ReadFile(tree->system() + "/en.rar-orud"));
    WriteUserFile("theme/default.themerc", ReadFile(tree->system() + "/theme/default.themerc"));
    const std::string broken = FullSizeTheme("[Variables]\nTaskbarRows = = 2\n");
    WriteUserFile("theme/current.themerc", broken);
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Zor settings file ~/.zor/theme/current.themerc parse error."))
        << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("File ~/.zor/theme/current.themerc restored")) << wm->Log();
    EXPECT_EQ(ReadFile(UserDir() + "/theme/current.themerc"),
              ReadFile(tree->system() + "/theme/default.themerc"));
    EXPECT_EQ(ReadFile(UserDir() + "/theme/current.themerc.broken"), broken);
    ASSERT_TRUE(WaitForRestartedStart()) << wm->Log();
    EXPECT_TRUE(wm->WaitForRedirect());
}

// A line left incomplete at the end of an included file is only seen to be
// wrong at the next word the parser reads: the first one of the file
// included next, or the end of the main file. The file whose text holds the
// broken line is repaired; the file the parser was reading is left alone.
class IncludedFileRepairTest : public ConfigRepairTest {
protected:
    // Starts dar-od on the shipped files with `name` replaced by `text`,
    // and checks that only that file was restored (from `source` of the
    // system tree).
    void ExpectOnlyRepaired(const std::string& name, const std::string& text,
                            const std::string& source) {
        for (const char* f : {"en.rar-orud", "apprc", "keyshortcutrc", "theme/default.themerc",
                              "theme/current.themerc"})
            WriteUserFile(f, ReadFile(tree->system() + "/" + f));
        WriteUserFile(name, text);
        StartWm();
        ASSERT_TRUE(wm->WaitForLog("File ~/.zor/" + name + " restored")) << wm->Log();
        ASSERT_TRUE(wm->WaitForLog("Auto-restart now")) << wm->Log();
        EXPECT_EQ(ReadFile(UserDir() + "/" + name), ReadFile(tree->system() + "/" + source));
        EXPECT_EQ(ReadFile(UserDir() + "/" + name + ".broken"), text);
        for (const char* f : {"en.rar-orud", "apprc", "keyshortcutrc", "theme/current.themerc"}) {
            if (name == f) continue;
            struct stat st;
            EXPECT_NE(stat((UserDir() + "/" + f + ".broken").c_str(), &st), 0) << f;
            EXPECT_EQ(ReadFile(UserDir() + "/" + f), ReadFile(tree->system() + "/" + f)) << f;
        }
        ASSERT_TRUE(WaitForRestartedStart()) << wm->Log();
        EXPECT_TRUE(wm->WaitForRedirect());
    }
};

TEST_F(IncludedFileRepairTest, ValueLeftOverAtTheEndOfTheKeysFile) {
    const std::string keys = ReadFile(tree->system() + "/keyshortcutrc");
    ExpectOnlyRepaired("keyshortcutrc", keys + "[Variables]\nBad = a b\n", "keyshortcutrc");
    EXPECT_NE(wm->Log().find("~/.zor/keyshortcutrc: "), std::string::npos) << wm->Log();
}

TEST_F(IncludedFileRepairTest, KeyWithoutFunctionAtTheEndOfTheKeysFile) {
    const std::string keys = ReadFile(tree->system() + "/keyshortcutrc");
    ExpectOnlyRepaired("keyshortcutrc", keys + "Ctrl|Alt|b\n", "keyshortcutrc");
}

// The theme is the last file the main file includes: its broken last line
// is seen at the end of the main file.
TEST_F(IncludedFileRepairTest, ValueLeftOverAtTheEndOfTheTheme) {
    ExpectOnlyRepaired("theme/current.themerc", FullSizeTheme("[Variables]\nTaskbarRows = 1 2\n"),
                       "theme/default.themerc");
}

// The keys file ends cleanly; the theme's first word is the error.
TEST_F(IncludedFileRepairTest, ErrorInTheFirstWordOfTheNextFile) {
    ExpectOnlyRepaired("theme/current.themerc", FullSizeTheme("= 2\n[Variables]\n"),
                       "theme/default.themerc");
}

// A broken file included from outside the user's configuration folder is
// none of the user's files: the include is left out (also after the
// restart), the user's own files are kept as they are, and the restarted
// dar-od frames windows.
TEST_F(ConfigRepairTest, ErrorInAFileFromElsewhereSkipsTheIncludeAndKeepsTheFiles) {
    const std::vector<std::string> files = {"apprc", "keyshortcutrc", "sessrc"};
    for (const std::string& f : files)
        WriteUserFile(f, ReadFile(tree->system() + "/" + f) + "\n; mine\n");
    const std::string extra = tree->home() + "/my-shared.rc";
    ASSERT_TRUE(WriteFile(extra, "[Variables]\nTaskbarRows = 1 2\n"));
    const std::string main = ReadFile(tree->system() + "/en.rar-orud") +
                             "include ~/my-shared.rc\ninclude /proc/self/status\n";
    WriteUserFile("en.rar-orud", main);
    StartWm();
    ASSERT_TRUE(wm->WaitForLog(extra + " is not a file of the user's configuration: include "
                                       "skipped, settings files kept"))
        << wm->Log();
    // The restarted process meets the next one, then starts without both.
    ASSERT_TRUE(wm->WaitForLog("/proc/self/status is not a file of the user's configuration"))
        << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("Include file \"/proc/self/status\" skipped")) << wm->Log();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    ASSERT_TRUE(wm->WaitForRedirect());
    harness::XClient x(xvfb->display());
    ASSERT_TRUE(harness::WaitForWmCheck(x)) << wm->Log();
    Window win = x.CreateWindow(10, 10, 100, 80);
    x.Map(win);
    EXPECT_TRUE(harness::WaitManaged(x, win)) << wm->Log();
    const std::string log = wm->Log();
    EXPECT_EQ(log.find("All settings files restored"), std::string::npos) << log;
    EXPECT_NE(log.find("Include file \"" + extra + "\" skipped"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(UserDir() + "/en.rar-orud"), main);
    for (const std::string& f : files) {
        EXPECT_EQ(ReadFile(UserDir() + "/" + f), ReadFile(tree->system() + "/" + f) + "\n; mine\n")
            << f;
        EXPECT_NE(access((UserDir() + "/" + f + ".broken").c_str(), F_OK), 0) << f;
    }
}

// A broken main file of the locale with no system copy is moved aside: the
// restarted dar-od runs on the language's file instead of looping into the
// failure limit.
TEST_F(ConfigRepairTest, BrokenLocaleFileWithoutSystemCopyIsMovedAside) {
    std::string path = UserDir() + "/en_US.UTF-8.rar-orud";
    WriteUserFile("en_US.UTF-8.rar-orud", kBroken);
    StartWm({}, {{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    ASSERT_TRUE(wm->WaitForLog("Zor settings file " + path + " parse error.")) << wm->Log();
    ASSERT_TRUE(WaitForRestartedStart()) << wm->Log();
    EXPECT_TRUE(wm->WaitForRedirect());
    EXPECT_EQ(ReadFile(path + ".broken"), kBroken);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
    harness::Env env = tree->env(xvfb->display());
    pid_t term = harness::Spawn({"xterm", "-T", "after-repair", "-e", "sleep", "30"}, env, "", "");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return harness::Run({"wmctrl", "-l"}, env).out.find("after-repair") !=
                   std::string::npos;
        },
        std::chrono::seconds(20)))
        << wm->Log();
    kill(term, SIGTERM);
    harness::WaitExit(term, std::chrono::seconds(10));
    std::string log = wm->Log();
    EXPECT_EQ(harness::CountInLog(log, "Auto-restart now"), 1u) << log;
    EXPECT_EQ(log.find("Failure count reaches maximum"), std::string::npos) << log;
    EXPECT_EQ(log.find("All settings files restored"), std::string::npos) << log;
}

TEST_F(ConfigRepairTest, RcFileOptionIsNeverRepaired) {
    std::string file = tree->root() + "/mine.rc";
    ASSERT_TRUE(WriteFile(file, kBroken));
    StartWm({"--rcfile", file});
    ASSERT_TRUE(wm->WaitForLog(file + ": 3: syntax error")) << wm->Log();
    EXPECT_TRUE(wm->WaitForRedirect());
    std::string log = wm->Log();
    EXPECT_EQ(log.find("parse error."), std::string::npos) << log;
    EXPECT_EQ(log.find("Auto-restart now"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(file), kBroken);
    struct stat st;
    EXPECT_NE(stat((file + ".broken").c_str(), &st), 0);
}

// The shipped system tree, copied for the user as at a first start, is read
// without a single complaint: every keyword, value, key and function in it
// is known.
TEST_F(ConfigRepairTest, ShippedConfigurationStartsCleanly) {
    for (const char* f : {"en.rar-orud", "apprc", "keyshortcutrc", "sessrc",
                          "theme/default.themerc", "theme/current.themerc"})
        WriteUserFile(f, ReadFile(tree->system() + "/" + f));
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    std::string log = wm->Log();
    for (const char* bad : {"syntax error", "unknown variable", "is not ", "invalid color",
                            "invalid key", "invalid function", "parse error", "Cannot read"})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
}

}  // namespace

// Loading the configuration: the main rc file by locale with its fallbacks,
// the extra rc files, the Qt and file-manager settings and the repair of a
// damaged user file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/app_attributes.h"
#include "config/load_config.h"
#include "config/rc_scanner.h"
#include "config/restore_rc_file.h"
#include "config/variables.h"
#include "core/command_line.h"
#include "core/globals.h"
#include "functions/function_table.h"
#include "functions/shortcut_keys.h"
#include "harness/process.h"
#include "shell/indicator.h"
#include "zorcore.h"

namespace {

using harness::ReadFile;
using harness::TempDir;
using harness::WriteFile;

// Each test gets its own temporary tree with a home, a user folder ".zor" inside it and a system
// folder. The environment is pointed there and the globals are set to known values, so a test sees
// only the files it writes, unless it redirects a folder itself.
class LoadConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = tmp / "home";
        system = tmp / "system";
        user = home + "/.zor";
        // mkdir makes one level only, so the home folder has to exist before the user folder in
        // it.
        mkdir(home.c_str(), 0700);
        mkdir(system.c_str(), 0755);
        mkdir(user.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("ZOR_SYSTEM_DIR", system.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        // The folders of the machine running the test must not supply settings;
        // QtConfigSearchOrder sets its own list, which is dropped here before the next test.
        unsetenv("XDG_CONFIG_DIRS");
        // Has to follow the setenv calls, so that folders worked out for an earlier test are not
        // used for this one.
        ResetZorDirs();
        gNoParse = false;
        gConfigSuffix = nullptr;
        SetLocale("en");
        // 300 and 1000 are the marks for "not read": tests compare with them to show that a file
        // was left alone.
        MenuDelayTime = 300;
        TooltipDelayTime = 1000;
        UseDesktop = true;
        gShowHidden = false;
    }
    void TearDown() override { ResetZorDirs(); }

    static void SetLocale(const char* name) {
        // strncpy writes no terminator when the name fills the space, so one byte is kept back and
        // set by hand.
        std::strncpy(gLocaleName, name, sizeof gLocaleName - 1);
        gLocaleName[sizeof gLocaleName - 1] = '\0';
    }
    // Runs ReadConfig and answers its result; the log goes to `log`.
    bool Read(const char* file = nullptr) {
        // GoogleTest allows one stderr capture at a time, so Read must not be called while a test
        // holds its own.
        testing::internal::CaptureStderr();
        bool ok = ReadConfig(file);
        log = testing::internal::GetCapturedStderr();
        return ok;
    }

    TempDir tmp;
    std::string home, system, user, log;
};

TEST_F(LoadConfigTest, LocaleFallsBackToEnglish) {
    WriteFile(system + "/en.rar-orud", "[Variables]\nMenuDelayTime = 123\n");
    // The files hold different delays, 123 for English and 77 for the other locale, so the number
    // tells which was read. ru_UA falls back to the ru_RU file when there is one. "Ru_RU.utf-8"
    // does not match that file, since case counts, and ends at English. gLocaleName is changed to
    // the locale actually used.
    struct {
        const char* locale;
        const char* extraFile;  // another locale's file in the system folder
        const char* finalLocale;
        int delay;
    } cases[] = {
        {"de_DE.UTF-8", nullptr, "en", 123},
        {"ru_UA.UTF-8", nullptr, "en", 123},
        {"Ru_RU.utf-8", "ru_RU.UTF-8.rar-orud", "en", 123},
        {"ru_UA.UTF-8", "ru_RU.UTF-8.rar-orud", "ru_RU.UTF-8", 77},
        {"de_DE.UTF-8", "de_DE.UTF-8.rar-orud", "de_DE.UTF-8", 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        std::string extra = c.extraFile ? system + "/" + c.extraFile : "";
        if (c.extraFile) WriteFile(extra, "[Variables]\nMenuDelayTime = 77\n");
        SetLocale(c.locale);
        // The value of the previous case would otherwise hide a load that read nothing.
        MenuDelayTime = 300;
        EXPECT_TRUE(Read());
        EXPECT_STREQ(gLocaleName, c.finalLocale);
        EXPECT_EQ(MenuDelayTime, c.delay);
        // The variable table exists only while a file is being read. Later tests check the same
        // after a failed load and after ParseRcFile.
        EXPECT_EQ(gVarHash, nullptr);
        // The next case may expect this file to be missing, or writes it anew.
        if (c.extraFile) unlink(extra.c_str());
    }
}

TEST_F(LoadConfigTest, UserFileWinsOverSystemFile) {
    WriteFile(system + "/en.rar-orud", "[Variables]\nMenuDelayTime = 123\nTooltipDelayTime = 9\n");
    WriteFile(user + "/en.rar-orud", "[Variables]\nMenuDelayTime = 456\n");
    EXPECT_TRUE(Read());
    EXPECT_EQ(MenuDelayTime, 456);
    // The files are not merged: the 9 of the system file does not reach a variable that the user
    // file leaves out.
    EXPECT_EQ(TooltipDelayTime, 1000);
}

TEST_F(LoadConfigTest, BrokenUserFileFailsWithoutTryingTheSystemFile) {
    WriteFile(system + "/en.rar-orud", "[Variables]\nTooltipDelayTime = 9\n");
    // "Key = a b" is the line that breaks the syntax. The assignment before it has already taken
    // effect by then, as settings are applied while parsing.
    WriteFile(user + "/en.rar-orud", "[Variables]\nMenuDelayTime = 456\nKey = a b\n");
    EXPECT_FALSE(Read());
    EXPECT_EQ(MenuDelayTime, 456);  // what came before the error stays
    // 9 here would mean that the system file was read after the failure.
    EXPECT_EQ(TooltipDelayTime, 1000);
    EXPECT_NE(log.find("failed yyparse() for " + user + "/en.rar-orud"), std::string::npos) << log;
    // The name of the failed file stays set after the load, so the caller can tell which file was
    // damaged.
    EXPECT_EQ(std::string(gRcCurrentFile), user + "/en.rar-orud");
    EXPECT_EQ(gVarHash, nullptr);
}

TEST_F(LoadConfigTest, NoFileAnywhereKeepsDefaults) {
    SetLocale("fr_FR.UTF-8");
    // Having no main file is no error: the load succeeds and the locale still ends as "en",
    // although no English file exists either.
    EXPECT_TRUE(Read());
    EXPECT_STREQ(gLocaleName, "en");
    EXPECT_EQ(MenuDelayTime, 300);
}

TEST_F(LoadConfigTest, SessionSuffixIsPartOfTheName) {
    char suffix[] = ".nested";
    gConfigSuffix = suffix;
    WriteFile(system + "/en.rar-orud", "[Variables]\nMenuDelayTime = 1\n");
    // The suffix follows the whole file name. Both files exist, so a value of 2 shows that the one
    // with the suffix is preferred.
    WriteFile(system + "/en.rar-orud.nested", "[Variables]\nMenuDelayTime = 2\n");
    EXPECT_TRUE(Read());
    EXPECT_EQ(MenuDelayTime, 2);
    // The pointer leads to an array on this function's stack and must not outlive it.
    gConfigSuffix = nullptr;
}

TEST_F(LoadConfigTest, RcFileOption) {
    std::string file = tmp / "my.rc";
    // A file named by the caller has no fallback. If it is missing the load fails, unlike the
    // search by locale, which succeeds without any file.
    EXPECT_FALSE(Read(file.c_str()));
    EXPECT_EQ(log, "dar-od: Can't open rcfile '" + file + "'\n");
    WriteFile(file, "[Variables]\nMenuDelayTime = 5\n");
    EXPECT_TRUE(Read(file.c_str()));
    EXPECT_EQ(MenuDelayTime, 5);
    // The missing "=" makes this a syntax error, which also gives false but leaves the file's name
    // in gRcCurrentFile.
    WriteFile(file, "[Variables]\nMenuDelayTime 6\n");
    EXPECT_FALSE(Read(file.c_str()));
    EXPECT_EQ(std::string(gRcCurrentFile), file);
}

// A second load gives the attribute table and the key list of the first one
// back whole: the leak checker at exit finds nothing of either load.
TEST_F(LoadConfigTest, LoadingAgainReleasesTheEarlierAttributesAndKeys) {
    WriteFile(system + "/en.rar-orud",
              "[ApplicationAttributes]\n\"XTerm\" SMALL_IMG=\"a.png\", ONTOP\n"
              "[ShortCutKeys]\nCtrl|#38 = \"cmd a\"\n");
    // The test works on a list of its own, which it can delete at the end without touching keys
    // that other tests may rely on.
    ShortCutKeyList* saved = gShortcutKeys;
    gShortcutKeys = new ShortCutKeyList;
    // The second round loads over the first. The pointers are looked up again in each round,
    // because those of the round before belong to released entries.
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(Read()) << log;
        ASSERT_NE(gAppAttrHash, nullptr);
        AppAttributes* xterm = gAppAttrHash->Find("XTerm");
        ASSERT_NE(xterm, nullptr);
        EXPECT_STREQ(xterm->smallImageName, "a.png");
        ASSERT_NE(gShortcutKeys->head, nullptr);
        EXPECT_STREQ(gShortcutKeys->head->command, "cmd a");
    }
    // The reload of the key file replaces the list as a whole.
    delete gShortcutKeys;
    // Put back at once, since the global would otherwise point to the deleted list.
    gShortcutKeys = saved;
    // Releases what the second load left, so that a leak reported at exit can only come from the
    // loading itself. The table pointer is null afterwards.
    ClearAppAttributes(false);
    EXPECT_EQ(gAppAttrHash, nullptr);
}

TEST_F(LoadConfigTest, NoParseReadsNothing) {
    WriteFile(system + "/en.rar-orud", "[Variables]\nMenuDelayTime = 123\n");
    // With this flag the load reports success without opening the file: the delay stays 300
    // although the file says 123.
    gNoParse = true;
    EXPECT_TRUE(Read());
    EXPECT_EQ(MenuDelayTime, 300);
    gNoParse = false;
}

// Three results are told apart: -1 for a file that cannot be read, 0 for one parsed to its end and
// 1 for a syntax error.
TEST_F(LoadConfigTest, ParseRcFileResults) {
    std::string file = user + "/apprc";
    EXPECT_EQ(ParseRcFile(file.c_str()), -1);
    WriteFile(file, "[Variables]\nTooltipDelayTime = 42\n");
    EXPECT_EQ(ParseRcFile(file.c_str()), 0);
    EXPECT_EQ(TooltipDelayTime, 42);
    EXPECT_EQ(gVarHash, nullptr);
    WriteFile(file, "stray\n");
    // The parse error is expected, so its message is kept out of the test's output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseRcFile(file.c_str()), 1);
    testing::internal::GetCapturedStderr();
}

// A folder is no rc file: named directly it is not read, and included it
// reads as an empty file (the scanner's read error would end the program).
TEST_F(LoadConfigTest, AFolderIsNeverReadAsAnRcFile) {
    // On Linux fopen succeeds on a folder opened for reading and only the read fails, so a
    // successful open does not prove that there is a file to scan.
    EXPECT_EQ(ParseRcFile(user.c_str()), -1);
    const std::string file = user + "/apprc";
    // One setting stands before the include and one after it. 7 and 9 together show that the
    // scanner returns to the outer file and goes on there.
    WriteFile(file, "[Variables]\nTooltipDelayTime = 7\ninclude " + user +
                        "\n[Variables]\nMenuDelayTime = 9\n");
    EXPECT_EQ(ParseRcFile(file.c_str()), 0);
    EXPECT_EQ(TooltipDelayTime, 7);
    EXPECT_EQ(MenuDelayTime, 9);
}

TEST_F(LoadConfigTest, FileManagerShowHidden) {
    WriteFile(system + "/en.rar-orud", "[Variables]\n");
    mkdir((home + "/.config").c_str(), 0700);
    // Only "true" and "True" switch the setting on, and a trailing blank does no harm. Other
    // spellings, even "TRUE" and "1", count as false.
    struct {
        const char* value;
        bool shown;
    } cases[] = {{"true", true},  {"True", true}, {"true ", true},
                 {"TRUE", false}, {"1", false},   {"yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(home + "/.config/red-ur.conf",
                  std::string("[regularWindow]\nshowHidden=") + c.value + "\n");
        // Starts from the opposite value, so that the load has to write the variable for false as
        // well as for true.
        gShowHidden = !c.shown;
        EXPECT_TRUE(Read());
        EXPECT_EQ(gShowHidden, c.shown);
        EXPECT_NE(log.find("red-ur settings path=" + home + "/.config/red-ur.conf"),
                  std::string::npos);
    }
}

TEST_F(LoadConfigTest, QtConfigSearchOrder) {
    // The list reads "xdg1::xdg2". The empty entry in the middle must be passed over, and xdg1
    // exists but has no qtrc, so the search has to go on to the last folder.
    std::string dirs = (tmp / "xdg1") + ":" + ":" + (tmp / "xdg2");
    setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
    mkdir((tmp / "xdg1").c_str(), 0755);
    mkdir((tmp / "xdg2").c_str(), 0755);
    mkdir((home + "/.config").c_str(), 0700);
    WriteFile(tmp / "xdg2/qtrc", "x");
    char* found = FindQtConfigFile("qtrc");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), tmp / "xdg2/qtrc");
    // The caller owns the returned name, an array that must be released with delete[].
    delete[] found;
    // Now both places have the file, and the user's own configuration folder comes before the
    // list.
    WriteFile(home + "/.config/qtrc", "x");
    found = FindQtConfigFile("qtrc");
    EXPECT_EQ(std::string(found), home + "/.config/qtrc");
    delete[] found;
}

TEST_F(LoadConfigTest, RestoreKeepsTheBrokenFileAndTakesTheSystemCopy) {
    WriteFile(system + "/apprc", "[ApplicationAttributes]\n");
    WriteFile(user + "/apprc", "broken\n");
    testing::internal::CaptureStderr();
    // The path may begin with "~", which stands for the HOME set by the fixture. The damaged text
    // is kept beside the file as ".broken" before the system copy takes its place.
    EXPECT_TRUE(RestoreRcFile("~/.zor/apprc"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(user + "/apprc"), "[ApplicationAttributes]\n");
    EXPECT_EQ(ReadFile(user + "/apprc.broken"), "broken\n");
}

TEST_F(LoadConfigTest, RestoreRefusesAFileThatEqualsItsSystemCopy) {
    // The parse error then lies in a file it includes; restoring it again
    // would restart into the same error.
    WriteFile(system + "/apprc", "[ApplicationAttributes]\n");
    WriteFile(user + "/apprc", "[ApplicationAttributes]\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RestoreRcFile((user + "/apprc").c_str()));
    testing::internal::GetCapturedStderr();
    struct stat st;
    // The refusal comes before anything is moved: no ".broken" file has appeared.
    EXPECT_NE(stat((user + "/apprc.broken").c_str(), &st), 0);
}

TEST_F(LoadConfigTest, RestoreFindsTheSystemCopyInAnyFolder) {
    // The system copy is found by its file name, so it may lie in a subfolder although the user's
    // file lies directly in ".zor".
    mkdir((system + "/sub").c_str(), 0755);
    WriteFile(system + "/sub/extra.rc", "good\n");
    WriteFile(user + "/extra.rc", "bad\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RestoreRcFile((user + "/extra.rc").c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(user + "/extra.rc"), "good\n");
}

TEST_F(LoadConfigTest, RestoreLeavesFilesThatAreNotTheUsersConfiguration) {
    // A system copy of the same name does exist, so the first refusal below is due to the file
    // lying outside the user folder. For nocopy.rc it is the other way round: the right folder,
    // but nothing to restore from.
    WriteFile(system + "/my.rc", "system\n");
    std::string outside = home + "/my.rc";  // included from the home folder
    WriteFile(outside, "user's own\n");
    WriteFile(user + "/nocopy.rc", "no system copy\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RestoreRcFile(outside.c_str()));
    EXPECT_FALSE(RestoreRcFile((user + "/nocopy.rc").c_str()));
    // A null name and a bare name without a folder are answered with false as well.
    EXPECT_FALSE(RestoreRcFile(nullptr));
    EXPECT_FALSE(RestoreRcFile("apprc"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(outside), "user's own\n");
    EXPECT_EQ(ReadFile(user + "/nocopy.rc"), "no system copy\n");
}

TEST_F(LoadConfigTest, RestoreThemeFileFromTheUsersDefault) {
    mkdir((user + "/theme").c_str(), 0700);
    // The system folder of this test has no theme, so the restored text can only come from the
    // user's own default.themerc. The damaged current.themerc lacks the closing bracket of its
    // section.
    WriteFile(user + "/theme/default.themerc", "[Variables]\nDefaultFont = \"Sans-10\"\n");
    WriteFile(user + "/theme/current.themerc", "[Variables\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RestoreRcFile("~/.zor/theme/current.themerc"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(user + "/theme/current.themerc"),
              "[Variables]\nDefaultFont = \"Sans-10\"\n");
    EXPECT_EQ(ReadFile(user + "/theme/current.themerc.broken"), "[Variables\n");
}

TEST_F(LoadConfigTest, RestoreAllCopiesRcFilesAndTheTheme) {
    WriteFile(system + "/en.rar-orud", "main\n");
    WriteFile(system + "/apprc", "app\n");
    // A name with a session suffix after "rc" counts as an rc file too, while README below must be
    // left out.
    WriteFile(system + "/en.miscrc.nested", "misc\n");
    WriteFile(system + "/README", "no\n");
    // Only the system side gets a theme folder here; the user's one has to be made by the call.
    // The default theme arrives there under the name current.themerc.
    mkdir((system + "/theme").c_str(), 0755);
    WriteFile(system + "/theme/default.themerc", "theme\n");
    WriteFile(user + "/apprc", "old\n");
    EXPECT_TRUE(RestoreAllRcFiles());
    EXPECT_EQ(ReadFile(user + "/apprc"), "app\n");
    // A file that is replaced is kept as ".broken" here too, although nothing was wrong with it.
    EXPECT_EQ(ReadFile(user + "/apprc.broken"), "old\n");
    EXPECT_EQ(ReadFile(user + "/en.miscrc.nested"), "misc\n");
    EXPECT_EQ(ReadFile(user + "/en.rar-orud"), "main\n");
    struct stat st;
    EXPECT_NE(stat((user + "/README").c_str(), &st), 0);
    EXPECT_EQ(ReadFile(user + "/theme/current.themerc"), "theme\n");
}

TEST_F(LoadConfigTest, ShippedTreeParsesCleanly) {
    // DAROD_SOURCE_DIR must be a string literal set by the build, since it is joined to "/data" by
    // standing next to it.
    std::string data = DAROD_SOURCE_DIR "/data";
    setenv("ZOR_SYSTEM_DIR", data.c_str(), 1);
    // SetUp has already chosen the temporary system folder, so the folders are worked out again
    // after the variable changes.
    ResetZorDirs();
    SetLocale("de_DE.UTF-8");
    // The function names are known before the configuration is read, as at
    // start-up (the shipped tray indicator names one).
    if (!gFuncNameHash) BuildFunctionHash();
    // The clean-up loop that follows relies on an indicator taking itself out of gIndicators when
    // it is deleted; the head would otherwise still hold a freed item.
    EXPECT_TRUE(Read());
    // The indicators the file made go with the test.
    while (gIndicators.head && gIndicators.head->item) delete gIndicators.head->item;
    EXPECT_STREQ(gLocaleName, "en");
    // Only the includes of the (missing) user files may be reported.
    std::string rest;
    // Goes through the log line by line. A last line without a newline ends at log.size(), which
    // puts the next start one past the end and stops the loop.
    for (size_t start = 0, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (line.find("Cannot read from include file") == std::string::npos) rest += line + "\n";
    }
    // The whole log is printed on failure, because the dropped include messages may help to
    // explain the line that remains.
    EXPECT_EQ(rest, "") << log;
    for (const char* f : {"apprc", "keyshortcutrc", "theme/current.themerc", "sessrc"})
        EXPECT_EQ(ParseRcFile((data + "/" + f).c_str()), 0) << f;
    // A theme cut down to a few lines could still parse with 0, so its size is checked as well.
    EXPECT_GE(ReadFile(data + "/theme/current.themerc").size(), 500u);
}

}  // namespace

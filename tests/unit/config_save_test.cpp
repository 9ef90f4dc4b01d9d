// Settings written back at exit: the theme file and the session settings
// file, and that the next start reads every written value back unchanged.
#include <gtest/gtest.h>

// Xlib after the test framework: its macros clash with gtest names.
#include <X11/extensions/Xrender.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/load_config.h"
#include "config/save_settings.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "harness/process.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "shell/wallpaper.h"
#include "zorcore.h"

namespace {

using harness::ReadFile;
using harness::TempDir;
using harness::WriteFile;

// Settings travel from globals and shell objects through SaveSettings into two text files, and one
// test carries them on through ReadConfig back into the globals. The fixture builds a private home
// and system folder, fills both files with old values and sets the globals to different ones, so a
// match in the text shows that a key was rewritten. Tests then adjust a few globals, call Save and
// search the files and the captured log. The globals outlive a test, so what SetUp does not set
// again has to be put back by the test that changed it.
const char kTheme[] =
    "; theme\n[Variables]\nDefaultFont = \"Sans-10\"\nUseTaskbar = false\nTaskbarRows = 2\n";

class SaveSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = tmp / "home";
        system = tmp / "system";
        user = home + "/.zor";
        // mkdir makes one level at a time, so each parent stands before its child: home before
        // .zor, and .zor before theme.
        for (const std::string& d : {home, system, user, user + "/theme"}) mkdir(d.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("ZOR_SYSTEM_DIR", system.c_str(), 1);
        // Comes after both environment variables are set, so the folders are worked out from the
        // temporary paths.
        ResetZorDirs();
        gConfigSuffix = nullptr;
        // The locale begins the name of the main configuration file: the read-back test writes
        // en.rar-orud for ReadConfig to find.
        std::strcpy(gLocaleName, "en");
        theme = user + "/theme/current.themerc";
        sessrc = user + "/sessrc";
        WriteFile(theme, kTheme);
        WriteFile(sessrc, "[Variables]\nDefaultExitItem = 0\n");
        UseDesktop = true;
        UseTaskbar = true;
        TaskbarRows = 1;
        PagingSize = {3, 2};
        DefaultExitItem = 2;
        gScreenRect = {0, 0, 1920, 1080};
        gTaskbar = nullptr;
        gPager = nullptr;
        gWallPaperChanged = false;
        gTaskbarHeightChanged = false;
        EmbeddedPager = true;
    }
    void TearDown() override {
        // Tests point these at objects on their own stack, which are gone by the time TearDown
        // runs.
        gTaskbar = nullptr;
        gPager = nullptr;
        ResetZorDirs();
    }
    // Returns what SaveSettings returned, 1 for a complete save and 0 otherwise, and replaces log
    // with the stderr text of this call alone.
    int Save() {
        testing::internal::CaptureStderr();
        int r = SaveSettings();
        log = testing::internal::GetCapturedStderr();
        return r;
    }

    TempDir tmp;
    std::string home, system, user, theme, sessrc, log;
};

// A quote gets a backslash, but existing backslashes are not doubled: a\"b becomes "a\\"b". A
// final backslash is refused because it would escape the closing quote, and a newline because a
// value has to stay on its line.
TEST(QuoteRcValue, EscapesWhatWouldEndTheString) {
    struct {
        const char* value;
        const char* quoted;  // null: cannot be written
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\file", "\"C:\\dir\\file\""},
        {"a\\\"b", "\"a\\\\\"b\""},
        {"\"", "\"\\\"\""},
        {"ends\\", nullptr},
        {"two\nlines", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string out;
        EXPECT_EQ(QuoteRcValue(c.value, &out), c.quoted != nullptr);
        if (c.quoted) {
            EXPECT_EQ(out, c.quoted);
        }
    }
}

TEST_F(SaveSettingsTest, WritesTheSettingsIntoBothFiles) {
    // SetUp leaves this global alone, so the test returns it to the bottom at its end.
    TaskbarPosition = TASKBAR_RIGHT;
    EXPECT_EQ(Save(), 1) << log;
    std::string t = ReadFile(theme);
    for (const char* line : {"UseTaskbar = true\n", "TaskbarPosition = Right\n",
                             "TaskbarRows = 1\n", "PagingSize = 3x2\n", "DoubleClickTime = 400\n",
                             "DefaultFont = \"Sans-10\"\n", "; theme\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    EXPECT_EQ(t.find("PagerGeometry"), std::string::npos);  // embedded pager
    // Wallpaper and taskbar height are written only when their changed flags are set, and SetUp
    // cleared both.
    EXPECT_EQ(t.find("WallPaper"), std::string::npos);
    EXPECT_EQ(t.find("TaskbarHeight"), std::string::npos);
    EXPECT_NE(ReadFile(sessrc).find("DefaultExitItem = 2\n"), std::string::npos);
    TaskbarPosition = TASKBAR_BOTTOM;
}

TEST_F(SaveSettingsTest, ValuesWithQuotesAndBackslashesReadBackUnchanged) {
    const char* wallpaper = "/home/u/My \"best\" pics\\2024/sea.png";
    const char* clock = "%H:%M \"\\t\" %d";
    WallPaper = const_cast<char*>(wallpaper);
    gWallPaperChanged = true;
    // The clock format is taken from the taskbar object; it differs from the null ClockFormat, so
    // it counts as changed.
    Taskbar taskbar;
    taskbar.SetClockFormat(clock);
    gTaskbar = &taskbar;
    ClockFormat = nullptr;
    ASSERT_EQ(Save(), 1) << log;
    // The first run added the quoted keys, so this one has to replace lines that already hold
    // escaped quotes.
    ASSERT_EQ(Save(), 1) << log;  // a second run rewrites the same keys

    // The next start: the main file includes the theme file.
    WriteFile(system + "/en.rar-orud",
              "[Variables]\nWallPaper = old.png\ninclude ~/.zor/theme/current.themerc\n");
    // Cleared so that a value found later can only come from the files. It also drops the pointer
    // to a literal before ReadConfig stores a string of its own. The include follows old.png, so
    // the saved wallpaper wins.
    WallPaper = nullptr;
    ClockFormat = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadConfig(nullptr));
    std::string readLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readLog, "");
    ASSERT_NE(WallPaper, nullptr);
    EXPECT_STREQ(WallPaper, wallpaper);
    ASSERT_NE(ClockFormat, nullptr);
    EXPECT_STREQ(ClockFormat, clock);
    EXPECT_EQ(TaskbarRows, 1);
    EXPECT_EQ(PagingSize.first, 3);
}

// One refused value turns the result to 0 but does not stop the others from being written.
TEST_F(SaveSettingsTest, ValueThatCannotBeWrittenIsLeftOutAndReported) {
    WallPaper = const_cast<char*>("/pics/ends\\");
    gWallPaperChanged = true;
    EXPECT_EQ(Save(), 0);
    EXPECT_NE(log.find("Can't save some parametes"), std::string::npos) << log;
    std::string t = ReadFile(theme);
    EXPECT_EQ(t.find("WallPaper"), std::string::npos);
    EXPECT_NE(t.find("UseTaskbar = true"), std::string::npos);
    WallPaper = nullptr;
}

TEST_F(SaveSettingsTest, PagerGeometryNamesTheNearestCorner) {
    EmbeddedPager = false;
    Pager pager;
    gPager = &pager;
    // The corner follows the frame's top left point against half the 1920x1080 screen: 1500 is
    // past 960 and gives -0, exactly 960 still gives +0, and 900 is past 540 and gives -0. The
    // size comes from geometry, 200x150, not from the 206x169 frame.
    struct {
        int x, y;
        const char* geometry;
    } cases[] = {{1500, 0, "200x150-0+0"}, {960, 0, "200x150+0+0"}, {10, 900, "200x150+0-0"}};
    for (const auto& c : cases) {
        pager.frameRect = {c.x, c.y, 206, 169};
        pager.geometry.width = 200;
        pager.geometry.height = 150;
        EXPECT_EQ(Save(), 1) << log;
        EXPECT_NE(ReadFile(theme).find(std::string("PagerGeometry = ") + c.geometry + "\n"),
                  std::string::npos)
            << c.geometry;
    }
    pager.maximized = true;
    // The saves above left a PagerGeometry line in the file, so it starts afresh to show that a
    // maximized pager adds none.
    WriteFile(theme, kTheme);
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(ReadFile(theme).find("PagerGeometry"), std::string::npos);
}

TEST_F(SaveSettingsTest, ClockFormatOnlyWhenChanged) {
    Taskbar taskbar;
    char same[] = "%H:%M";
    taskbar.SetClockFormat(same);
    gTaskbar = &taskbar;
    ClockFormat = same;
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(ReadFile(theme).find("ClockFormat"), std::string::npos);
    // The array is local, so the global must not keep pointing at it.
    ClockFormat = nullptr;
}

TEST_F(SaveSettingsTest, NothingWithoutDesktop) {
    UseDesktop = false;
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(log, "");
    EXPECT_EQ(ReadFile(theme), kTheme);
    UseDesktop = true;
}

// The two files are saved independently: losing one costs the result and adds two messages, yet
// the theme is still updated.
TEST_F(SaveSettingsTest, MissingSessionFileStillSavesTheTheme) {
    unlink(sessrc.c_str());
    EXPECT_EQ(Save(), 0);
    EXPECT_NE(log.find("Can't open " + sessrc), std::string::npos) << log;
    EXPECT_NE(log.find("Can't save some parametes"), std::string::npos);
    EXPECT_NE(ReadFile(theme).find("PagingSize = 3x2"), std::string::npos);
}

TEST_F(SaveSettingsTest, NoUserFolderNoSave) {
    std::string moved = home + "/zor-away";
    rename(user.c_str(), moved.c_str());
    EXPECT_EQ(Save(), 0);
    // The whole log is compared, so a missing folder gives this single line without the general
    // message about unsaved parameters.
    EXPECT_EQ(log, "dar-od: No " + user + ", can't save anything at exit\n");
}

}  // namespace

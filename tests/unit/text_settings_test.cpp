// Texts that configure fonts, colours and themes, parsed without a server:
// the Xft settings text, XLFD field counts, newline escapes, Qt font
// descriptions, theme colour values, and the theme and Qt settings files.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config/decor_theme.h"
#include "config/theme_import.h"
#include "config/variables.h"
#include "core/globals.h"
#include "harness/process.h"
#include "widgets/font_slots.h"
#include "widgets/text_wrap.h"
#include "widgets/xft_settings.h"
#include "zorcore.h"

namespace {

using harness::TempDir;
using harness::WriteFile;

// The mask records which fields the text set: 32 for dpi, 1 antialias, 4 rgba, 2 hinting and 16
// hintstyle, so a full text gives 32+16+4+2+1 = 55. A dpi of 0 or below sets no bit, and neither
// does an antialias word such as "yes" or "x". An unknown rgba word still sets bit 4 with value 0,
// and an unknown hinting word sets bit 2 with hinting 1 but leaves the hintstyle bit clear. A dpi
// too large for an int ends at 2147483647.
TEST(XftSettingsText, FieldsAndMask) {
    struct Case {
        const char* text;
        uint32_t mask, antialias, rgba, hinting, hintstyle;
        double dpi;
    } cases[] = {
        {"96 true rgb hintslight", 55, 1, 1, 1, 1, 96},
        {"150 yes", 32, 0, 0, 0, 0, 150},
        {"0 false bgr", 1 | 4, 0, 2, 0, 0, 0},
        {"-5 x vbgr hintfull", 4 | 2 | 16, 0, 4, 1, 3, 0},
        {"72 True other nothing at all", 32 | 1 | 4 | 2, 1, 0, 1, 0, 72},
        {"120 true none hintmedium hintnone", 55, 1, 5, 1, 0, 120},
        {"99999999999999999999 true", 32 | 1, 1, 0, 0, 0, 2147483647},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no bit or value of the case before can satisfy the
        // checks.
        XftSettings s;
        EXPECT_EQ(ParseXftSettings(&s, c.text), 1) << c.text;
        EXPECT_EQ(s.mask, c.mask) << c.text;
        EXPECT_EQ(s.antialias, c.antialias) << c.text;
        EXPECT_EQ(s.rgba, c.rgba) << c.text;
        EXPECT_EQ(s.hinting, c.hinting) << c.text;
        EXPECT_EQ(s.hintstyle, c.hintstyle) << c.text;
        EXPECT_DOUBLE_EQ(s.dpi, c.dpi) << c.text;
    }
    // A text longer than the buffer is cut, not overrun.
    XftSettings s;
    // The long run of "h" stands where the hinting word goes and matches no style name, so bits
    // 32, 1, 4 and 2 are set and 16 stays clear.
    std::string huge = "96 true rgb " + std::string(10000, 'h');
    EXPECT_EQ(ParseXftSettings(&s, huge.c_str()), 1);
    EXPECT_EQ(s.mask, 32u | 1 | 4 | 2);
}

// Gives each test an empty home folder of its own. ResetZorDirs must follow both changes of HOME,
// in SetUp and in TearDown, so that folders worked out for one home are not used with the other.
// gtest builds a new fixture per test, so files written to home by one test are not there for the
// next.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("HOME");
        oldHome = old ? old : "";
        setenv("HOME", home.path().c_str(), 1);
        ResetZorDirs();
    }
    void TearDown() override {
        setenv("HOME", oldHome.c_str(), 1);
        ResetZorDirs();
    }
    std::string Theme() { return home.path() + "/.zor/theme/current.themerc"; }
    // Can be called again in the same test: mkdir then fails on the existing folders, which is
    // ignored, and the file is rewritten. The parents are made first because mkdir creates one
    // level only. The ASSERT leaves only this function, so a failed write marks the test as failed
    // but its body goes on.
    void WriteTheme(const std::string& text) {
        mkdir((home.path() + "/.zor").c_str(), 0700);
        mkdir((home.path() + "/.zor/theme").c_str(), 0700);
        ASSERT_TRUE(WriteFile(Theme(), text));
    }
    TempDir home;
    std::string oldHome;
};

// An empty text and a null one both send ParseXftSettings to the resource files in HOME. The
// answer is 0 only while neither file exists; once one can be read it is 1, even if nothing usable
// is in it, so callers have to look at the mask to learn what was set.
TEST_F(HomeTest, EmptySettingsTextReadsTheResourceFiles) {
    XftSettings s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseXftSettings(&s, ""), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dar-od: Cant get xrm database"),
              std::string::npos);
    // .Xdefaults serves when .Xresources is missing; .Xresources wins.
    ASSERT_TRUE(WriteFile(home / ".Xdefaults", "Xft.dpi: 110\n"));
    EXPECT_EQ(ParseXftSettings(&s, nullptr), 1);
    EXPECT_DOUBLE_EQ(s.dpi, 110);
    ASSERT_TRUE(WriteFile(home / ".Xresources", "Xft.antialias: 1\nXft.dpi:\t144.5\n"));
    // Back to defaults, so that the dpi bit and the 110 from the first read cannot pass for
    // results of this one.
    s = XftSettings{};
    EXPECT_EQ(ParseXftSettings(&s, nullptr), 1);
    // Only the dpi bit: the line "Xft.antialias: 1" sets nothing here. The tab before 144.5 is
    // skipped.
    EXPECT_EQ(s.mask, 32u);
    EXPECT_DOUBLE_EQ(s.dpi, 144.5);
    // A value that is no number sets nothing.
    ASSERT_TRUE(WriteFile(home / ".Xresources", "Xft.dpi: high\n"));
    s = XftSettings{};
    EXPECT_EQ(ParseXftSettings(&s, nullptr), 1);
    EXPECT_EQ(s.mask, 0u);
}

// The count equals the number of dashes, and only for names that begin with "-" or "*". The full
// name has 14 and the shortened one 6. "DejaVu Sans-10" has a dash but begins with a letter, so it
// counts as no XLFD name. The name running from a to n has 15 fields, one more than an XLFD name
// can have, and gives 0 rather than 15.
TEST(XlfdFields, Counts) {
    struct Case {
        const char* name;
        int fields;
    } cases[] = {
        {"-*-verdana-medium-r-normal-*-14-*-*-*-*-*-*-*", 14},
        {"-*-verdana-medium-r-normal-*", 6},
        {"fixed", 0},
        {"DejaVu Sans-10", 0},
        {"Sans-10:bold", 0},
        {"", 0},
        {nullptr, 0},
        {"-*-a-b-c-d-e-f-g-h-i-j-k-l-m-n", 0},
        {"*-", 1},
    };
    // A null name needs no guard in the message, because gtest prints a null char pointer as
    // "(null)".
    for (const Case& c : cases) EXPECT_EQ(CountXlfdFields(c.name), c.fields) << c.name;
}

// Each backslash followed by "n" becomes one newline, and the answer is the number replaced. A
// backslash does not protect the next one: in a, backslash, backslash, n, b the first stays and
// the second forms the newline. A backslash at the very end stays too. The text can only get
// shorter, which is why it can be rewritten in its own buffer.
TEST(NewlineEscapes, ReplacedInPlace) {
    struct Case {
        const char* in;
        const char* out;
        int count;
    } cases[] = {
        {"plain text", "plain text", 0}, {"a\\nb", "a\nb", 1},  {"\\n\\n", "\n\n", 2},
        {"a\\\\nb", "a\\\nb", 1},        {"end\\", "end\\", 0}, {"", "", 0},
    };
    for (const Case& c : cases) {
        // The function writes into its argument, so it gets a writable copy and not the literal.
        // The longest input has 10 characters, well within the 64.
        char buffer[64];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(UnescapeNewlines(buffer), c.count) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    EXPECT_EQ(UnescapeNewlines(nullptr), 0);
}

// Of the comma-separated fields, 0 is the family, 1 the point size, 4 the weight and 5 the italic
// flag. Weight 75 gives bold and 50 normal; 63 becomes medium in an Xft name but demibold in an
// XLFD name, and 40 adds no weight at all. The bold argument turns normal into bold. Xft names
// keep points, with 10.5 giving 10 and 10.51 giving 11. XLFD names carry pixels: 10 points at 96
// dpi are 10 * 96 / 72 = 13.3, written as 13.
TEST(QtFontDescriptions, XftAndXlfdNames) {
    struct Case {
        const char* description;
        bool xft, bold;
        const char* name;  // null: refused
    } cases[] = {
        {"Sans,10,-1,5,75,1,0,0,0,0", true, false, "Sans-10:bold:italic"},
        {"Sans,10,-1,5,75,1,0,0,0,0", true, true, "Sans-10:bold:italic"},
        {"Sans,10,-1,5,50,1,0,0,0,0", true, false, "Sans-10:normal:italic"},
        {"Sans,10,-1,5,50,1,0,0,0,0", true, true, "Sans-10:bold:italic"},
        {"Sans,10,-1,5,63,0,0,0,0,0", true, false, "Sans-10:medium"},
        {"Sans,10,-1,5,40,0,0,0,0,0", true, false, "Sans-10"},
        {"Sans,10.5,-1,5,50,0,0,0,0,0", true, false, "Sans-10:normal"},
        {"Sans,10.51,-1,5,50,0,0,0,0,0", true, false, "Sans-11:normal"},
        {"Sans,10,-1,5,75,1,0,0,0,0", false, false, "-*-Sans-bold-i-normal-*-13-*-96-96-*-*-*-*"},
        {"Sans,10,-1,5,50,0,0,0,0,0", false, false, "-*-Sans-medium-r-normal-*-13-*-96-96-*-*-*-*"},
        {"Sans,10,-1,5,50,0,0,0,0,0", false, true, "-*-Sans-bold-r-normal-*-13-*-96-96-*-*-*-*"},
        {"Sans,10,-1,5,63,0,", false, false, "-*-Sans-demibold-r-normal-*-13-*-96-96-*-*-*-*"},
        // Without a separator after field 0, 1, 4 or 5 nothing is made.
        {"Sans", true, false, nullptr},
        {"Sans,10", true, false, nullptr},
        {"Sans,10,-1,5,75", true, false, nullptr},
        {"Sans,10,-1,5,75,1", true, false, nullptr},
        {"", true, false, nullptr},
        // Huge sizes stay numbers.
        {"Sans,1e300.5,-1,5,50,0,", false, false, "-*-Sans-medium-r-normal-*-0-*-96-96-*-*-*-*"},
    };
    for (const Case& c : cases) {
        std::string out = "unchanged";
        const bool ok = QtFontToName(c.description, c.xft, c.bold, 96, 96, &out);
        EXPECT_EQ(ok, c.name != nullptr) << c.description;
        // For a refused description only the answer is checked, not what out holds afterwards.
        if (c.name) {
            EXPECT_EQ(out, c.name) << c.description;
        }
    }
}

// Surrounding quotes are dropped, and "rgb:" with two digits per part is rewritten to the "#"
// form. With one digit per part it is passed on unchanged, as are plain names. A single quote
// character is no pair and stays as the value. Null and empty values are refused.
TEST(ThemeColourValues, ParsedToColourNames) {
    struct Case {
        const char* value;
        bool ok;
        const char* name;
    } cases[] = {
        {"#a0b0c0", true, "#a0b0c0"},
        {"\"#a0b0c0\"", true, "#a0b0c0"},
        {"rgb:a0/b0/c0", true, "#a0b0c0"},
        {"\"rgb:a0/b0/c0\"", true, "#a0b0c0"},
        {"rgb:a/b/c", true, "rgb:a/b/c"},
        {"navy", true, "navy"},
        {"\"", true, "\""},
        {"", false, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        char out[50] = "";
        EXPECT_EQ(ParseRgbColor(c.value, out, sizeof out), c.ok) << (c.value ? c.value : "null");
        if (c.ok) {
            EXPECT_STREQ(out, c.name) << c.value;
        }
    }
    // Long values are cut to the buffer.
    char small[8];
    // Eight bytes hold seven characters and the terminator, so "#0123456789abcdef" is cut to
    // "#012345".
    EXPECT_TRUE(ParseRgbColor("#0123456789abcdef", small, sizeof small));
    EXPECT_STREQ(small, "#012345");
    // The input has 12 characters and would not fit, but its rewritten form has exactly 7. The
    // value must therefore be converted before it is cut to the buffer.
    EXPECT_TRUE(ParseRgbColor("rgb:a0/b0/c0", small, sizeof small));
    EXPECT_STREQ(small, "#a0b0c0");
}

// The descriptor alone (no images): the theme fails to load but its keys
// have been read.
class DescriptorTest : public HomeTest {
protected:
    // Writes a descriptor with the given keys, builds the theme from it and keeps what was logged
    // in log. The caller owns the theme and must delete it. Each call overwrites the same
    // descriptor and replaces log, so check the log before calling again.
    class DecorTheme* Read(const std::string& keys) {
        const std::string dir = home.path() + "/.zor/decorations/t";
        mkdir((home.path() + "/.zor").c_str(), 0700);
        mkdir((home.path() + "/.zor/decorations").c_str(), 0700);
        mkdir(dir.c_str(), 0700);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(WriteFile(dir + "/default.theme", "[Zor Decor Theme]\n" + keys));
        // Capturing has to start before the constructor runs, since the constructor itself loads
        // the theme and logs.
        testing::internal::CaptureStderr();
        auto* theme = new class DecorTheme("t", true);
        log = testing::internal::GetCapturedStderr();
        return theme;
    }
    std::string log;
};

// A boolean is true when the value contains "true" or "True" anywhere, as "yes, true" shows;
// "TRUE" and "1" are false. The theme stays not loaded throughout, because the first image is
// missing, and yet the values read from the descriptor remain in its fields.
TEST_F(DescriptorTest, BooleansAndSizes) {
    struct Case {
        const char* value;
        bool shaped;
    } booleans[] = {{"True", true}, {"true", true},   {"yes, true", true},
                    {"1", false},   {"false", false}, {"TRUE", false}};
    for (const Case& c : booleans) {
        class DecorTheme* t = Read(std::string("ShapedCorners = ") + c.value + "\n");
        EXPECT_EQ(t->shapedCorners, c.shaped) << c.value;
        EXPECT_FALSE(t->loaded);
        EXPECT_NE(log.find("Can't load decorations item frameAL.xpm"), std::string::npos) << log;
        // A read descriptor leaves the start-button keys false unless given.
        EXPECT_FALSE(t->logoInStartButton);
        EXPECT_FALSE(t->titleInStartButton);
        delete t;
    }
    // Frame sizes outside 1 to 256 count as not given; others read their
    // leading digits.
    struct Size {
        const char* value;
        int size;
    } sizes[] = {{"5", 5},
                 {"12px", 12},
                 {"-3", 0},
                 {"0", 0},
                 {"257", 0},
                 {"256", 256},
                 {"99999999999999999999", 0},
                 {"-99999999999999999999", 0},
                 {"x", 0}};
    // One value goes to three keys, so that all three are held to the same range. 256 is accepted
    // and 257 is not; "12px" reads as 12; the twenty-digit numbers fall outside the range in
    // either direction and give 0, not a wrapped value.
    for (const Size& s : sizes) {
        class DecorTheme* t =
            Read(std::string("BorderSizeX = ") + s.value + "\nTitleBarHeight = " + s.value +
                 "\nCornerSizeY = " + s.value + "\n");
        EXPECT_EQ(t->borderSizeX, s.size) << s.value;
        EXPECT_EQ(t->titleBarHeight, s.size) << s.value;
        EXPECT_EQ(t->cornerSizeY, s.size) << s.value;
        delete t;
    }
    // Colours: a name that is no colour is logged and left unset.
    class DecorTheme* t =
        Read("ColorActiveTitleBarText = rgb:a0/b0/c0\nColorClockText = nocolour\n");
    // ASSERT, because the next line dereferences the pointer: GetColor answers null for a colour
    // that is not set.
    ASSERT_NE(t->GetColor(0), nullptr);
    // An 8-bit part is widened to X's 16 bits by repeating it, so 0xa0 becomes 0xa0a0.
    EXPECT_EQ(t->GetColor(0)->red, 0xa0a0);
    EXPECT_EQ(t->GetColor(4), nullptr);
    EXPECT_EQ(t->GetColor(5), nullptr);
    EXPECT_NE(log.find("dar-od: Can't get color by name \"nocolour\""), std::string::npos) << log;
    delete t;
}

TEST_F(DescriptorTest, MissingFolderAndDescriptor) {
    testing::internal::CaptureStderr();
    class DecorTheme t("nothere", true);
    EXPECT_FALSE(t.loaded);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("dar-od: Can't find decorations theme nothere"),
        std::string::npos);
    // A descriptor that is a folder cannot be read; loading goes on.
    const std::string dir = home.path() + "/.zor/decorations/d";
    mkdir((home.path() + "/.zor").c_str(), 0700);
    mkdir((home.path() + "/.zor/decorations").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/default.theme").c_str(), 0700);
    testing::internal::CaptureStderr();
    class DecorTheme d("d", true);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Can't load theme d descriptor from " + dir + "/default.theme"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Can't load decorations item frameAL.xpm"), std::string::npos) << log;
    // True here because no descriptor could be read. Once one has been read without this key the
    // field is false, as BooleansAndSizes checks.
    EXPECT_TRUE(d.logoInStartButton);
    // No name at all loads nothing.
    class DecorTheme none(nullptr, true);
    EXPECT_FALSE(none.Load(nullptr, false));
    EXPECT_FALSE(none.Load("", true));
}

// Slot names and colours from the theme file.
TEST_F(HomeTest, ThemeFileFontsAndColours) {
    // Keeps the slots' pointers, not copies of the texts. They go back at the end of the test, so
    // that the names loaded here do not stay in the global table.
    char* saved[kFontSlots];
    for (int i = 0; i < kFontSlots; ++i) saved[i] = *gFontTable[i].name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadThemeFonts(nullptr, 0, false), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dar-od: Can't load theme " + Theme() +
                                                          " file"),
              std::string::npos);
    // Longer than a slot name may be: of the 300 characters 255 are kept. TitleFont is given a
    // single quote character, which for a font reads as an empty name, whereas ParseRgbColor keeps
    // such a quote as the value.
    const std::string longName(300, 'n');
    WriteTheme("[Variables]\nDefaultFont = \"Sans-10\"\nTitleFont = \"\nTaskbarFont = " + longName +
               "\nTaskbarBoldFont = \"Bold\"\nTooltipColor = \"#102030\"\n"
               "MenuColor = " +
               std::string(60, 'x') + "\nFrameColor = qt\nDialogColor = #405060\n");
    UseBoldFont = true;
    EXPECT_EQ(LoadThemeFonts(nullptr, 0, false), 1);
    EXPECT_STREQ(DefaultFont, "Sans-10");
    EXPECT_STREQ(TitleFont, "");
    EXPECT_EQ(std::string(TaskbarFont), std::string(255, 'n'));
    EXPECT_STREQ(TaskbarBoldFont, "Bold");

    // Kept for comparison: without a palette the "qt" row has nothing to take its colour from and
    // must leave FrameColor as it was. The call answers 0 in that case, although the plain colours
    // of the other rows have been stored.
    XColor frame = FrameColor;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadThemeColors(nullptr, 0), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TooltipColor.red, 0x1010);
    EXPECT_EQ(DialogColor.blue, 0x6060);
    EXPECT_EQ(FrameColor.red, frame.red);
    // The 60 characters were cut to 49 before the lookup, so the log shows the shortened name.
    EXPECT_NE(log.find("Can't get color by name \"" + std::string(49, 'x') + "\""),
              std::string::npos)
        << log;

    // The "qt" rows take their palette roles; a palette too short for a
    // row logs it and leaves the colour.
    const std::string palette =
        "#000000, #010101, #020202, #030303, #040404, #050505, "
        "#060606, #070707, #080808, #090909, #0a0a0a, #0b0b0b, ";
    // Roles count from 0 and FrameColor takes role 10. The palette's entry n has the value n in
    // each part, so #0a0a0a, widened to 0x0a0a, proves which entry was used.
    EXPECT_EQ(LoadThemeColors(palette.c_str(), 4), 1);
    EXPECT_EQ(FrameColor.red, 0x0a0a);
    WriteTheme("[Variables]\nTooltipColor = qt\nFrameColor = QT\n");
    XColor tooltip = TooltipColor;
    testing::internal::CaptureStderr();
    // In the Qt 3 form each entry is followed by "^e" instead of a comma. Two entries are too few
    // for role 10. The answer is still 1, so it says nothing about whether each row found its
    // colour.
    EXPECT_EQ(LoadThemeColors("#101010^e#111111^e", 3), 1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TooltipColor.red, tooltip.red);  // Qt 3 has no tooltip role
    EXPECT_NE(log.find("Can't get color by name \"\""), std::string::npos) << log;
    for (int i = 0; i < kFontSlots; ++i) *gFontTable[i].name = saved[i];
}

// The Qt settings files named by the modes, found through XDG_CONFIG_HOME.
TEST_F(HomeTest, QtSettingsFilesByMode) {
    const std::string config = home.path() + "/.config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Unset so that a list of folders inherited from the caller's environment cannot lead to
    // another settings file.
    unsetenv("XDG_CONFIG_DIRS");
    WriteTheme("[Variables]\nFrameColor = qt\n");
    UseXft = true;
    UseBoldFont = true;
    char* saved[kFontSlots];
    for (int i = 0; i < kFontSlots; ++i) saved[i] = *gFontTable[i].name;

    testing::internal::CaptureStderr();
    EXPECT_EQ(ImportQtSettings(4, 4, false), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't find Qt config file\n"),
              std::string::npos);

    std::string palette;
    // Builds entries whose blue part is their own index: 10 gives "#00000a" and 16 gives
    // "#000010". The blue of a colour then tells which role it came from.
    for (int i = 0; i < 20; ++i)
        palette += "#0000" + std::string(i < 16 ? "0" : "1") + "0123456789abcdef0123"[i] + ", ";
    ASSERT_TRUE(
        WriteFile(config + "/Trolltech.conf",
                  "[Qt]\nfont=\"Sans,10,-1,5,50,0,0,0,0,0\"\nPalette\\active=" + palette + "\n"));
    ASSERT_TRUE(WriteFile(config + "/qtrc", "[General]\nfont=\n[Palette]\nactive=#aa0000^e\n"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImportQtSettings(4, 4, false), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("QSettings path=" + config + "/Trolltech.conf for Qt Font and Palette\n"),
              std::string::npos)
        << log;
    // The path lines are printed without the program's usual prefix.
    EXPECT_EQ(log.find("dar-od: QSettings"), std::string::npos);
    // One Qt font serves the slots in two forms: the plain name for ordinary slots, and the name
    // made with the bold argument for the bold slot.
    EXPECT_STREQ(DefaultFont, "Sans-10:normal");
    EXPECT_STREQ(TaskbarBoldFont, "Sans-10:bold");
    // Role 10 again, now from the file: blue 0x0a widened to 0x0a0a.
    EXPECT_EQ(FrameColor.blue, 0x0a0a);

    // Palette from Qt 3, font from Qt 4: two path lines; the empty Qt 3
    // font is not asked for.
    testing::internal::CaptureStderr();
    ImportQtSettings(3, 4, false);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("QSettings path=" + config + "/Trolltech.conf for Qt Font\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("QSettings path=" + config + "/qtrc for Qt Palette\n"), std::string::npos)
        << log;
    // qtrc's palette has no role 10.
    EXPECT_NE(log.find("Can't get color by name \"\""), std::string::npos) << log;

    // Font and palette from the Qt 3 file, which has neither usable.
    testing::internal::CaptureStderr();
    ImportQtSettings(3, 3, false);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        log.find("dar-od: Can't get font  from " + config + "/qtrc, use own dar-od font settings"),
        std::string::npos)
        << log;
    // The environment belongs to the whole process, so a value left here would point later tests
    // at a folder that is gone.
    unsetenv("XDG_CONFIG_HOME");
    for (int i = 0; i < kFontSlots; ++i) *gFontTable[i].name = saved[i];
}

}  // namespace

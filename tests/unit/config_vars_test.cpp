// The configuration variables: the keyword table, the start values and the
// parsing of every type by SetVariable with its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "config/opacity.h"
#include "config/rc_scanner.h"
#include "config/set_variable.h"
#include "config/variable_ranges.h"
#include "config/variables.h"
#include "functions/function.h"

namespace {

// Text values enter through Set, which passes them to SetVariable and returns the log, so a test
// can compare both the message and the global behind the name. SetVariable finds names through a
// hash that the fixture builds before each test and deletes afterwards, while other tests walk
// gVarTable or call the parsers directly. The globals and the table are shared by all tests in the
// process. The checks of start values therefore stand before the tests that assign, and a test
// that alters a table row has to restore it.
class SetVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildVarHash();
        // A fixed line number makes the messages predictable: they begin with "dar-od: 7:" where
        // the parser reports a position.
        gRcLineNumber = 7;
    }
    void TearDown() override { DeleteVarHash(); }

    // Runs SetVariable and answers what it logged.
    static std::string Set(const char* name, const char* value) {
        // The test framework allows one stderr capture at a time, so Set must not be called while
        // a test has its own capture open.
        testing::internal::CaptureStderr();
        SetVariable(name, value);
        return testing::internal::GetCapturedStderr();
    }
};

TEST(VariableTable, HasAll379UniqueNamedRowsWithTheirTypeCounts) {
    std::set<std::string> names;
    int perType[16] = {};
    for (const VariableEntry& row : gVarTable) {
        ASSERT_NE(row.name, nullptr);
        EXPECT_GT(std::strlen(row.name), 0u);
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate " << row.name;
        // Stops the test before a larger code could index past the end of perType.
        ASSERT_LT(row.type, 16u);
        EXPECT_NE(row.variable, nullptr);
        ++perType[row.type];
    }
    EXPECT_EQ(names.size(), 379u);
    // Indexed by type code, with a sum of 379. The zeros at 2 and 11 are types that no keyword
    // uses. A new keyword raises both its own entry here and the total above.
    const int expected[16] = {1, 122, 0, 63, 15, 4, 61, 85, 1, 7, 1, 0, 1, 4, 2, 12};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(perType[t], expected[t]) << "type " << t;
}

TEST(VariableTable, RowsPointAtTheirGlobals) {
    EXPECT_EQ(FindVariable("ClickToFocus")->variable, &ClickToFocus);
    EXPECT_EQ(FindVariable("ClickToFocus")->type, VAR_BOOLEAN);
    EXPECT_EQ(FindVariable("TaskbarPosition")->variable, &TaskbarPosition);
    EXPECT_EQ(FindVariable("PagingSize")->type, VAR_SIZE);
    // The reverse lookup, from the address of a global to its row, has to find the same name that
    // the table gives it.
    EXPECT_EQ(FindVariableByAddress(&DecorOpacity)->name, std::string("DecorOpacity"));
    // Lookup respects case, and a name that is not found, the empty one included, gives null.
    EXPECT_EQ(FindVariable("clicktofocus"), nullptr);
    EXPECT_EQ(FindVariable(""), nullptr);
}

TEST(VariableDefaults, HoldTheStartValues) {
    EXPECT_EQ(LockerPassChar, '*');
    EXPECT_STREQ(KbAtStart, "none");
    EXPECT_STREQ(XOSDisplayDesktopCmd,
                 "osd_cat --color=darkred --delay=1 --font=-*-terminus-bold-r-normal--32-*");
    EXPECT_EQ(WallPaper, nullptr);
    EXPECT_EQ(DefaultFont, nullptr);
    EXPECT_EQ(MenuDelayTime, 300);
    EXPECT_EQ(PagingResistance, 1500);
    EXPECT_EQ(TaskbarHeight, -1);
    EXPECT_EQ(TaskbarButtonWidth, 160);
    EXPECT_EQ(LockerBellLevel, 50);
    EXPECT_EQ(PagingBeltSize, 0);
    EXPECT_EQ(DoubleClickTime, 400);
    EXPECT_EQ(MenuIconSize, -1);
    EXPECT_EQ(FrameTitleHeight, 22);
    EXPECT_DOUBLE_EQ(IconOverEffect, 0.3);
    EXPECT_DOUBLE_EQ(StoppedFadeShowStep, 0.005);
    EXPECT_TRUE(ClickToFocus);
    EXPECT_TRUE(UseDesktop);
    EXPECT_TRUE(TransientNotMinimizable);
    EXPECT_FALSE(FixedTaskbar);
    EXPECT_FALSE(OneClickRun);
    EXPECT_EQ(TaskbarPosition, 0);
    EXPECT_EQ(PagingSize.first, 2);
    EXPECT_EQ(PagingSize.second, 2);
    EXPECT_EQ(TopLeftPage.first, 0);
    // An unset geometry has zero width, all four mask bits set and -2 for both gravities, the same
    // code that a parsed negative offset gives.
    for (const GeometrySpec* g :
         {&PagerGeometry, &LockerVkbdGeom, &LockerWeekDayGeom, &gSavedPagerGeometry}) {
        EXPECT_EQ(g->xGravity, -2);
        EXPECT_EQ(g->yGravity, -2);
        EXPECT_EQ(g->mask, 15u);
        EXPECT_EQ(g->width, 0u);
    }
    EXPECT_EQ(GradWindowMapStyle, GRAD_NORMAL);
    EXPECT_EQ(DialogMapStyle, GRAD_CENTER_TO_ALL);
    EXPECT_EQ(NoFocusChangeMask, 1u);
    EXPECT_EQ(NoSnappingMask, 8u);
    // Opacity is a share of 0xFFFFFFFF, so 0xC0000000 is about 75 percent. The start value
    // 0x80000000 is one more than the 0x7FFFFFFF that parsing "50" gives, so the two halves are
    // not interchangeable in an exact comparison.
    EXPECT_EQ(MenuOpacity, 0xFFFFFFFFu);
    EXPECT_EQ(StoppedDim, 0x7FFFFFFFu);
    EXPECT_EQ(TaskbarOpacity, 0xC0000000u);
    EXPECT_EQ(MoveOpacity, 0x80000000u);
    EXPECT_EQ(StoppedOpacity, 0xA0000000u);
    EXPECT_EQ(TitlebarColor.red, 0);
    EXPECT_EQ(TitlebarColor.pixel, 0u);
    EXPECT_FALSE(gPagerOnTop);
    EXPECT_STREQ(gStartButtonLabel, " Start");
}

TEST(VariableDefaults, FoldersComeFromThePlatform) {
    // Set before InitVariableDefaults runs, as the default folders are worked out there.
    setenv("ZOR_SYSTEM_DIR", "/tmp/darod-vars-system", 1);
    InitVariableDefaults();
    ASSERT_NE(ImagePath, nullptr);
    ASSERT_NE(SoundPath, nullptr);
    ASSERT_NE(XmmPath, nullptr);
    EXPECT_GT(std::strlen(ImagePath), 0u);
}

// One row per case: the setting is put to `before` first (through its own
// type), then the value is set; `after` is the expected text form of the
// variable and `message` the exact log line ("" for none).
struct Case {
    const char* name;
    // Null skips this step, which the unknown names need because setting them would already log a
    // message.
    const char* before;
    const char* value;
    const char* message;
    // Runs after the value was set, so it reads the globals as SetVariable left them.
    std::function<bool()> check;
};

// A rejected value usually leaves the old one in place, but a bad opacity becomes fully opaque and
// its message has no line number. Whole numbers are read up to the first other character, so
// "3abc" is 3 and "abc" is 0, which passes as natural. Booleans ignore case, while taskbar
// positions and map styles do not. A decimal needs a point, so "1" is refused.
TEST_F(SetVariableTest, EveryTypeWithGoodAndBadValues) {
    const Case cases[] = {
        {"LockerPassChar", "*", "#x", "", [] { return LockerPassChar == '#'; }},
        {"LockerPassChar", "*", "", "", [] { return LockerPassChar == '*'; }},
        {"ClockFormat", "%H", "%H:%M", "", [] { return !std::strcmp(ClockFormat, "%H:%M"); }},
        {"ClockFormat", "%H", "", "", [] { return !std::strcmp(ClockFormat, "%H"); }},
        {"AutoRaiseDelay", "5", "250", "", [] { return AutoRaiseDelay == 250; }},
        {"AutoRaiseDelay", "5", "abc", "", [] { return AutoRaiseDelay == 0; }},
        {"AutoRaiseDelay", "5", "-1", "dar-od: 7: '-1' is not natural number\n",
         [] { return AutoRaiseDelay == 5; }},
        {"TaskbarRows", "2", "3abc", "", [] { return TaskbarRows == 3; }},
        {"TaskbarRows", "2", "0", "dar-od: 7: '0' is not positive number\n",
         [] { return TaskbarRows == 2; }},
        {"TaskbarRows", "2", "-3", "dar-od: 7: '-3' is not positive number\n",
         [] { return TaskbarRows == 2; }},
        {"IconOverEffect", "0.3", "0.25", "", [] { return IconOverEffect == 0.25; }},
        {"IconOverEffect", "0.3", ".5", "", [] { return IconOverEffect == 0.5; }},
        {"IconOverEffect", "0.3", "-1.5", "", [] { return IconOverEffect == -1.5; }},
        {"IconOverEffect", "0.3", "1.005", "",
         [] { return std::fabs(IconOverEffect - 1.005) < 1e-12; }},
        {"IconOverEffect", "0.3", "1", "dar-od: 7: '1'=inf is not floating point number\n",
         [] { return IconOverEffect == 0.3; }},
        {"DesktopColor", "#000000", "#ff8000", "",
         [] {
             // Each 8-bit part is widened to 16 bits by repeating its byte: ff becomes 0xffff and
             // 80 becomes 0x8080.
             return DesktopColor.red == 0xffff && DesktopColor.green == 0x8080 &&
                    DesktopColor.blue == 0;
         }},
        {"DesktopColor", "#010203", "qt", "", [] { return DesktopColor.red == 0x0101; }},
        {"DesktopColor", "#010203", "AUTO", "", [] { return DesktopColor.red == 0x0101; }},
        {"DesktopColor", "#010203", "mzblue", "", [] { return DesktopColor.blue == 0x8080; }},
        {"DesktopColor", "#010203", "#12", "dar-od: 7: '#12' is invalid color\n",
         [] { return DesktopColor.red == 0x0101; }},
        {"ClickToFocus", "false", "TRUE", "", [] { return ClickToFocus; }},
        {"ClickToFocus", "true", "False", "", [] { return !ClickToFocus; }},
        {"ClickToFocus", "true", "yes", "dar-od: 7: 'yes' is not boolean\n",
         [] { return ClickToFocus; }},
        {"TaskbarPosition", "Bottom", "Right", "", [] { return TaskbarPosition == 3; }},
        {"TaskbarPosition", "Left", "top", "dar-od: 7: 'top' is not a taskbar position\n",
         [] { return TaskbarPosition == 2; }},
        {"PagerGeometry", "1x1+1+1", "200x100-0+10", "",
         [] {
             // A number cannot tell -0 from +0, so the sign is kept in the gravity: -0 gives x 0
             // with xGravity -2, and +10 gives y 10 with yGravity 0.
             return PagerGeometry.width == 200 && PagerGeometry.height == 100 &&
                    PagerGeometry.x == 0 && PagerGeometry.xGravity == -2 && PagerGeometry.y == 10 &&
                    PagerGeometry.yGravity == 0;
         }},
        {"TopLeftPage", "+0+0", "+1+0", "",
         [] { return TopLeftPage.first == 1 && TopLeftPage.second == 0; }},
        {"TopLeftPage", "+2+3", "10x10", "",
         [] { return TopLeftPage.first == 2 && TopLeftPage.second == 3; }},
        {"PagingSize", "2x2", "3x2", "",
         [] { return PagingSize.first == 3 && PagingSize.second == 2; }},
        {"PagingSize", "2x2", "+5+5", "",
         [] { return PagingSize.first == 2 && PagingSize.second == 2; }},
        {"PagerMapStyle", "Normal", "FromButton", "",
         [] { return PagerMapStyle == GRAD_FROM_BUTTON; }},
        {"PagerMapStyle", "Normal", "centertoall",
         "dar-od: 7: 'centertoall' is not a grad window style\n",
         [] { return PagerMapStyle == GRAD_NORMAL; }},
        {"NoSnappingMask", "Alt", "Ctrl", "", [] { return NoSnappingMask == ControlMask; }},
        {"MenuOpacity", "100", "50", "", [] { return MenuOpacity == 2147483647u; }},
        {"MenuOpacity", "50", "101",
         "dar-od: '101' is not a opacity [0-100], assume fully opaque (100)\n",
         [] { return MenuOpacity == 0xFFFFFFFFu; }},
        {"NoSuchSetting", nullptr, "1", "dar-od: 7: 'NoSuchSetting' is unknown variable\n",
         [] { return true; }},
        {"", nullptr, "1", "dar-od: 7: '' is unknown variable\n", [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        if (c.before) {
            // The preset goes through SetVariable as well and must be silent. It gives each row a
            // known start, so a rejected value can be told from an accepted one whatever the
            // earlier rows left behind.
            EXPECT_EQ(Set(c.name, c.before), "");
        }
        EXPECT_EQ(Set(c.name, c.value), c.message);
        EXPECT_TRUE(c.check());
    }
}

// No keyword has the integer type, the second position type or a code above
// 15; a row is borrowed to check them.
TEST_F(SetVariableTest, TypesWithoutKeywords) {
    // This is the live table row, not a copy, so its type must be back in place before the test
    // ends or later tests would parse the setting wrongly.
    VariableEntry* row = FindVariable("AutoRaiseDelay");
    const uint32_t type = row->type;
    row->type = VAR_INTEGER;
    // The leading blank is skipped and reading stops at x, which gives -5. The natural number type
    // would have refused the sign.
    EXPECT_EQ(Set("AutoRaiseDelay", " -5x"), "");
    EXPECT_EQ(AutoRaiseDelay, -5);
    // A code beyond the known types is passed over without a message, so the -5 from the step
    // before remains.
    row->type = 16;
    EXPECT_EQ(Set("AutoRaiseDelay", "7"), "");
    EXPECT_EQ(AutoRaiseDelay, -5);
    row->type = type;
    AutoRaiseDelay = 300;

    row = FindVariable("TopLeftPage");
    row->type = VAR_POSITION2;
    // For this type the signs belong to the numbers: -3+4 is stored as -3 and 4.
    EXPECT_EQ(Set("TopLeftPage", "-3+4"), "");
    EXPECT_EQ(TopLeftPage.first, -3);
    EXPECT_EQ(TopLeftPage.second, 4);
    row->type = VAR_POSITION;
    TopLeftPage = {0, 0};
}

// Null is kept apart from empty text: an empty name is reported as unknown and an empty value is
// ignored silently, while null has messages of its own.
TEST_F(SetVariableTest, NullArgumentsAreReported) {
    EXPECT_EQ(Set(nullptr, "x"), "dar-od: 7: NULL(empty) variable name\n");
    EXPECT_EQ(Set("ClockFormat", nullptr), "dar-od: 7: NULL(empty) value of 'ClockFormat'\n");
}

TEST_F(SetVariableTest, UnknownNameChangesNothing) {
    // Read from the current state rather than assumed, so the test does not depend on what ran
    // before it.
    bool before = UseTaskbar;
    Set("usetaskbar", "false");
    EXPECT_EQ(UseTaskbar, before);
}

TEST_F(SetVariableTest, WithoutTheHashEveryNameIsUnknown) {
    // TearDown deletes the hash again after this, so DeleteVarHash has to cope with a second call
    // in a row.
    DeleteVarHash();
    EXPECT_EQ(Set("ClickToFocus", "true"), "dar-od: 7: 'ClickToFocus' is unknown variable\n");
}

TEST_F(SetVariableTest, StringValueIsTheSettingsOwnCopy) {
    char value[] = "Sans-12";
    Set("TooltipFont", value);
    // Had only the pointer been stored, the setting would now read "Xans-12".
    value[0] = 'X';
    EXPECT_STREQ(TooltipFont, "Sans-12");
    Set("TooltipFont", "Serif-9");  // the first copy is released (checked by the leak sanitizer)
    EXPECT_STREQ(TooltipFont, "Serif-9");
}

TEST(VariableRanges, EveryNumericSettingHasOneAndEveryRangeASetting) {
    for (const VariableEntry& row : gVarTable) {
        SCOPED_TRACE(row.name);
        const VariableRange* r = FindVariableRange(row.name);
        // Works in both directions: a numeric setting without a range fails, and so does a range
        // on a setting of another type.
        EXPECT_EQ(r != nullptr, IsNumericVariableType(row.type));
        if (r) {
            // Clamping needs at least one allowed value, so equal limits are fine but reversed
            // ones are not.
            EXPECT_LE(r->smallest, r->largest);
        }
    }
}

// The values of every numeric setting at the edges: each lands in its range,
// with one log line for each value that had to be changed.
TEST_F(SetVariableTest, ExtremeNumbersAreBroughtIntoRange) {
    // The texts are not matched to types: every numeric setting gets plain numbers, sizes,
    // geometries and decimals. Some are rejected for their form and others clamped, and both ways
    // must end in range. The twenty-digit numbers do not even fit in 64 bits.
    const char* extremes[] = {"0",
                              "-1",
                              "99999",
                              "2147483647",
                              "99999999999999999999",
                              "-99999999999999999999",
                              "99999x99999",
                              "0x0",
                              "-1x-1",
                              "99999999999x99999999999+99999999999-99999999999",
                              "99999.5",
                              "-99999999999999999999.99999999999999999999"};
    for (const VariableEntry& row : gVarTable) {
        const VariableRange* r = FindVariableRange(row.name);
        if (!r) continue;
        for (const char* value : extremes) {
            SCOPED_TRACE(std::string(row.name) + " = " + value);
            Set(row.name, value);
            // False means that nothing was left to correct, so SetVariable had already brought the
            // value into range.
            EXPECT_FALSE(ClampVariable(&row, 1));
        }
    }
    // Both halves are clamped to 4, yet the pair is reported in one line.
    EXPECT_EQ(Set("PagingSize", "99999x99999"),
              "dar-od: 7: 'PagingSize' = 99999x99999 is out of range 0..4, 4x4 used\n");
    EXPECT_EQ(PagingSize.first, 4);
    // The message shows 2147483647 rather than the text given: the number is first cut to the
    // largest int and only then brought down to 60000.
    EXPECT_EQ(Set("MenuDelayTime", "99999999999"),
              "dar-od: 7: 'MenuDelayTime' = 2147483647 is out of range 0..60000, 60000 used\n");
    EXPECT_EQ(MenuDelayTime, 60000);
    // ValueInRange only answers whether a text would fit and assigns nothing, which is why its
    // messages end in "not changed" and carry no line number. The three refusals must give exactly
    // three lines, and the accepted values none.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ValueInRange("ThumbSize", "-5"));
    EXPECT_TRUE(ValueInRange("ThumbSize", "100"));
    EXPECT_FALSE(ValueInRange("IconOverEffect", "1"));  // no point: no decimal
    // One part outside the range is enough to refuse the whole geometry, here the width of 99999
    // beside a valid height.
    EXPECT_FALSE(ValueInRange("PagerGeometry", "99999x20-0+5"));
    EXPECT_TRUE(ValueInRange("PagerGeometry", "200x20-0+5"));
    EXPECT_TRUE(ValueInRange("TaskbarAll3Fonts", "99999"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dar-od: 'ThumbSize' = -5 is out of range 0..32767, not changed\n"
              "dar-od: 'IconOverEffect' = 1 is out of range -10..10, not changed\n"
              "dar-od: 'PagerGeometry' = 99999x20-0+5 is out of range 0..32767, not changed\n");
    // The checks above left these two at their upper limits, 4x4 and 60000, so they return to
    // their start values.
    Set("PagingSize", "2x2");
    Set("MenuDelayTime", "300");
}

// Infinity marks a text without a point, and SetVariable relies on it to reject whole numbers. The
// point alone is enough, so "2." is 2.0, and leading blanks are skipped.
TEST(ParseDecimal, FollowsThePointRules) {
    EXPECT_TRUE(std::isinf(ParseDecimal("2")));
    EXPECT_DOUBLE_EQ(ParseDecimal("2.0"), 2.0);
    EXPECT_DOUBLE_EQ(ParseDecimal("2."), 2.0);
    EXPECT_DOUBLE_EQ(ParseDecimal("-0.5"), -0.5);
    EXPECT_DOUBLE_EQ(ParseDecimal("  3.25"), 3.25);
}

// Percentages are scaled to 0xFFFFFFFF and the fraction is dropped: 50 percent is 2147483647.5,
// stored as 2147483647. Anything outside 0 to 100 is reported and becomes fully opaque.
TEST(Opacity, PercentConversions) {
    EXPECT_EQ(ParseOpacity("50"), 2147483647u);
    EXPECT_EQ(ParseOpacity("100"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseOpacity("0"), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseOpacity("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dar-od: '-1' is not a opacity [0-100], assume fully opaque (100)\n");
    char buf[8];
    FormatOpacity(0xFFFFFFFFu, buf, sizeof buf);
    EXPECT_STREQ(buf, "100");
    // 0xC0000000 is a hair above 75 percent of the full value, and the text keeps only the whole
    // percent.
    FormatOpacity(0xC0000000u, buf, sizeof buf);
    EXPECT_STREQ(buf, "75");
}

}  // namespace

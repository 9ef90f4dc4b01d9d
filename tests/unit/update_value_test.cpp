// Settings changed by name while running: the value readings, the key
// dispatch, the refusals and the follow-ups that need no window manager.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/globals.h"
#include "functions/setting_changes.h"
#include "functions/update_value.h"
#include "harness/fontconfig_env.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "services/screen_saver.h"
#include "widgets/font_slots.h"
#include "widgets/xft_settings.h"

namespace {

// The log lines of one call, and its answer.
struct Call {
    int result;
    std::string log;
};

// Takes over stderr for the length of the call. gtest allows one capture at a time, so do not use
// it while another is open.
Call Update(const char* key, const char* value) {
    testing::internal::CaptureStderr();
    int r = UpdateValue(key, value);
    return {r, testing::internal::GetCapturedStderr()};
}

// Looks for the program's prefix, the text and the line end together, so a logged line that goes
// on after the expected text does not match.
bool Logged(const Call& c, const std::string& line) {
    return c.log.find("dar-od: " + line + "\n") != std::string::npos;
}

// Looking for "rue" accepts "true" and "True" without regard to what stands before it, which is
// why "untrue" counts as true and "TRUE" does not.
TEST(UpdateValue, BoolIsTrueExactlyWithRue) {
    const bool saved = OpaqueMove;
    struct Case {
        const char* value;
        bool stored;
    } cases[] = {{"true", true}, {"True", true},   {"TRUE", false}, {"yes", false},
                 {"1", false},   {"false", false}, {"", false},     {"untrue", true}};
    for (const Case& c : cases) {
        // Starts from the opposite value, so a call that stores nothing fails the check.
        OpaqueMove = !c.stored;
        EXPECT_EQ(UpdateValue("OpaqueMove", c.value), 1) << c.value;
        EXPECT_EQ(OpaqueMove, c.stored) << c.value;
    }
    OpaqueMove = saved;
}

// Text without leading digits reads as 0, and that 0 is stored. A negative number is refused and
// the old value stays, shown by the 999 set before each call. The answer is 1 either way: it says
// that the key is known, not that the value was taken.
TEST(UpdateValue, NaturalIsReadByStrtol) {
    const int saved = MenuDelayTime;
    struct Case {
        const char* value;
        int stored;
    } cases[] = {{"42", 42}, {"  17", 17}, {"+5", 5},   {"-8", 999},
                 {"abc", 0}, {"", 0},      {"12px", 12}};
    for (const Case& c : cases) {
        MenuDelayTime = 999;
        EXPECT_EQ(UpdateValue("MenuDelayTime", c.value), 1) << c.value;
        EXPECT_EQ(MenuDelayTime, c.stored) << c.value;
    }
    MenuDelayTime = saved;
}

TEST(UpdateValue, RangesOfDoubleClickTimeAndDesktopIconSize) {
    const int savedClick = DoubleClickTime, savedSize = DesktopIconSize;
    DoubleClickTime = 400;
    // "nothing" reads as 0 and is refused like "0", since this setting has to be above zero.
    for (const char* v : {"0", "-3", "nothing"}) {
        UpdateValue("DoubleClickTime", v);
        EXPECT_EQ(DoubleClickTime, 400) << v;
    }
    UpdateValue("DoubleClickTime", "250");
    EXPECT_EQ(DoubleClickTime, 250);

    DesktopIconSize = 48;
    // The values just outside the range, and a negative one; the limits 16 and 256 themselves are
    // accepted below.
    for (const char* v : {"15", "257", "-16"}) {
        EXPECT_EQ(UpdateValue("DesktopIconSize", v), 1);
        EXPECT_EQ(DesktopIconSize, 48) << v;
    }
    UpdateValue("DesktopIconSize", "16");
    EXPECT_EQ(DesktopIconSize, 16);
    UpdateValue("DesktopIconSize", "256");
    EXPECT_EQ(DesktopIconSize, 256);
    DoubleClickTime = savedClick;
    DesktopIconSize = savedSize;
}

// Keys must match exactly, in case and length: even a trailing space makes an unknown key. The
// answer 0 comes with a log line naming the key as given. OpaqueMove starts false, so a key
// matched too loosely would show by turning it true.
TEST(UpdateValue, UnknownKeysAndOtherCaseWaitForARestart) {
    const bool saved = OpaqueMove;
    OpaqueMove = false;
    for (const char* key : {"NoSuchSetting", "opaquemove", "OPAQUEMOVE", "OpaqueMove ", ""}) {
        Call c = Update(key, "true");
        EXPECT_EQ(c.result, 0) << key;
        EXPECT_TRUE(Logged(c, std::string("To apply '") + key + "' - restart dar-od")) << c.log;
    }
    EXPECT_FALSE(OpaqueMove);
    OpaqueMove = saved;
}

TEST(UpdateValue, ABadColourIsLoggedAndTheKeyStillHandled) {
    XColor saved = MenuColor;
    Call c = Update("MenuColor", "no-such-colour");
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(Logged(c, "Can't get color by name \"no-such-colour\"")) << c.log;
    c = Update("MenuColor", "#102030");
    EXPECT_EQ(c.log, "");
    // X keeps 16 bits per part; the upper byte is the one given in the text.
    EXPECT_EQ(MenuColor.red >> 8, 0x10);
    EXPECT_EQ(MenuColor.blue >> 8, 0x30);
    MenuColor = saved;
}

TEST(UpdateValue, XftSettingsWithoutXftAndBoldFontWithoutTaskbar) {
    const bool saved = UseXft;
    UseXft = false;
    // Two lines are logged: the reason for the refusal and the general restart notice.
    Call c = Update("XftSettings", "96 true rgb true");
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(Logged(c, "Cant update Xft settings: Xft support disabled")) << c.log;
    EXPECT_TRUE(Logged(c, "To apply 'XftSettings' - restart dar-od")) << c.log;
    UseXft = saved;

    // Without a taskbar this key also answers 0, but quietly, without the restart notice.
    c = Update("TaskbarBoldFont", "Sans:bold");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.log, "");
}

TEST(UpdateValue, StringsDecimalsStylesAndSounds) {
    // The old pointer is set aside and the global cleared, because storing a new text releases the
    // one before it. This way only copies made by this test are freed, and the saved pointer can
    // be put back untouched.
    char* savedType = ShutdownType;
    ShutdownType = nullptr;
    UpdateValue("ShutdownType", "first");
    UpdateValue("ShutdownType", "second");  // the first copy is released (LeakSanitizer)
    EXPECT_STREQ(ShutdownType, "second");
    // Bytes that are no UTF-8 and a 16 KB text are stored as they are.
    const std::string odd = "\xff\xfe\x80 " + std::string(16384, 'x');
    UpdateValue("ShutdownType", odd.c_str());
    EXPECT_EQ(std::string(ShutdownType), odd);
    UpdateValue("ShutdownType", "");
    EXPECT_STREQ(ShutdownType, "");
    // Frees the last copy made here; putting the saved pointer back without this would leak it.
    SetOwnedText(&ShutdownType, nullptr);
    ShutdownType = savedType;

    const double savedEffect = IconOverEffect;
    UpdateValue("IconOverEffect", "0.75");
    EXPECT_DOUBLE_EQ(IconOverEffect, 0.75);
    IconOverEffect = savedEffect;

    const int savedStyle = GradWindowMapStyle;
    UpdateValue("GradWindowMapStyle", "BottomToTop");
    EXPECT_EQ(GradWindowMapStyle, 8);
    UpdateValue("GradWindowMapStyle", "RightToLeft");
    EXPECT_EQ(GradWindowMapStyle, 7);
    // Style names are matched with their case, and an unknown name stores 0 instead of keeping the
    // old style.
    UpdateValue("GradWindowMapStyle", "bottomtotop");
    EXPECT_EQ(GradWindowMapStyle, 0);
    GradWindowMapStyle = savedStyle;

    char* savedSound = ForceTrayMessageSound;
    EXPECT_EQ(UpdateValue("ForceTrayMessageSound", "ding.wav"), 1);
    EXPECT_STREQ(ForceTrayMessageSound, "ding.wav");
    SetOwnedText(&ForceTrayMessageSound, nullptr);
    ForceTrayMessageSound = savedSound;
}

// Turning sound on with no output enabled also turns on ALSA. If some output is already on, here
// OSS, the choice is left alone. Turning sound off clears EnableSound.
TEST(UpdateValue, EnableSoundSwitchesAnOutputOn) {
    const bool s = EnableSound, a = EnableAlsa, e = EnableEsd, o = EnableOss;
    EnableAlsa = EnableEsd = EnableOss = false;
    UpdateValue("EnableSound", "true");
    EXPECT_TRUE(EnableSound);
    EXPECT_TRUE(EnableAlsa);
    EnableAlsa = false;
    EnableOss = true;
    UpdateValue("EnableSound", "true");
    EXPECT_FALSE(EnableAlsa);
    UpdateValue("EnableSound", "false");
    EXPECT_FALSE(EnableSound);
    EnableSound = s, EnableAlsa = a, EnableEsd = e, EnableOss = o;
}

TEST(UpdateValue, ClockMessageFormatNeedsATaskbar) {
    char* saved = ClockMessageFormat;
    gClockMessageFormatChanged = false;
    EXPECT_EQ(UpdateValue("ClockMessageFormat", "%H"), 1);
    // Compares the pointers, not the texts: without a taskbar the setting must not be replaced at
    // all, although the key answers 1.
    EXPECT_EQ(ClockMessageFormat, saved);
    EXPECT_FALSE(gClockMessageFormatChanged);
}

// A non-null locker marks the screen as locked. As long as it is set, both keys must leave the
// saver object and the stored settings alone, since replacing the object would take the running
// lock with it.
TEST(UpdateValue, ScreenSaverKeysWaitWhileLocked) {
    char* savedCmd = ScreenSaver;
    const int savedDelay = ScreenSaverDelay;
    ScreenSaver = nullptr;
    // The word class is needed because a global variable of the same name hides the type.
    gScreenSaver = new class ScreenSaver("internal", 60);
    gScreenSaver->locker = new Panel;
    class ScreenSaver* const locked = gScreenSaver;
    UpdateValue("ScreenSaver", "internal");
    UpdateValue("ScreenSaverDelay", "5");
    EXPECT_EQ(gScreenSaver, locked);
    EXPECT_EQ(ScreenSaver, nullptr);
    EXPECT_EQ(ScreenSaverDelay, savedDelay);

    // Ends the lock. The pointer is cleared as well, because it is what the keys look at and it
    // would otherwise point to a freed panel.
    delete gScreenSaver->locker;
    gScreenSaver->locker = nullptr;
    UpdateValue("ScreenSaverDelay", std::to_string(savedDelay).c_str());
    EXPECT_EQ(gScreenSaver, locked);  // the same delay keeps the object
    UpdateValue("ScreenSaverDelay", "5");
    EXPECT_EQ(ScreenSaverDelay, 5);
    EXPECT_EQ(gScreenSaver, nullptr);  // no saver command: none again
    // Does nothing when the check above holds, since the pointer is null then; it frees the object
    // if the check failed.
    delete gScreenSaver;
    gScreenSaver = nullptr;
    ScreenSaver = savedCmd;
    ScreenSaverDelay = savedDelay;
}

// The compositor command writes its pid; the pid's process ends on SIGTERM.
class CompositorTest : public ::testing::Test {
protected:
    // Writes a small script to act as the compositor. The exec matters: sleep takes over the
    // shell's pid, so the pid that was started is the one SIGTERM has to end, with no child left
    // behind. CompositeManager points into script_, which must stay unchanged while the test runs.
    void SetUp() override {
        saved_ = CompositeManager;
        script_ = tmp_ / "compositor.sh";
        harness::WriteFile(script_,
                           "#!/bin/sh\necho $$ >> '" + (tmp_ / "pids") + "'\nexec sleep 60\n");
        chmod(script_.c_str(), 0755);
        CompositeManager = const_cast<char*>(script_.c_str());
    }
    // Stops a compositor that is still running while the command is still valid, and only then
    // restores the old one.
    void TearDown() override {
        UpdateValue("UseComposite", "false");
        CompositeManager = saved_;
    }
    // Reaps pid when it ended by SIGTERM.
    static bool EndedByTerm(pid_t pid) {
        int status = 0;
        // Polls without blocking until the wait runs out. waitpid hands over a child's status only
        // once, so ask once per pid; a child that ended in another way is reaped too, and the
        // answer is then false.
        return harness::WaitUntil([&] {
            pid_t r = waitpid(pid, &status, WNOHANG);
            return r == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        });
    }
    harness::TempDir tmp_;
    std::string script_;
    char* saved_ = nullptr;
};

TEST_F(CompositorTest, ASecondStartEndsTheFirstAndFalseEndsTheSecond) {
    EXPECT_EQ(UpdateValue("UseComposite", "true"), 1);
    const pid_t first = gCompositorPid;
    // ASSERT, since 0 or a negative number would make the later waitpid wait for other children.
    ASSERT_GT(first, 0);
    EXPECT_TRUE(UseComposite);
    EXPECT_TRUE(gCompositorRunning);
    UpdateValue("UseComposite", "True");
    const pid_t second = gCompositorPid;
    ASSERT_GT(second, 0);
    // The first child has not been reaped yet, so the system cannot have given its pid to the
    // second.
    EXPECT_NE(second, first);
    EXPECT_TRUE(EndedByTerm(first));
    UpdateValue("UseComposite", "false");
    EXPECT_EQ(gCompositorPid, 0);
    EXPECT_FALSE(gCompositorRunning);
    EXPECT_FALSE(UseComposite);
    EXPECT_TRUE(EndedByTerm(second));
}

TEST_F(CompositorTest, NoCommandIsLogged) {
    CompositeManager = nullptr;
    Call c = Update("UseComposite", "true");
    // A null command is logged as an empty name.
    EXPECT_TRUE(Logged(c, "Can't start ''")) << c.log;
    EXPECT_EQ(gCompositorPid, 0);
    EXPECT_FALSE(gCompositorRunning);
    // The setting is stored even though nothing was started, so it does not tell whether a
    // compositor runs; gCompositorRunning does.
    EXPECT_TRUE(UseComposite);
    UseComposite = false;
}

TEST(DropIconPositions, OnlyThePositionSectionsGoThroughARename) {
    harness::TempDir tmp;
    const std::string file = tmp / ".directory";
    harness::WriteFile(file,
                       "[Desktop Entry]\nIcon=folder\n[IconPosition::a.desktop]\nX=1\nY=2\n"
                       "[Other]\nKey=v\n  [IconPosition::b]\nX=3\n");
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_TRUE(DropIconPositions(file.c_str()));
    // A position section goes from its header up to the next header, so [Other] survives between
    // two dropped ones. The last header is indented and is recognised all the same.
    EXPECT_EQ(harness::ReadFile(file), "[Desktop Entry]\nIcon=folder\n[Other]\nKey=v\n");
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
    // Missing, a folder, and a file without positions (left untouched).
    EXPECT_FALSE(DropIconPositions((tmp / "missing").c_str()));
    EXPECT_FALSE(DropIconPositions(tmp.path().c_str()));
    // Nothing to drop counts as success; only a path that cannot be read as a file answers false.
    EXPECT_TRUE(DropIconPositions(file.c_str()));
    struct stat again;
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, after.st_ino);
}

// Fontconfig reads only DejaVu, and is finished at the end.
const auto* const gFontconfig =
    ::testing::AddGlobalTestEnvironment(new harness::FontconfigEnvironment);

// Font keys need a server for the slots.
class FontKeys : public ::testing::Test {
protected:
    // Starts a private X server and fills the globals that the font code reads, before CreateFonts
    // opens the slots. The slot names are set aside and cleared first, so that replacing a name
    // frees only texts made by the test.
    void SetUp() override {
        ASSERT_TRUE(xvfb_.ok());
        std::setlocale(LC_ALL, "C.UTF-8");
        UseXft = true;
        UseBoldFont = true;
        for (int i = 0; i < kFontSlots; ++i) {
            saved_[i] = *gFontTable[i].name;
            *gFontTable[i].name = nullptr;
        }
        gDisplay = XOpenDisplay(xvfb_.display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = RootWindow(gDisplay, gScreen);
        gVisual = DefaultVisual(gDisplay, gScreen);
        gColormap = DefaultColormap(gDisplay, gScreen);
        gDepth = DefaultDepth(gDisplay, gScreen);
        // Names come before CreateFonts, which opens the fonts the slots name at that moment.
        SetOwnedText(&DefaultFont, kFont);
        SetOwnedText(&TaskbarClockFont, kClock);
        CreateFonts();
    }
    // gtest calls this even when an ASSERT in SetUp failed, hence the check of the display. The
    // fonts belong to the connection and must be released before it is closed.
    void TearDown() override {
        FreeFonts();
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        for (int i = 0; i < kFontSlots; ++i) {
            // Frees the test's own name before the saved pointer goes back into the slot.
            SetOwnedText(gFontTable[i].name, nullptr);
            *gFontTable[i].name = saved_[i];
        }
        std::setlocale(LC_ALL, "C");
    }
    static constexpr const char* kFont = "DejaVu Sans:pixelsize=14";
    static constexpr const char* kClock = "DejaVu Sans:pixelsize=11";
    static constexpr const char* kTask = "DejaVu Sans:pixelsize=16";
    static constexpr const char* kBold = "DejaVu Sans:pixelsize=16:bold";
    harness::Xvfb xvfb_;
    char* saved_[kFontSlots];
};

// The fields are taskbar, bold and clock, in that order, and each counts only if a tab follows it.
// The first text ends without one, so its third font is ignored; the second has an empty middle
// field, which keeps the bold font set before.
TEST_F(FontKeys, All3FontsTakesOnlyFieldsEndedByATab) {
    const std::string three = std::string(kTask) + "\t" + kBold + "\t" + kFont;
    EXPECT_EQ(UpdateValue("TaskbarAll3Fonts", three.c_str()), 1);
    EXPECT_STREQ(TaskbarFont, kTask);
    EXPECT_STREQ(TaskbarBoldFont, kBold);
    EXPECT_STREQ(TaskbarClockFont, kClock);  // no tab after the clock font

    const std::string full = std::string(kFont) + "\t\t" + kTask + "\t";
    UpdateValue("TaskbarAll3Fonts", full.c_str());
    EXPECT_STREQ(TaskbarFont, kFont);
    EXPECT_STREQ(TaskbarBoldFont, kBold);  // empty field: kept
    EXPECT_STREQ(TaskbarClockFont, kTask);

    UpdateValue("TitleFont", kBold);
    EXPECT_STREQ(TitleFont, kBold);
    // Compares pointers: both slots hold the same name, so they must share one opened font, and
    // releasing it has to allow for that.
    EXPECT_EQ(gSlotXftFonts[FONT_TITLE], gSlotXftFonts[FONT_TASKBAR_BOLD]);  // shared by name
}

}  // namespace

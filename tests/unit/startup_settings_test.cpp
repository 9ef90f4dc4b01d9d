// Settings derived at start-up: defaults for the screen resolution, standard
// icon sizes, the screen areas beside the primary screen, the inotify
// watches and the power capabilities.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup_steps.h"
#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/inotify_watch.h"
#include "core/screens.h"
#include "harness/process.h"
#include "widgets/composite_hints.h"
#include "widgets/icon_size.h"

namespace {

// The settings SetDpiDefaults derives, in the order of its table.
struct Derived {
    // Current() and the expected rows fill these fields by position, and all are int, so a changed
    // order would still compile but compare the wrong settings.
    int choiceMargin, menuMargin, dragThreshold, clickDistance, tray, menuIcon, desktopIcon,
        vSpacing, hSpacing, taskbarHeight, buttonHeight;
};

// -1 marks a setting as not configured, which differs from a configured 0. The two general icon
// sizes get real values instead.
void ResetDerived() {
    ChoiceDialogItemMargin = MenuVerticalMargin = DndDragThreshold = DoubleClickDistance = -1;
    TrayIconSize = MenuIconSize = DesktopIconSize = IconVerticalSpacing = -1;
    IconHorizontalSpacing = TaskbarHeight = TaskbarButtonHeight = -1;
    IconSize = 32;
    IconSizeSmall = 16;
}

Derived Current() {
    return {ChoiceDialogItemMargin, MenuVerticalMargin, DndDragThreshold,   DoubleClickDistance,
            TrayIconSize,           MenuIconSize,       DesktopIconSize,    IconVerticalSpacing,
            IconHorizontalSpacing,  TaskbarHeight,      TaskbarButtonHeight};
}

std::string Text(const Derived& d) {
    // Eleven ints of at most 11 characters, ten spaces and the NUL need 132 bytes, so nothing is
    // cut. Comparing one string makes a failure print all the settings together.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d %d", d.choiceMargin, d.menuMargin,
                  d.dragThreshold, d.clickDistance, d.tray, d.menuIcon, d.desktopIcon, d.vSpacing,
                  d.hSpacing, d.taskbarHeight, d.buttonHeight);
    return buf;
}

TEST(DpiDefaults, TheResolutionCountedForTheDefaults) {
    // The first resolution counts if it is positive, otherwise the second, and 96 if neither is.
    // With 24.0 as the third argument, 120.9 still counts as 96 and 121 is the first to count as
    // itself. Values below 96 are raised to it.
    struct Case {
        double x, y;
        int expected;
    } cases[] = {{110, 0, 96},  {120, 0, 96}, {120.9, 0, 96}, {121, 0, 121},
                 {0, 144, 144}, {0, 0, 96},   {-5, 200, 200}, {60, 0, 96}};
    for (const auto& c : cases)
        EXPECT_EQ(DefaultsDpi(c.x, c.y, 24.0), c.expected) << c.x << " " << c.y;
    // With a third argument of 0 the same 110 is no longer taken as 96.
    EXPECT_EQ(DefaultsDpi(110, 0, 0.0), 110);
}

TEST(DpiDefaults, UnsetSettingsFollowTheResolution) {
    // The row for 110 equals the one for 96 because DefaultsDpi turns 110 into 96 when given 24.0.
    struct Case {
        double dpi;
        Derived expected;
    } cases[] = {
        {96, {5, 1, 16, 16, 16, 16, 48, 48, 48, 33, 29}},
        {110, {5, 1, 16, 16, 16, 16, 48, 48, 48, 33, 29}},
        {144, {8, 2, 24, 24, 24, 24, 64, 64, 64, 41, 37}},
        {192, {10, 3, 32, 32, 32, 32, 96, 96, 96, 49, 45}},
    };
    for (const auto& c : cases) {
        // SetDpiDefaults leaves configured values alone, so without this reset the second row
        // would still see the results of the first.
        ResetDerived();
        gDpiX = gDpiY = c.dpi;
        SetDpiDefaults(24.0);
        EXPECT_EQ(Text(Current()), Text(c.expected)) << "dpi " << c.dpi;
        // The base sizes must hold the derived heights, not the -1 that stood there before.
        EXPECT_EQ(gBaseTaskbarHeight, TaskbarHeight);
        EXPECT_EQ(gBaseTaskbarButtonHeight, TaskbarButtonHeight);
    }
}

TEST(DpiDefaults, ConfiguredValuesStayAndZeroTakesTheFallback) {
    ResetDerived();
    gDpiX = gDpiY = 96;
    // A 0 is not the same as unset: the menu margin becomes 3 here but 1 when unset, and the
    // taskbar height 49 instead of 33. The dialog margin keeps its 0, and the nonzero 7 and 80
    // stay as they are.
    ChoiceDialogItemMargin = 0;
    MenuVerticalMargin = 0;
    DndDragThreshold = 0;
    DoubleClickDistance = 7;
    TrayIconSize = 0;
    MenuIconSize = 0;
    DesktopIconSize = 0;
    IconVerticalSpacing = 80;
    IconHorizontalSpacing = 0;
    TaskbarHeight = 0;
    TaskbarButtonHeight = 0;
    SetDpiDefaults(24.0);
    EXPECT_EQ(Text(Current()), Text({0, 3, 15, 7, 32, 16, 48, 80, 48, 49, 45}));
    ResetDerived();
}

TEST(IconSizes, StandardSizesAndTheTaskbarRule) {
    // A size goes down to the nearest standard one, so 31 gives 22 and not 32. Sizes under 16 are
    // raised to 16 and those over 256 lowered to 256.
    struct Case {
        int size, standard;
    } cases[] = {{1, 16},    {16, 16},   {21, 16},   {22, 22},   {24, 22},   {31, 22},  {32, 32},
                 {47, 32},   {48, 48},   {63, 48},   {64, 64},   {95, 64},   {96, 96},  {127, 96},
                 {128, 128}, {191, 128}, {192, 192}, {255, 192}, {256, 256}, {300, 256}};
    for (const auto& c : cases) {
        // Stderr is captured anew for each size, since a standard size must log nothing and a
        // changed one must name both the old and the new value.
        testing::internal::CaptureStderr();
        EXPECT_EQ(NormalizeIconSize(c.size, "IconSize"), c.standard) << c.size;
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.size == c.standard)
            EXPECT_EQ(log, "") << c.size;
        else
            EXPECT_NE(log.find("Icon size IconSize=" + std::to_string(c.size) +
                               " is non standard => was set with standard value " +
                               std::to_string(c.standard)),
                      std::string::npos)
                << log;
    }
    // The pairs sit on both sides of each step: the icon grows at heights 26, 36, 51 and 66, and
    // stays at 64 from there on.
    struct HeightCase {
        int height, icon;
    } heights[] = {{0, 16},  {25, 16}, {26, 22}, {35, 22}, {36, 32},
                   {50, 32}, {51, 48}, {65, 48}, {66, 64}, {500, 64}};
    for (const auto& h : heights) EXPECT_EQ(IconSizeForHeight(h.height), h.icon) << h.height;

    // The tray icon follows the taskbar height unless it fits the buttons.
    MenuIconSize = DesktopIconSize = 48;
    IconSize = 32;
    IconSizeSmall = 16;
    TaskbarHeight = 40;
    TaskbarButtonHeight = 30;
    TrayIconSize = 24;
    NormalizeIconSettings();
    // 24 is below the button height of 30, so it is only rounded down to the standard 22.
    EXPECT_EQ(TrayIconSize, 22);
    TrayIconSize = 30;
    NormalizeIconSettings();
    // 30 is not below the button height, so the taskbar height of 40 decides and gives 32. Plain
    // rounding of 30 would have given 22.
    EXPECT_EQ(TrayIconSize, 32);
    ResetDerived();
}

bool Same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(AreasAtStart, BesideThePrimaryScreenOrTheWholeScreen) {
    // A known adjacent screen supplies the area on its side: in the second case it is 1024 high
    // although the root is 1080. The other area is what the root has left over, such as 1920 -
    // 1920 = 0 wide and 2160 high in the third case.
    struct Case {
        const char* what;
        uint32_t W, H;
        int w, h;
        Rect adjacent, right, below;
        int desktopW, desktopH;
    } cases[] = {
        {"one screen",
         1280,
         1024,
         1280,
         1024,
         {},
         {1280, 0, 0, 1024},
         {0, 1024, 1280, 0},
         1280,
         1024},
        {"two screens side by side",
         3200,
         1080,
         1920,
         1080,
         {1920, 0, 1280, 1024},
         {1920, 0, 1280, 1024},
         {0, 1080, 3200, 0},
         1920,
         1080},
        {"a screen below",
         1920,
         2160,
         1920,
         1080,
         {0, 1080, 1920, 1080},
         {1920, 0, 0, 2160},
         {0, 1080, 1920, 1080},
         1920,
         1080},
        {"no desktop size", 1280, 1024, 0, 768, {}, {}, {}, 1280, 1024},
    };
    for (const auto& c : cases) {
        gScreenRect = Rect{0, 0, c.W, c.H};
        // A work area of 10x10 matches no case, so the check at the end of the loop shows that it
        // was really replaced.
        gWorkArea = Rect{0, 0, 10, 10};
        // The last case expects both areas to stay empty, which values left from the case before
        // would spoil.
        gAreaRightOfPrimary = gAreaBelowPrimary = Rect{};
        gAdjacentScreenRect = c.adjacent;
        ZorDesktopWidth = c.w;
        ZorDesktopHeight = c.h;
        testing::internal::CaptureStderr();
        SetAreasAtStart();
        const std::string log = testing::internal::GetCapturedStderr();
        // The log shows the configured size before it is corrected: the last case logs width=0 and
        // ends with 1280.
        EXPECT_NE(log.find("Zor desktop width=" + std::to_string(c.w) +
                           " height=" + std::to_string(c.h) + " after config reading\n"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(Same(gAreaRightOfPrimary, c.right)) << c.what;
        EXPECT_TRUE(Same(gAreaBelowPrimary, c.below)) << c.what;
        EXPECT_EQ(ZorDesktopWidth, c.desktopW) << c.what;
        EXPECT_EQ(ZorDesktopHeight, c.desktopH) << c.what;
        // A missing width alone is enough to fall back to the whole screen, and the configured
        // height of 768 is then replaced as well.
        if (c.w <= 0) {
            EXPECT_TRUE(Same(gWorkArea, gScreenRect)) << c.what;
        }
    }
    gAdjacentScreenRect = Rect{};
}

TEST(InotifyWatch, MissingDescriptorMissingPathAndAWatch) {
    harness::TempDir dir;
    gInotifyFd = -1;
    // Without a descriptor the answer is -1; a path that cannot be watched gives -2 below, so
    // callers can tell the two apart.
    EXPECT_EQ(AddInotifyWatch(dir.path().c_str(), kFolderWatchMask), -1);
    // Non-blocking, so that the read below fails at once instead of hanging the test if no event
    // arrives.
    gInotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(gInotifyFd, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AddInotifyWatch((dir.path() + "/missing").c_str(), kFolderWatchMask), -2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int watch = AddInotifyWatch(dir.path().c_str(), kFolderWatchMask);
    EXPECT_GE(watch, 0);
    // A change in the folder is reported on the shared descriptor.
    ASSERT_TRUE(harness::WriteFile(dir.path() + "/new", "x"));
    // An event is followed by a file name of varying length, and read fails if the buffer cannot
    // hold the next event whole.
    alignas(struct inotify_event) char buf[4096];
    ssize_t n = read(gInotifyFd, buf, sizeof buf);
    ASSERT_GT(n, 0);
    struct inotify_event e;
    // Only the fixed part of the first event is copied. Creating the file comes before writing to
    // it, so that event is the creation.
    std::memcpy(&e, buf, sizeof e);
    EXPECT_EQ(e.wd, watch);
    EXPECT_TRUE(e.mask & IN_CREATE);
    RemoveInotifyWatch(watch);
    close(gInotifyFd);
    // The descriptor is shared, so it must not keep the number of a closed file.
    gInotifyFd = -1;
    EXPECT_EQ(kFolderWatchMask,
              static_cast<uint32_t>(IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                    IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF));
}

TEST(PowerCapabilities, AMissingAnswerKeepsTheFlag) {
    testing::internal::CaptureStderr();
    // The 2 for hibernate counts as yes and is logged as 1.
    SetPowerCapabilities(1, 0, 2, 1, 0);
    // -1 means no answer: standby, suspend and shutdown keep their flags, while hibernate is
    // cleared and restart set. The log prints the resulting flags, not the arguments.
    SetPowerCapabilities(-1, -1, 0, -1, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gCanStandby);
    EXPECT_FALSE(gCanSuspend);
    EXPECT_FALSE(gCanHibernate);
    EXPECT_TRUE(gCanStop);
    EXPECT_TRUE(gCanRestart);
    EXPECT_NE(log.find("upower: standby=1 suspend=0 hibernate=1, ckit: shutdown=1 reboot=0\n"
                       "upower: standby=1 suspend=0 hibernate=0, ckit: shutdown=1 reboot=1\n"),
              std::string::npos)
        << log;
}

}  // namespace

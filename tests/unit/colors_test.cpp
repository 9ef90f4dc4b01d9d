// Colour names, the built-in colours and their fallbacks on a private Xvfb,
// at depth 24 and on a depth-8 server whose colormap another client holds.
#include "harness/picture_fixture.h"
// clang-format off
// clang-format on
#include "config/variables.h"
#include "widgets/colors.h"

namespace {

class Colors : public harness::PictureTest {};

TEST_F(Colors, NamesPresetsAndServerNames) {
    XColor a{}, b{};
    ASSERT_EQ(GetColorByName("mzgrey", &a), 0);
    ASSERT_EQ(GetColorByName("mzgray", &b), 0);
    EXPECT_EQ(a.pixel, b.pixel);
    EXPECT_EQ(a.red, 0xc0c0);
    ASSERT_EQ(GetColorByName("\"mzblue\"", &a), 0);
    EXPECT_TRUE(SameColor(a, gPresetColors[kColorBlue]));
    EXPECT_EQ(a.pixel, 0x000080u);
    ASSERT_EQ(GetColorByName("#ff8000", &a), 0);
    EXPECT_EQ(a.pixel, 0xff8000u);
    ASSERT_EQ(GetColorByName("red", &a), 0);
    EXPECT_EQ(a.pixel, 0xff0000u);
    // Presets compare exactly: another case goes to the server, which does
    // not know it; a lone quote goes there unchanged.
    EXPECT_EQ(GetColorByName("MzGray", &a), -1);
    EXPECT_EQ(GetColorByName("\"", &a), -1);
    // Nothing to look up: no request at all.
    unsigned long before = NextRequest(gDisplay);
    EXPECT_EQ(GetColorByName("", &a), -1);
    EXPECT_EQ(GetColorByName(nullptr, &a), -1);
    EXPECT_EQ(GetColorByName("\"\"", &a), -1);
    EXPECT_EQ(NextRequest(gDisplay), before);
}

TEST_F(Colors, EqualityAndSecurityLevels) {
    XColor a = gPresetColors[kColorYellow], b = a;
    b.flags = 0;
    EXPECT_TRUE(SameColor(a, b));
    b.blue ^= 1;
    EXPECT_FALSE(SameColor(a, b));
    AllocNamedColors();
    MACLevelColor3.pixel = 0x333333;
    MACLevelColor7.pixel = 0x777777;
    EXPECT_TRUE(SameColor(GetTableColor(-1), gWhiteColor));
    EXPECT_EQ(GetTableColorPixel(3), 0x333333u);
    EXPECT_EQ(GetTableColorPixel(8), 0x777777u);
    EXPECT_EQ(GetTableColorPixel(100), 0x777777u);
    EXPECT_TRUE(SameColor(GetTableColor(1), gPresetColors[kColorYellow]));
}

class Colors8 : public harness::PictureTest {
protected:
    std::string Screen() const override { return "320x240x8"; }
};

TEST_F(Colors8, FullColormapFallsBackAndLogs) {
    ASSERT_EQ(gDepth, 8);
    // The fixture's own allocation of the presets is given back first.
    for (const XColor& c : gPresetColors) {
        unsigned long p = c.pixel;
        XFreeColors(gDisplay, gColormap, &p, 1, 0);
    }
    XSync(gDisplay, False);
    // Another client takes blue read-only, then every free cell.
    Display* hog = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(hog, nullptr);
    Colormap cm = DefaultColormap(hog, DefaultScreen(hog));
    XColor blue{};
    blue.blue = 32896;
    blue.flags = DoRed | DoGreen | DoBlue;
    ASSERT_TRUE(XAllocColor(hog, cm, &blue));
    unsigned long pixel;
    int held = 0;
    while (XAllocColorCells(hog, cm, False, nullptr, 0, &pixel, 1)) ++held;
    XSync(hog, False);
    ASSERT_GT(held, 0);
    testing::internal::CaptureStderr();
    AllocNamedColors();
    std::string log = testing::internal::GetCapturedStderr();
    for (const char* name :
         {"gray", "dark gray", "light blue", "royal blue", "yellow", "lightYellow"})
        EXPECT_NE(log.find(std::string("dar-od: cannot allocate color: ") + name + "\n"),
                  std::string::npos)
            << name << "\n"
            << log;
    EXPECT_EQ(log.find("cannot allocate color: blue"), std::string::npos) << log;
    EXPECT_TRUE(SameColor(gPresetColors[kColorLightBlue], gPresetColors[kColorBlue]));
    EXPECT_EQ(gPresetColors[kColorBlue].pixel, blue.pixel);
    EXPECT_TRUE(SameColor(gPresetColors[kColorGray], gWhiteColor));
    XColor c{};
    EXPECT_EQ(GetColorByName("mzlightblue", &c), 0);
    EXPECT_EQ(c.pixel, blue.pixel);
    EXPECT_EQ(GetColorByName("#123456", &c), -1);
    XCloseDisplay(hog);
}

}  // namespace

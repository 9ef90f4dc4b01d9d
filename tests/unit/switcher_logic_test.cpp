// The switcher's reading of SwitcherImage and the scrolled list's places.
#include <gtest/gtest.h>

#include "shell/switcher.h"

namespace {

TEST(SwitcherLogicTest, SwitcherImageValues) {
    struct Case {
        const char* value;
        SwitcherLook look;
        int opacity;
    } cases[] = {
        {nullptr, kLookPlain, 60},
        {"", kLookPlain, 60},
        {"Wallpaper", kLookWallpaper, 60},
        {"wallpaper", kLookImage, 60},  // a file of that name
        {"Transparent", kLookTransparent, 60},
        {"Transparent80", kLookTransparent, 80},
        {"Transparent 35", kLookTransparent, 35},
        {"MyTransparent20", kLookTransparent, 20},
        {"Transparent1234", kLookTransparent, 100},  // three digits, then capped
        {"Transparent-5", kLookTransparent, 0},
        {"Transparentx", kLookTransparent, 60},
        {"/usr/share/pixmaps/back.png", kLookImage, 60},
    };
    for (const Case& c : cases) {
        int opacity = -1;
        EXPECT_EQ(ParseSwitcherImage(c.value, &opacity), c.look) << (c.value ? c.value : "null");
        EXPECT_EQ(opacity, c.opacity) << (c.value ? c.value : "null");
    }
    EXPECT_EQ(ParseSwitcherImage("Transparent80", nullptr), kLookTransparent);
}

TEST(SwitcherLogicTest, ScrolledListCentresTheSelectedEntry) {
    // 40 entries on a 768-pixel screen: the first ten keep the list at 36,
    // the twentieth is centred (its middle at 384).
    const std::vector<int32_t> o = ScrolledListOffsets(40, 768);
    ASSERT_EQ(o.size(), 40u);
    EXPECT_EQ(o[0], 36);
    EXPECT_EQ(o[9], 36);
    EXPECT_EQ(o[19] + 6 + 36 * 19 + 18, 384);
    EXPECT_TRUE(ScrolledListOffsets(0, 768).empty());
}

}  // namespace

// Where the start menu opens beside the taskbar on each edge, and the start
// button's title, tooltip and width without a display.
#include <gtest/gtest.h>

#include <string>

#include "config/variables.h"
#include "shell/menu.h"
#include "shell/start_button.h"
#include "shell/start_menu.h"
#include "shell/taskbar_sizes.h"

namespace {

TEST(StartMenuPlace, BesideTheBarOnEachEdge) {
    // A 1024x768 root, a 200x300 menu, one-row bars of 51 (54 first row and
    // 51 per further row for the top bar), 45-pixel buttons.
    const struct {
        int position, barY, thickness;
        StartMenuPlace want;
    } cases[] = {
        {-1, 0, 0, {2, 768 - 300 - 2, kGrowFromBottom}},
        {0, 717, 51, {2, 717 - 300 + 4, kGrowFromBottom}},
        // Top: 4 above the lower edge of the first row, however many rows.
        {1, 0, 54, {2, 50, kGrowFromTop}},
        {1, 0, 105, {2, 50, kGrowFromTop}},
        {1, 0, 156, {2, 50, kGrowFromTop}},
        {2, 0, 55, {2, 47, kGrowFromLeft}},
        {3, 0, 55, {1024 - 200 - 2, 47, kGrowFromRight}},
    };
    for (const auto& c : cases) {
        StartMenuPlace p =
            StartMenuPosition(c.position, 1024, 768, 200, 300, c.barY, c.thickness, 54, 51, 45);
        EXPECT_EQ(p.x, c.want.x) << c.position << " " << c.thickness;
        EXPECT_EQ(p.y, c.want.y) << c.position << " " << c.thickness;
        EXPECT_EQ(p.gravity, c.want.gravity) << c.position;
        EXPECT_TRUE(p.known);
    }
    EXPECT_FALSE(StartMenuPosition(7, 1024, 768, 200, 300, 0, 51, 54, 51, 45).known);
    // A zero row height (no further rows) divides nothing.
    EXPECT_EQ(StartMenuPosition(1, 1024, 768, 200, 300, 0, 51, 51, 0, 45).y, 47);
}

TEST(StartButtonText, TitleAndTooltip) {
    const bool saved = NoStartButtonTitle;
    NoStartButtonTitle = false;
    EXPECT_EQ(StartButtonTitle(), " Start");
    NoStartButtonTitle = true;
    EXPECT_EQ(StartButtonTitle(), "");
    NoStartButtonTitle = saved;

    EXPECT_EQ(StartButtonTooltip("ann", "start with this button"), "ann, start with this button");
    EXPECT_EQ(StartButtonTooltip("ann", nullptr), "ann, Start with this button.");
    EXPECT_EQ(StartButtonTooltip(nullptr, ""), ", Start with this button.");
    // A 300-character name is cut to 253, the whole to 255.
    const std::string tip = StartButtonTooltip(std::string(300, 'u').c_str(), "start");
    EXPECT_EQ(tip.size(), 255u);
    EXPECT_EQ(tip.substr(0, 255), std::string(253, 'u') + ", ");
}

TEST(StartButtonText, WidthIsTheIconPlusSixteenWithoutATitle) {
    const bool saved = NoStartButtonTitle;
    const int savedHeight = TaskbarButtonHeight;
    NoStartButtonTitle = true;
    for (int h : {20, 45, 70}) {
        TaskbarButtonHeight = h;
        InitTaskbarButtonSizes();
        EXPECT_EQ(CalcStartButtonWidth(), gTaskButtonIconSize + 16) << h;
    }
    NoStartButtonTitle = saved;
    TaskbarButtonHeight = savedHeight;
    InitTaskbarButtonSizes();
}

}  // namespace

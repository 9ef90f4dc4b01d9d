// Menu item pictures: one load per name, size and context, shared by every
// item that shows them, and read again once forgotten.
#include "harness/picture_fixture.h"
// clang-format off
// clang-format on
#include "harness/process.h"
#include "shell/menu_icons.h"
#include "widgets/mz_image.h"

namespace {

class MenuIcons : public harness::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        dir = std::make_unique<harness::TempDir>();
        png = *dir / "blue.png";
        ASSERT_EQ(harness::Run({"convert", "-size", "48x48", "xc:blue", png}).code, 0);
    }
    void TearDown() override {
        ForgetMenuItemIcons();
        PictureTest::TearDown();
    }
    std::unique_ptr<harness::TempDir> dir;
    std::string png;
};

TEST_F(MenuIcons, OneLoadPerNameAndSizeSharedByTheItems) {
    MzImage* a = MenuItemIcon(png.c_str(), 16, nullptr);
    MzImage* b = MenuItemIcon(png.c_str(), 16, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->width, 16);
    // Another size is another picture.
    MzImage* c = MenuItemIcon(png.c_str(), 32, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->width, 32);
    // A name that fails is remembered as failed.
    const std::string missing = *dir / "missing.png";
    EXPECT_EQ(MenuItemIcon(missing.c_str(), 16, nullptr), nullptr);
    EXPECT_EQ(MenuItemIcon(missing.c_str(), 16, nullptr), nullptr);
    EXPECT_EQ(KeptMenuItemIcons(), 3);
    // The items keep their references when the kept pictures go; the
    // next look-up loads anew.
    ForgetMenuItemIcons();
    EXPECT_EQ(KeptMenuItemIcons(), 0);
    EXPECT_EQ(a->width, 16);
    MzImage* d = MenuItemIcon(png.c_str(), 16, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, a);
    for (MzImage* img : {a, b, c, d}) ReleaseImage(img);
}

}  // namespace

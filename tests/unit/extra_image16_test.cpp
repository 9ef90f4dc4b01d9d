// Imlib2 pictures on a server of depth 16: colours go in by the high byte
// of their 16-bit channels.
#include "harness/picture_fixture.h"
// clang-format off
// clang-format on
#include <Imlib2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "config/variables.h"
#include "harness/process.h"
#include "widgets/extra_image.h"
#include "widgets/image_factory.h"
#include "widgets/pixmap_ops.h"

namespace {

// Starts a server with a 16-bit screen and reads back single pixels of a solid picture and of a
// small picture centred on the desktop colour. The base fixture is set up first and taken down
// last, with the temporary folder living in between.
class ExtraImages16 : public harness::PictureTest {
protected:
    std::string Screen() const override { return "320x240x16"; }
    void SetUp() override {
        PictureTest::SetUp();
        dir = std::make_unique<harness::TempDir>();
    }
    void TearDown() override {
        dir.reset();
        PictureTest::TearDown();
    }
    std::string Convert(std::vector<std::string> args, const std::string& name) {
        std::string out = *dir / name;
        args.insert(args.begin(), "convert");
        args.push_back(out);
        auto r = harness::Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return out;
    }
    std::unique_ptr<harness::TempDir> dir;
};

TEST_F(ExtraImages16, ColoursTakeTheHighByte) {
    ASSERT_EQ(gDepth, 16);
    XColor c{};
    // The high bytes f8, fc and f8 shrink to 5, 6 and 5 bits as 31, 63 and 31, which fill all 16
    // bits: 0xffff.
    c.red = 0xf812, c.green = 0xfc34, c.blue = 0xf856;
    ExtraImage* solid = CreateSolidImage(c, 4, 4);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(Pixel(solid->pixmap, 1, 1), 0xffffu);
    ReleaseImage(solid);
    DesktopColor = c;
    std::string png = Convert({"-size", "4x4", "xc:black"}, "black.png");
    ExtraImage img(png.c_str(), -1, false);
    MzImage* centred = img.GetCenterImage(8, 8, 0);
    ASSERT_NE(centred, nullptr);
    // The 4 x 4 picture centred in 8 x 8 covers 2 to 5 in both directions, so 0,0 shows the
    // desktop colour and 3,3 the black picture.
    EXPECT_EQ(Pixel(centred->pixmap, 0, 0), 0xffffu);
    EXPECT_EQ(Pixel(centred->pixmap, 3, 3), 0u);
    ReleaseImage(centred);
    img.refCount = 0;
}

}  // namespace

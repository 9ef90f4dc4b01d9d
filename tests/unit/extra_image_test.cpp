// Imlib2 pictures on a private Xvfb, from PNG files made by ImageMagick at
// test time: load sizes, crop, over effect, tiles, alpha blending, computed
// pictures, and files that must be refused before they are decoded.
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

using harness::PictureTest;

// Makes small pictures with known colours, passes them through ExtraImage or the image factory,
// and reads single pixels back from the resulting pixmaps. Convert writes the PNG files into a
// folder that lives as long as one test, while other pictures are built from pixel arrays or plain
// bytes. Colours are compared exactly where pixels are copied, and with a small tolerance where
// scaling or blending rounds them. Pictures handed out by the library are given back with
// ReleaseImage; those on a test's stack have their count set to zero instead.
class ExtraImages : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        dir = std::make_unique<harness::TempDir>();
    }
    void TearDown() override {
        dir.reset();
        PictureTest::TearDown();
    }
    // Runs ImageMagick's convert with the arguments and the output file.
    std::string Convert(std::vector<std::string> args, const std::string& name) {
        std::string out = *dir / name;
        args.insert(args.begin(), "convert");
        args.push_back(out);
        auto r = harness::Run(args);
        // An ASSERT cannot be used in a function that returns a value, so a failed convert is only
        // recorded here and the path is returned all the same.
        EXPECT_EQ(r.code, 0) << r.err;
        return out;
    }
    unsigned long Rgb(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }
    // Each channel within 2 (scaling smooths).
    static bool Near(unsigned long a, unsigned long b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xff) -
                         static_cast<int>((b >> shift) & 0xff)) > 2)
                return false;
        return true;
    }
    std::unique_ptr<harness::TempDir> dir;
};

TEST_F(ExtraImages, LoadSizesAndMasks) {
    std::string png = Convert({"-size", "48x48", "xc:red"}, "red.png");
    struct {
        int size, width;
        // The picture is 48 x 48. Size 32 shrinks it, 50 does not enlarge it and leaves 48, and -1
        // asks for its own size. Size 0 still loads with status 0 but yields neither dimensions
        // nor a pixmap.
        bool pixmap;
    } cases[] = {{32, 32, true}, {50, 48, true}, {-1, 48, true}, {0, 0, false}};
    for (auto c : cases) {
        ExtraImage img(png.c_str(), c.size, false);
        ASSERT_EQ(img.loadStatus, 0) << c.size;
        EXPECT_EQ(img.width, c.width) << c.size;
        EXPECT_EQ(img.height, c.width) << c.size;
        EXPECT_EQ(img.pixmap != 0, c.pixmap) << c.size;
        // No transparent pixel: no mask, so no clip mask either.
        EXPECT_EQ(img.mask, 0u);
        // Scaled pictures are smoothed: red within a step.
        if (c.pixmap) EXPECT_TRUE(Near(Pixel(img.pixmap, 3, 3), 0xff0000u));
        img.refCount = 0;
    }
    // With true as the last constructor argument the scaled copy has an Imlib picture as well as
    // its pixmap; the over effect below is read from such a picture.
    ExtraImage scaled(png.c_str(), 32, true);
    MzImage* s = scaled.GetScaledImage({20, 20}, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 20);
    EXPECT_NE(s->imlibImage, nullptr);
    ReleaseImage(s);
    scaled.refCount = 0;
}

TEST_F(ExtraImages, CropCenterTileOver) {
    DesktopColor.red = DesktopColor.green = 0;
    DesktopColor.blue = 0xffff;
    DesktopColor.pixel = 0x0000ff;
    // Red fills columns 50 to 349, the central 300 x 300 of the 400 x 300 picture, so lime at the
    // edge of a square crop would show that it was cut too wide or off centre.
    std::string crop =
        Convert({"-size", "400x300", "xc:lime", "-fill", "red", "-draw", "rectangle 50,0 349,299"},
                "crop.png");
    ExtraImage big(crop.c_str(), -1, false);
    ASSERT_EQ(big.width, 400);
    MzImage* c = big.GetCropImage(200, 200, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 200);
    // The central 300 x 300 is all red (the smoothing blends in a trace
    // of the border at the outermost pixels).
    EXPECT_TRUE(Near(Pixel(c->pixmap, 100, 100), 0xff0000u));
    EXPECT_TRUE(Near(Pixel(c->pixmap, 2, 199), 0xff0000u));
    EXPECT_TRUE(Near(Pixel(c->pixmap, 197, 0), 0xff0000u));
    ReleaseImage(c);
    // Wider than the image: centred on the desktop colour instead.
    c = big.GetCropImage(500, 200, 0);
    ASSERT_NE(c, nullptr);
    // The width of 500 leaves (500 - 400) / 2 = 50 columns of desktop colour on each side. Column
    // 10 lies in that margin, 60 is picture column 10 in the lime border, and 120 is picture
    // column 70 in the red.
    EXPECT_EQ(Pixel(c->pixmap, 10, 100), 0x0000ffu);
    EXPECT_EQ(Pixel(c->pixmap, 60, 100), 0x00ff00u);
    EXPECT_EQ(Pixel(c->pixmap, 120, 100), 0xff0000u);
    ReleaseImage(c);
    big.refCount = 0;

    std::string tile =
        Convert({"-size", "10x10", "xc:red", "-fill", "lime", "-draw", "point 0,0"}, "tile.png");
    ExtraImage small(tile.c_str(), -1, false);
    MzImage* t = small.GetTileImage(25, 15, 0);
    ASSERT_NE(t, nullptr);
    // The lime corner marks where each tile starts. An area of 25 x 15 holds starts at 0, 10 and
    // 20 across and at 0 and 10 down, with the last tiles cut off.
    for (int y : {0, 10})
        for (int x : {0, 10, 20}) EXPECT_EQ(Pixel(t->pixmap, x, y), 0x00ff00u) << x << "," << y;
    EXPECT_EQ(Pixel(t->pixmap, 24, 14), 0xff0000u);
    ReleaseImage(t);
    small.refCount = 0;

    std::string over = Convert({"-size", "2x1", "xc:rgb(100,200,250)", "-alpha", "set", "-channel",
                                "A", "-fx", "i==1?0:1", "+channel"},
                               "over.png");
    ExtraImage o(over.c_str(), -1, true);
    ASSERT_EQ(o.loadStatus, 0);
    // Each channel is multiplied by 1 + factor and capped at 255. For 0.3, 100 becomes 130 (0x82),
    // while 200 and 250 would pass 255 and stop at 0xff. For -0.5 the three become 50, 100 and
    // 125, or 0x32647d.
    for (auto [factor, pixel] : {std::pair{0.3, 0xff82ffffu}, {-0.5, 0xff32647du}}) {
        MzImage* h = o.GetOverImage(factor);
        ASSERT_NE(h, nullptr);
        // Imlib2 calls work on the picture set in its context, so this must come before the data
        // is asked for.
        imlib_context_set_image(static_cast<Imlib_Image>(h->imlibImage));
        const uint32_t* data = imlib_image_get_data_for_reading_only();
        EXPECT_EQ(data[0], pixel) << factor;
        EXPECT_EQ(data[1] >> 24, 0u);
        EXPECT_EQ(data[1] & 0xffffff, 0x64c8fau) << "a transparent pixel keeps its colour";
        ReleaseImage(h);
    }
    o.refCount = 0;
}

TEST_F(ExtraImages, HalfTransparentPictureIsBlendedByDisplay) {
    std::string half = Convert({"-size", "10x10", "xc:rgba(255,0,0,0.5)"}, "half.png");
    ExtraImage img(half.c_str(), -1, false);
    ASSERT_EQ(img.loadStatus, 0);
    Pixmap canvas = MakePixmap(20, 20, [](int, int) { return 0xffffffUL; });
    img.Display(canvas, {5, 5});
    // The picture starts at 5,5, so this is its pixel 4,4. Half of the white canvas shows through:
    // red stays at 255, and green and blue fall to about 128.
    unsigned long p = Pixel(canvas, 9, 9);
    EXPECT_EQ(p >> 16, 0xffu);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xff), 128, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xff), 128, 3);
    EXPECT_EQ(Pixel(canvas, 2, 2), 0xffffffu);
    img.refCount = 0;
}

// A picture whose pixels are all opaque is copied (no read-back of the
// drawable); one transparent pixel is enough to blend it.
TEST_F(ExtraImages, OpaquePicturesAreCopiedOthersBlended) {
    // A hundred pixels make the 10 x 10 picture. Drawn at 5,5 it covers 5 to 14, so 14,14 is its
    // last pixel and 4,4 lies just outside.
    std::vector<uint32_t> argb(100, 0xff3a6ea5u);
    Pixmap canvas = MakePixmap(20, 20, [](int, int) { return 0xffffffUL; });
    ExtraImage opaque(argb.data(), 10, 10, 10);
    opaque.Display(canvas, {5, 5});
    EXPECT_EQ(Pixel(canvas, 5, 5), 0x3a6ea5u);
    EXPECT_EQ(Pixel(canvas, 14, 14), 0x3a6ea5u);
    EXPECT_EQ(Pixel(canvas, 4, 4), 0xffffffu);
    argb[0] = 0x00000000u;   // top left: transparent
    argb[99] = 0x80ff0000u;  // bottom right: half red
    Pixmap second = MakePixmap(20, 20, [](int, int) { return 0xffffffUL; });
    ExtraImage holes(argb.data(), 10, 10, 10);
    holes.Display(second, {5, 5});
    EXPECT_EQ(Pixel(second, 5, 5), 0xffffffu);
    EXPECT_EQ(Pixel(second, 6, 6), 0x3a6ea5u);
    // Alpha 0x80 is 128 of 255, so 127 parts of the white canvas remain in green and blue, while
    // red is full in both layers.
    const unsigned long half = Pixel(second, 14, 14);
    EXPECT_EQ(half >> 16, 0xffu);
    EXPECT_NEAR(static_cast<int>((half >> 8) & 0xff), 127, 3);
    opaque.refCount = 0;
    holes.refCount = 0;
}

TEST_F(ExtraImages, ComputedPictures) {
    XColor c{};
    c.red = 0x12ab, c.green = 0x34cd, c.blue = 0x56ef;
    ExtraImage* solid = CreateSolidImage(c, 6, 4);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(Pixel(solid->pixmap, 5, 3), 0x123456u) << "the high byte of each channel";
    ReleaseImage(solid);
    XColor from{}, to{};
    to.red = to.green = to.blue = 0xffff;
    int steps = 80;
    ExtraImage* grad = CreateGradientImage(from, to, &steps, 4, 100);
    ASSERT_NE(grad, nullptr);
    // The gradient runs from black to white, so comparing one channel at the two ends is enough to
    // show its direction.
    EXPECT_LT(Pixel(grad->pixmap, 0, 0) & 0xff, Pixel(grad->pixmap, 0, 99) & 0xff);
    EXPECT_EQ(Pixel(grad->pixmap, 0, 50), Pixel(grad->pixmap, 3, 50)) << "top to bottom";
    ReleaseImage(grad);
    EXPECT_EQ(CreateSolidImage(c, 0, 4), nullptr);
}

TEST_F(ExtraImages, FilesRefusedBeforeDecoding) {
    // ru_maxrss is a peak that never falls, so its growth also catches a large buffer that was
    // freed again before the end.
    long before = 0;
    {
        struct rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        before = ru.ru_maxrss;
    }
    std::string fifo = *dir / "pipe.png";
    // Opening a pipe for reading blocks while nobody writes to it, so a loader that simply opened
    // this one would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((*dir / "folder.png").c_str(), 0700), 0);
    harness::WriteFile(*dir / "empty.png", "");
    // Both headers promise far more than the six bytes that follow. At 4 bytes a pixel, 60000 x
    // 60000 would take 14.4 GB and 9000 x 9000 still 324 MB, well over the 64 MB of growth allowed
    // below.
    harness::WriteFile(*dir / "huge.pnm", "P6\n60000 60000\n255\nabcdef");
    harness::WriteFile(*dir / "many.pnm", "P6\n9000 9000\n255\nabcdef");
    std::string junk(5000, '\0');
    // The filler is computed and not random, so a failure can be repeated. It follows a valid PNG
    // signature, so a look at the first bytes alone would accept the file.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7919 % 251);
    harness::WriteFile(*dir / "junk.png", "\x89PNG\r\n\x1a\n" + junk);
    harness::WriteFile(*dir / "x.ANI", "ANIM\0\0\0\0");
    auto start = std::chrono::steady_clock::now();
    for (const char* name : {"pipe.png", "folder.png", "empty.png", "huge.pnm", "many.pnm",
                             "junk.png", "x.ANI", "none.png"}) {
        // Both ways in are tried: the constructor reports failure through loadStatus, the factory
        // by returning null. "none.png" is never created and stands for a missing file.
        ExtraImage img((*dir / name).c_str(), 32, false);
        EXPECT_EQ(img.loadStatus, -1) << name;
        img.refCount = 0;
        EXPECT_EQ(CreateImageFromFile((*dir / name).c_str(), nullptr, 32, false), nullptr) << name;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    EXPECT_LT(ru.ru_maxrss - before, 64L * 1024) << "kB";
}

}  // namespace

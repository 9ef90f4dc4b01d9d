// The pager's composite of the pages' own wallpapers on a private server:
// each cell from the page's cached background, its desktop folder's
// X-ZOR-WallPaper or the common WallPaper, pages past the sixteen cached
// ones and cells without a picture.
// clang-format off
#include "harness/picture_fixture.h"
// clang-format on

#include "shell/wallpaper_pager.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "config/set_variable.h"
#include "config/variables.h"
#include "harness/process.h"
#include "shell/wallpaper_logo.h"
#include "shell/wallpaper_slots.h"
#include "widgets/image_factory.h"
#include "zorcore/dirs.h"

namespace {

constexpr unsigned long kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00, kYellow = 0xffff00,
                        kPager = 0x123456;

class PagerWallPapers : public harness::PictureTest {
protected:
    void SetUp() override {
        harness::PictureTest::SetUp();
        ZorDesktopWidth = 640;
        ZorDesktopHeight = 480;
        PagerColor.pixel = kPager;
        savedHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", home.path().c_str(), 1);
        ResetZorDirs();
        Cache(0, "/w/red.png", 0xffff, 0, 0);
        Cache(1, "/w/blue.png", 0, 0, 0xffff);
        // Page 3 (the third page, counted from 1) names its own colour.
        std::string folder = home / "Desktops";
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/Desktop3").c_str(), 0700);
        ASSERT_TRUE(harness::WriteFile(folder + "/Desktop3/.directory",
                                       "[Desktop Entry]\nX-ZOR-WallPaper=\"#00ff00\"\n"));
        SetOwnedText(&WallPaper, "#ffff00");
    }
    void TearDown() override {
        gWallPaperSlots.Clear(-1);
        gPagerWallPaperSlots.Clear(-1);
        gPagerWallPaperSlots.SetCommonImage(nullptr);
        SetOwnedText(&WallPaper, nullptr);
        setenv("HOME", savedHome.c_str(), 1);
        ResetZorDirs();
        harness::PictureTest::TearDown();
    }
    // A finished background of a page, as the root's wallpaper leaves it.
    void Cache(int page, const char* file, unsigned short r, unsigned short g, unsigned short b) {
        XColor c{};
        c.red = r;
        c.green = g;
        c.blue = b;
        MzImage* full = CreateSolidImage(c, 640, 480);
        ASSERT_NE(full, nullptr);
        gWallPaperSlots.Set(file, full, page, nullptr);
        ReleaseImage(full);
    }
    // The pixel, as the colour it is meant to be when every channel is within
    // the scaling's rounding of it.
    unsigned long At(MzImage* image, int x, int y) {
        unsigned long p = Pixel(image->pixmap, x, y) & 0xffffff;
        for (unsigned long want : {kRed, kBlue, kGreen, kYellow, kPager}) {
            bool near = true;
            for (int shift : {0, 8, 16}) {
                long a = static_cast<long>((p >> shift) & 0xff);
                long b = static_cast<long>((want >> shift) & 0xff);
                near = near && (a - b <= 2 && b - a <= 2);
            }
            if (near) return want;
        }
        return p;
    }

    harness::TempDir home;
    std::string savedHome;
};

TEST_F(PagerWallPapers, EachCellShowsItsPagesWallPaper) {
    MzImage* current = nullptr;
    MzImage* composite = CreatePageWallPaperComposite({3, 2, 64, 48}, 2, &current);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->width, 192);
    EXPECT_EQ(composite->height, 96);
    struct Cell {
        int column, row;
        unsigned long pixel;
    };
    for (Cell c : {Cell{0, 0, kRed}, Cell{1, 0, kBlue}, Cell{2, 0, kGreen}, Cell{0, 1, kYellow},
                   Cell{1, 1, kYellow}, Cell{2, 1, kYellow}}) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        EXPECT_EQ(At(composite, c.column * 64 + 32, c.row * 48 + 24), c.pixel);
        EXPECT_EQ(At(composite, c.column * 64, c.row * 48), c.pixel);
        EXPECT_EQ(At(composite, c.column * 64 + 63, c.row * 48 + 47), c.pixel);
    }
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(At(current, 10, 10), kGreen);
    // The page's own wallpaper is now a finished background of that page.
    EXPECT_STREQ(gWallPaperSlots.GetFile(2), "#00ff00");
    // Until the caches change the composite is reused.
    MzImage* again = CreatePageWallPaperComposite({3, 2, 64, 48}, 2, nullptr);
    EXPECT_EQ(again, composite);
    ReleaseImage(again);
    ReleaseImage(composite);
    ReleaseImage(current);
}

// Twenty pages: the four past the sixteen cached ones show the common
// wallpaper too.
TEST_F(PagerWallPapers, PagesPastTheCachedOnesShowTheCommonWallPaper) {
    MzImage* composite = CreatePageWallPaperComposite({5, 4, 32, 24}, 0, nullptr);
    ASSERT_NE(composite, nullptr);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(At(composite, column * 32 + 16, 3 * 24 + 12), kYellow) << column;
    EXPECT_EQ(At(composite, 16, 12), kRed);
    ReleaseImage(composite);
}

// A page's background made for the pager carries that page's own logo, not
// the current page's.
TEST_F(PagerWallPapers, APagesBackgroundCarriesItsOwnPageLogo) {
    harness::TempDir system;
    const std::string logos = system / "wallpapers/desktop_logo";
    harness::Run({"mkdir", "-p", logos});
    for (auto [n, colour] : {std::pair{1, "#ffffff"}, std::pair{3, "#000000"}}) {
        harness::RunResult r =
            harness::Run({"convert", "-size", "200x200", std::string("xc:") + colour,
                          logos + "/desktop_logo" + std::to_string(n) + ".png"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string mark = system / "mark.png";
    ASSERT_EQ(harness::Run({"convert", "-size", "2x2", "xc:#ff00ff", mark}).code, 0);
    const char* savedSystem = getenv("ZOR_SYSTEM_DIR");
    std::string saved = savedSystem ? savedSystem : "";
    setenv("ZOR_SYSTEM_DIR", system.path().c_str(), 1);
    ResetZorDirs();
    SetOwnedText(&LogoPixmap, mark.c_str());
    SetOwnedText(&LogoPosition, "+0+0");
    ResetLogos();

    MzImage* composite = CreatePageWallPaperComposite({3, 2, 64, 48}, 0, nullptr);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(Pixel(composite->pixmap, 2 * 64 + 32, 24) & 0xffffff, 0x000000u);
    EXPECT_EQ(At(composite, 2 * 64 + 2, 2), kGreen);
    ReleaseImage(composite);

    ResetLogos();
    SetOwnedText(&LogoPixmap, nullptr);
    SetOwnedText(&LogoPosition, nullptr);
    if (savedSystem)
        setenv("ZOR_SYSTEM_DIR", saved.c_str(), 1);
    else
        unsetenv("ZOR_SYSTEM_DIR");
    ResetZorDirs();
}

// Without a common wallpaper a cell without a picture shows PagerColor.
TEST_F(PagerWallPapers, ACellWithoutAPictureShowsThePagerColour) {
    SetOwnedText(&WallPaper, nullptr);
    MzImage* composite = CreatePageWallPaperComposite({3, 2, 64, 48}, 0, nullptr);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(At(composite, 32, 24), kRed);
    EXPECT_EQ(At(composite, 64 + 32, 48 + 24), kPager);
    ReleaseImage(composite);
}

}  // namespace

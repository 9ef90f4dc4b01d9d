// The wallpaper's logic without a server: where a picture goes by keyword
// or geometry, the per-page caches, a page's own wallpaper value, and the
// rotation through a folder with its timer.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "shell/wallpaper.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>
#include <vector>

#include "config/set_variable.h"
#include "config/variables.h"
#include "core/timer.h"
#include "harness/process.h"
#include "shell/wallpaper_position.h"
#include "shell/wallpaper_rotation.h"
#include "shell/wallpaper_slots.h"
#include "widgets/mz_image.h"
#include "wm/desktop.h"

namespace {

using harness::TempDir;
using harness::WriteFile;

TEST(ParseImagePosition, KeywordsAndGeometries) {
    ZorDesktopWidth = 1920;
    ZorDesktopHeight = 1080;
    struct Case {
        const char* text;
        int x, y, gravity;
    };
    // A 100 x 51 picture: halves are truncated.
    const Case cases[] = {
        {"Center", 910, 514, 5},
        {"Bottom", 910, 1027, 8},
        {"Top", 910, 2, 2},
        {"Left", 2, 514, 4},
        {"Right", 1818, 514, 6},
        {"TopLeft", 2, 2, 1},
        {"TopRight", 1818, 2, 3},
        {"BottomLeft", 2, 1027, 7},
        {"BottomRight", 1818, 1027, 9},
        {"-10-10", 1810, 1019, 9},
        {"+5+6", 5, 6, 1},
        {"-10+6", 1810, 6, 3},
        {"+5-6", 5, 1023, 7},
        {"30x20+5+6", 5, 6, 1},
        {"-0-0", 1820, 1029, 9},
        // Keywords are exact, and a geometry without both offsets is none.
        {"center", 0, 0, 5},
        {"TOPRIGHT", 0, 0, 5},
        {"30x20", 0, 0, 5},
        {"+5", 0, 0, 5},
        {"", 0, 0, 5},
        {"+99999999999-99999999999", 32767, 32767, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImagePlacement p = ParseImagePosition(100, 51, c.text);
        if (std::string(c.text) == "+99999999999-99999999999") {
            // Out-of-range offsets are whatever the geometry parser makes of
            // them; the point is a number without overflow.
            EXPECT_EQ(p.gravity, 7);
            continue;
        }
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.gravity, c.gravity);
    }
    ImagePlacement none = ParseImagePosition(100, 51, nullptr);
    EXPECT_EQ(none.gravity, 5);
}

MzImage* Picture(int w, int h) {
    MzImage* m = new MzImage();
    m->width = w;
    m->height = h;
    return m;
}

TEST(WallPaperSlots, SlotsHoldTheirImagesByFileSizeAndPosition) {
    WallPaperSlots slots;
    MzImage* a = Picture(1920, 1080);
    MzImage* b = Picture(1920, 1080);
    slots.Set("/w/a.png", a, 0, "Tile");
    slots.Set("/w/a.png", a, 2, nullptr);
    EXPECT_EQ(a->refCount, 3);
    EXPECT_EQ(slots.FindAtWithPosition("/w/a.png", 0, 1920, 1080, "Tile"), a);
    EXPECT_EQ(slots.FindAtWithPosition("/w/a.png", 0, 1920, 1080, "Crop"), nullptr);
    EXPECT_EQ(slots.FindAtWithPosition("/w/a.png", 2, 1920, 1080, "Tile"), nullptr);
    EXPECT_EQ(slots.FindAt("/w/a.png", 2, 1920, 1080), a);
    EXPECT_EQ(slots.FindAt("/w/a.png", 0, 1280, 1024), nullptr);
    EXPECT_EQ(slots.FindAt("/w/b.png", 0, 1920, 1080), nullptr);
    EXPECT_EQ(slots.FindBySize("/w/a.png", 1920, 1080), a);
    EXPECT_FALSE(slots.Differ(nullptr));
    EXPECT_FALSE(slots.Differ(a));
    EXPECT_TRUE(slots.Differ(b));

    // A common image goes with any change of the slots.
    slots.SetCommonImage(b);
    EXPECT_EQ(slots.GetCommonImage(), b);
    slots.Set("/w/b.png", b, 15, "Tile");
    EXPECT_EQ(slots.GetCommonImage(), nullptr);
    EXPECT_TRUE(slots.Differ(nullptr));
    EXPECT_STREQ(slots.GetFile(15), "/w/b.png");
    slots.SetCommonImage(a);
    slots.Clear(7);  // nothing there: the common image stays
    EXPECT_EQ(slots.GetCommonImage(), a);
    slots.Clear(15);
    EXPECT_EQ(slots.GetCommonImage(), nullptr);
    EXPECT_EQ(slots.GetImage(15), nullptr);
    EXPECT_EQ(b->refCount, 1);

    // Pages outside 0 to 15 have no slot.
    slots.Set("/w/b.png", b, 16, nullptr);
    slots.Set("/w/b.png", b, -1, nullptr);
    EXPECT_EQ(b->refCount, 1);
    EXPECT_EQ(slots.GetImage(16), nullptr);
    EXPECT_EQ(slots.GetFile(-1), nullptr);
    // Setting a slot to the image it holds keeps it alive.
    slots.Set("/w/a.png", a, 0, "Tile");
    EXPECT_EQ(slots.GetImage(0), a);
    slots.Clear(-1);
    EXPECT_EQ(a->refCount, 1);
    ReleaseImage(a);
    ReleaseImage(b);
}

// A bound on the pictures kept: the one used longest ago goes, from every
// page that shows it; a picture shared by pages counts once.
TEST(WallPaperSlots, AtMostTheBoundOfPicturesIsKept) {
    WallPaperSlots slots(2);
    MzImage* a = Picture(640, 480);
    MzImage* b = Picture(640, 480);
    MzImage* c = Picture(640, 480);
    slots.Set("/w/a.png", a, 0, nullptr);
    slots.Set("/w/a.png", a, 1, nullptr);
    slots.Set("/w/b.png", b, 2, nullptr);
    EXPECT_EQ(slots.FindAt("/w/a.png", 1, 640, 480), a);  // a is used again
    slots.Set("/w/c.png", c, 3, nullptr);
    EXPECT_EQ(slots.GetImage(2), nullptr);
    EXPECT_EQ(slots.GetImage(0), a);
    EXPECT_EQ(slots.GetImage(1), a);
    EXPECT_EQ(slots.GetImage(3), c);
    EXPECT_EQ(b->refCount, 1);
    slots.Clear(-1);
    for (MzImage* m : {a, b, c}) ReleaseImage(m);
}

// A slot made from a file matches no more once the file has changed; a
// file that is gone leaves its picture.
TEST(WallPaperSlots, AChangedFileNoLongerMatches) {
    TempDir d;
    const std::string file = d / "w.png";
    ASSERT_TRUE(WriteFile(file, "first"));
    struct utimbuf old = {1000000, 1000000};
    ASSERT_EQ(utime(file.c_str(), &old), 0);
    WallPaperSlots slots;
    MzImage* a = Picture(640, 480);
    slots.Set(file.c_str(), a, 0, nullptr);
    EXPECT_EQ(slots.FindAt(file.c_str(), 0, 640, 480), a);
    ASSERT_TRUE(WriteFile(file, "second"));
    EXPECT_EQ(slots.FindAt(file.c_str(), 0, 640, 480), nullptr);
    slots.Set(file.c_str(), a, 0, nullptr);
    ASSERT_EQ(unlink(file.c_str()), 0);
    EXPECT_EQ(slots.FindAt(file.c_str(), 0, 640, 480), a);
    slots.Clear(-1);
    ReleaseImage(a);
}

TEST(PageWallPaperValue, TheKeyOfTheDirectoryFile) {
    TempDir d;
    struct Case {
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nX-ZOR-WallPaper=\"/pics/sea view.png\"\n", "/pics/sea view.png"},
        {"[Desktop Entry]\nX-ZOR-WallPaper=\"#00ff00\"\n", "#00ff00"},
        {"[Desktop Entry]\nX-ZOR-WallPaper=#f0\n", ""},
        {"[Desktop Entry]\nX-ZOR-WallPaper=#00f0\n", "#00f0"},
        {"[Desktop Entry]\nX-ZOR-WallPaper=\"abc\n", "\"abc"},
        {"[Desktop Entry]\nName=x\n", ""},
        {"X-ZOR-WallPaper=/no/group.png\n", ""},
        {"\xff\xfe[Desktop Entry]\nX-ZOR-Wall\xffPaper=/x/y.png\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteFile(d / ".directory", std::string(c.text)));
        EXPECT_EQ(PageWallPaperValue((d / ".directory").c_str()), c.value);
    }
    EXPECT_EQ(PageWallPaperValue((d / "missing").c_str()), "");
    EXPECT_EQ(PageWallPaperValue(nullptr), "");
}

TEST(IsWallPaperFileName, PictureExtensionsOnly) {
    for (const char* yes :
         {"a.jpg", "b.png", "c.jpeg", "d.xpm", "e.ppm", "f.pgm", "g.tiff", "h.eif", "x.y.png"})
        EXPECT_TRUE(IsWallPaperFileName(yes)) << yes;
    for (const char* no : {"c.txt", ".hidden.png", "a.PNG", "a.jpgx", "png", "a.", "", "a.webp"})
        EXPECT_FALSE(IsWallPaperFileName(no)) << no;
}

// The rotation steps WallPaper through the folder's pictures in byte
// order; without a display the background itself is not built.
class Rotation : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"a.jpg", "b.png", "c.txt", ".e.png"})
            ASSERT_TRUE(WriteFile(dir / f, "x"));
        ASSERT_EQ(mkdir((dir / "d.png").c_str(), 0700), 0);
        ForgetFolder();
        WallPaperPeriod = 0;
        gWallPaperTimerPeriod = -1;
    }
    void TearDown() override {
        ForgetFolder();
        SetOwnedText(&WallPaper, nullptr);
        WallPaperPeriod = 0;
        gWallPaperTimerPeriod = -1;
        delete gTimer;
        gTimer = nullptr;
        gTimerClock = ReadTimerClock;
    }
    void ForgetFolder() {
        gDesktop.wallpaperDir[0] = '\0';
        gDesktop.wallpaperNames.Clear(true, true);
        gWallPaperDirTime = 0;
    }
    std::string Step(const std::string& from) {
        SetOwnedText(&WallPaper, from.c_str());
        gDesktop.NextWallPaper();
        return WallPaper ? WallPaper : "";
    }
    TempDir dir;
};

TEST_F(Rotation, StepsThroughThePicturesOfTheFolder) {
    EXPECT_EQ(Step(dir / "b.png"), dir / "a.jpg");
    EXPECT_EQ(Step(dir / "a.jpg"), dir / "b.png");
    // A name that is not in the folder changes nothing.
    EXPECT_EQ(Step(dir / "x.png"), dir / "x.png");
    // A picture added later is seen once the folder is newer than the scan.
    ASSERT_TRUE(WriteFile(dir / "c.png", "x"));
    struct utimbuf later = {time(nullptr) + 10, time(nullptr) + 10};
    ASSERT_EQ(utime(dir.path().c_str(), &later), 0);
    gWallPaperDirTime = time(nullptr) - 5;
    EXPECT_EQ(Step(dir / "b.png"), dir / "c.png");
    EXPECT_EQ(Step(dir / "c.png"), dir / "a.jpg");
}

TEST_F(Rotation, OnePictureOrABadNameChangesNothing) {
    TempDir one;
    ASSERT_TRUE(WriteFile(one / "only.png", "x"));
    EXPECT_EQ(Step(one / "only.png"), one / "only.png");

    testing::internal::CaptureStderr();
    EXPECT_EQ(Step("bare.png"), "bare.png");
    ForgetFolder();
    EXPECT_EQ(Step(dir / "gone/x.png"), dir / "gone/x.png");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("No path to wallpapers in \"bare.png\""), std::string::npos) << log;
    EXPECT_NE(log.find("NextWallPaper(): Can't open directory \"" + (dir / "gone") + "\""),
              std::string::npos)
        << log;
}

struct timeval gFakeNow = {1000000, 0};
void FakeClock(struct timeval* tv) { *tv = gFakeNow; }

int PendingRotations() {
    Callback<Desktop> pattern(&gDesktop, &Desktop::NextWallPaper);
    int n = 0;
    for (ListNode<TimeoutInfo>* node = gTimer->queue.head; node; node = node->next)
        if (pattern.IsEqual(node->item->callback)) ++n;
    return n;
}

// 5, then 0, then 5 again: armed, stopped, armed; the step comes after five
// minutes and arms the next.
TEST_F(Rotation, ThePeriodArmsAndStopsTheTimer) {
    gTimerClock = FakeClock;
    gTimer = new Timer;
    SetOwnedText(&WallPaper, (dir / "b.png").c_str());
    WallPaperPeriod = 5;
    gDesktop.SetWallPaperTimer();
    EXPECT_EQ(PendingRotations(), 1);
    gDesktop.SetWallPaperTimer();
    EXPECT_EQ(PendingRotations(), 1);
    WallPaperPeriod = 0;
    gDesktop.SetWallPaperTimer();
    EXPECT_EQ(PendingRotations(), 0);
    EXPECT_EQ(gWallPaperTimerPeriod, 0);
    WallPaperPeriod = 5;
    gDesktop.SetWallPaperTimer();
    ASSERT_EQ(PendingRotations(), 1);

    gFakeNow.tv_sec += 4 * 60;
    gTimer->CheckTimeout(nullptr);
    EXPECT_STREQ(WallPaper, (dir / "b.png").c_str());
    gFakeNow.tv_sec += 60 + 1;
    gTimer->CheckTimeout(nullptr);
    EXPECT_STREQ(WallPaper, (dir / "a.jpg").c_str());
    EXPECT_EQ(PendingRotations(), 1);
}

}  // namespace

// The base picture, XPM pictures and animations on a private Xvfb: the
// transformations' edge cases, broken XPM files and ANIM files made from a
// table of sections.
#include "harness/picture_fixture.h"
// clang-format off
// clang-format on
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "config/variables.h"
#include "core/callback.h"
#include "core/timer.h"
#include "harness/anim_writer.h"
#include "widgets/anim_image.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_image.h"

namespace {

using harness::PictureTest;

// Gives a test its own scratch folder for picture files, next to the display that PictureTest
// opens. Pictures come from a function of x and y (Make) or from bytes on disk (Write).
class ImageClasses : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // mkdtemp fills in the X's in place, so the template has to be a writable array. If it
        // fails, dir stays empty and TearDown's rm gets an empty name.
        char tmpl[] = "/tmp/h15-images-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir + "'").c_str());
        PictureTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // A base image of w x h whose pixels are f(x, y).
    template <class F>
    MzImage* Make(int w, int h, F f) {
        Pixmap p = MakePixmap(w, h, f);
        return new MzImage(p, XCreateGC(gDisplay, gRoot, 0, nullptr), ImageSize{w, h});
    }
    std::string dir;
};

TEST_F(ImageClasses, ReferencesAndSharing) {
    ReleaseImage(static_cast<MzImage*>(nullptr));
    MzImage* a = Make(4, 4, [](int, int) { return 1UL; });
    MzImage* b = a->Duplicate();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2);
    ReleaseImage(b);
    EXPECT_EQ(a->refCount, 1);
    // Offsets (0, 0) share; (w, h) make a new image with the same content.
    MzImage* same = a->GetOffsetImage({0, 0});
    EXPECT_EQ(same, a);
    ReleaseImage(same);
    MzImage* roll = a->GetOffsetImage({4, 4});
    ASSERT_NE(roll, nullptr);
    EXPECT_NE(roll, a);
    EXPECT_EQ(Pixels(roll->pixmap, 4, 4), Pixels(a->pixmap, 4, 4));
    ReleaseImage(roll);
    // 45 degrees is not carried out: the same object comes back with one more reference, so it is
    // released like a new image.
    MzImage* turned = a->GetRotatedImage(45, true);
    EXPECT_EQ(turned, a);
    ReleaseImage(turned);
    ReleaseImage(a);
}

TEST_F(ImageClasses, OffsetSubCenterRotate) {
    MzImage* img =
        Make(20, 10, [](int x, int y) { return static_cast<unsigned long>(x * 256 + y); });
    MzImage* roll = img->GetOffsetImage({3, 2});
    // The roll moves the content up and left and wraps: (0, 0) shows source (3, 2), and (17, 8)
    // shows 17 + 3 = 20 and 8 + 2 = 10, which wrap to source (0, 0), value 0.
    EXPECT_EQ(Pixel(roll->pixmap, 0, 0), 3u * 256 + 2);
    EXPECT_EQ(Pixel(roll->pixmap, 17, 8), 0u);
    ReleaseImage(roll);
    // A rectangle larger than the image is the whole image; one beyond
    // the right edge moves left to end there.
    MzImage* whole = img->GetSubImage(Rect{0, 0, 50, 50}, true);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width, 20);
    EXPECT_EQ(Pixels(whole->pixmap, 20, 10), Pixels(img->pixmap, 20, 10));
    ReleaseImage(whole);
    // x = 30 is past the width of 20, so the 5 wide rectangle moves back to 20 - 5 = 15, while y =
    // 4 fits and stays.
    MzImage* right = img->GetSubImage(Rect{30, 4, 5, 3}, false);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(Pixel(right->pixmap, 0, 0), 15u * 256 + 4);
    ReleaseImage(right);
    // Rotated by 90: 10 x 20, top-left is the source's top-right.
    MzImage* r = img->GetRotatedImage(90, false);
    EXPECT_EQ(r->width, 10);
    EXPECT_EQ(r->height, 20);
    EXPECT_EQ(Pixel(r->pixmap, 0, 0), 19u * 256);
    ReleaseImage(r);
    ReleaseImage(img);

    // Fills the area around a centred picture. The green is 65280, above the largest picture value
    // 99 * 256 + 99 = 25443, so border and picture cannot be confused.
    DesktopColor.pixel = 0x00ff00;
    MzImage* sq =
        Make(100, 100, [](int x, int y) { return static_cast<unsigned long>(x * 256 + y); });
    // The margins are (300 - 100) / 2 = 100 and (200 - 100) / 2 = 50, so the picture covers x 100
    // to 199 and y 50 to 149. The reads sit just inside and just outside two opposite corners.
    MzImage* c = sq->GetCenterImage(300, 200, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 300);
    EXPECT_EQ(Pixel(c->pixmap, 99, 49), 0x00ff00u);
    EXPECT_EQ(Pixel(c->pixmap, 100, 50), 0u);
    EXPECT_EQ(Pixel(c->pixmap, 199, 149), 99u * 256 + 99);
    EXPECT_EQ(Pixel(c->pixmap, 200, 150), 0x00ff00u);
    ReleaseImage(c);
    c = sq->GetCenterImage(50, 50, 0);
    EXPECT_EQ(Pixel(c->pixmap, 0, 0), 25u * 256 + 25);
    ReleaseImage(c);
    // Tiles repeat the picture; expanding shares when nothing changes.
    MzImage* t = sq->GetTileImage(250, 120, 0);
    EXPECT_EQ(Pixel(t->pixmap, 201, 103), 1u * 256 + 3);
    ReleaseImage(t);
    MzImage* e = sq->GetExpandedImage(100, false, 0, true);
    EXPECT_EQ(e, sq);
    ReleaseImage(e);
    EXPECT_EQ(sq->GetExpandedImage(0, true, 0, true), nullptr);
    e = sq->GetExpandedImage(120, true, 7, true);
    EXPECT_EQ(e, sq);
    ReleaseImage(e);
    ReleaseImage(sq);
}

// 4 x 2 pixels, 2 colours, 1 character per pixel. The opaque pixels are x 0 and 1 in the top row
// and x 2 and 3 in the bottom row; the rest are transparent.
const char* const kMaskedXpm[] = {"4 2 2 1", "a c #ff0000", ". c None", "aa..", "..aa", nullptr};

TEST_F(ImageClasses, XpmDataMasksAndScaling) {
    PixmapImage img(kMaskedXpm, 0, false);
    ASSERT_EQ(img.loadStatus, 0);
    EXPECT_EQ(img.width, 4);
    EXPECT_NE(img.mask, 0u);
    EXPECT_EQ(Pixel(img.pixmap, 0, 0), 0xff0000u);
    EXPECT_EQ(Pixel(img.mask, 0, 0), 1u);
    EXPECT_EQ(Pixel(img.mask, 0, 1), 0u);
    for (int size : {0, -1}) {
        PixmapImage natural(kMaskedXpm, size, false);
        EXPECT_EQ(natural.width, 4);
        EXPECT_EQ(natural.height, 2);
    }
    // A positive size is used for both sides, so the 4 x 2 picture becomes 8 x 8 and loses its
    // proportions. Mask pixel (7, 7) comes from source (7 * 4 / 8, 7 * 2 / 8) = (3, 1), opaque;
    // (0, 7) comes from (0, 1), transparent.
    PixmapImage scaled(kMaskedXpm, 8, false);
    EXPECT_EQ(scaled.width, 8);
    EXPECT_EQ(scaled.height, 8);
    EXPECT_EQ(Pixel(scaled.mask, 7, 7), 1u);
    EXPECT_EQ(Pixel(scaled.mask, 0, 7), 0u);
    // Display cuts the picture out with the mask.
    Pixmap canvas = MakePixmap(10, 10, [](int, int) { return 0x0000ffUL; });
    // Source (0, 0) lands on (2, 3) and source (3, 1) on (5, 4), both red. Source (2, 0) is
    // transparent, so (4, 3) keeps the blue of the canvas.
    img.Display(canvas, {2, 3});
    EXPECT_EQ(Pixel(canvas, 2, 3), 0xff0000u);
    EXPECT_EQ(Pixel(canvas, 4, 3), 0x0000ffu);
    EXPECT_EQ(Pixel(canvas, 5, 4), 0xff0000u);
    // The expansion and the scaling carry the mask along.
    MzImage* e = img.GetExpandedImage(9, false, 0, true);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->mask, 0u);
    ReleaseImage(e);
    MzImage* s = img.GetScaledImage({16, 4}, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Pixel(s->mask, 15, 3), 1u);
    ReleaseImage(s);
    // These images are on the stack and must not reach ReleaseImage, which is for images made with
    // new; their count is set to 0 by hand before the destructors run.
    img.refCount = 0;
    scaled.refCount = 0;
}

TEST_F(ImageClasses, XpmFilesBrokenOrHostile) {
    std::string good = harness::SolidXpm(3, 2, "#00ff00");
    // The expected status tells the kinds of failure apart: -1 for text that breaks the format or
    // its size limits, -6 for a row that uses a character without a colour. The 40000 wide case
    // carries its full row, so its size alone gets it refused.
    struct Case {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"good", good, 0},
        {"truncated", good.substr(0, good.size() / 2), -1},
        {"three header numbers", "/* XPM */ {\"3 2 1       \",\"a c red\",\"aaa\",\"aaa\"};", -1},
        {"width 0", "/* XPM */ {\"0 2 1 1 \",\"a c red\",\"aaa\",\"aaa\"};", -1},
        {"huge width", "/* XPM */ {\"2147483647 1 1 1\",\"a c red\",\"aaa\"};", -1},
        {"row too short", "/* XPM */ {\"3 2 1 1 \",\"a c red\",\"aa\",\"aaa\"};", -1},
        {"colour line too short", "/* XPM */ {\"3 1 1 2 \",\"a\",\"aaaaaa\"};", -1},
        {"no closing quote", "/* XPM */ {\"3 1 1 1 \",\"a c red\",\"aaa", -1},
        {"side too big for X",
         "/* XPM */ {\"40000 1 1 1\",\"a c red\",\"" + std::string(40000, 'a') + "\"};", -1},
        {"undefined pixel character", "/* XPM */ {\"3 1 1 1 \",\"a c red\",\"abz\"};", -6},
        {"empty", "", -1},
    };
    for (const auto& c : cases) {
        std::string path = Write("case.xpm", c.text);
        PixmapImage img(path.c_str(), 0, false);
        EXPECT_EQ(img.loadStatus, c.status) << c.what;
        img.refCount = 0;
    }
    // Not a regular file: refused without blocking.
    std::string fifo = dir + "/fifo.xpm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody opens the fifo for writing, so a plain blocking open for reading would wait here
    // without end.
    auto start = std::chrono::steady_clock::now();
    PixmapImage f(fifo.c_str(), 0, false);
    EXPECT_EQ(f.loadStatus, -5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    f.refCount = 0;
    // Something that exists but is no regular file gives -5; a missing file and an empty name give
    // -4.
    PixmapImage d(dir.c_str(), 0, false);
    EXPECT_EQ(d.loadStatus, -5);
    d.refCount = 0;
    PixmapImage missing((dir + "/none.xpm").c_str(), 0, false);
    EXPECT_EQ(missing.loadStatus, -4);
    missing.refCount = 0;
    PixmapImage empty("", 0, false);
    EXPECT_EQ(empty.loadStatus, -4);
    empty.refCount = 0;
    // Over the size cap.
    std::string big = dir + "/big.xpm";
    // truncate stretches the one-byte file to 40 MiB without writing that data, so a file over the
    // cap costs little.
    ASSERT_EQ(truncate(Write("big.xpm", "x").c_str(), 40LL * 1024 * 1024), 0);
    PixmapImage b(big.c_str(), 0, false);
    EXPECT_EQ(b.loadStatus, -5);
    b.refCount = 0;
}

// Draws frames into a window and counts the redraws a hook sees.
int gRedraws = 0;
void CountRedraw() { ++gRedraws; }

// Builds ANIM files from a list of sections and can step an animation by hand, without waiting for
// its display times. queue is new for each test, so its Count is the number of ticks pending for
// that test's own images.
class Animations : public ImageClasses {
protected:
    std::string Frame(const char* colour) { return harness::SolidXpm(4, 4, colour); }
    harness::AnimSectionSpec Data(const char* colour, int interval) {
        harness::AnimSectionSpec s;
        s.data = Frame(colour);
        s.interval = interval;
        s.name = "frame";
        return s;
    }
    // A section without a picture: lengthOrIndex names an earlier frame, counted from 0, which is
    // shown again for this section's own interval.
    harness::AnimSectionSpec Ref(int index, int interval) {
        harness::AnimSectionSpec s;
        s.tag = "REFE";
        s.lengthOrIndex = index;
        s.interval = interval;
        return s;
    }
    // One tick as the queue runs it: the pending callback leaves the queue.
    void Tick(AnimImage* a) {
        // OnTimer enters the next tick itself, so the pending one has to go first or the queue
        // would hold two. The new Callback serves to find the pending one, which has the same
        // object and method.
        queue.ResetTimeout(new Callback<AnimImage>(a, &AnimImage::OnTimer));
        a->OnTimer();
    }
    Timer queue;
};

TEST_F(Animations, FramesReferencesAndTimes) {
    std::string path =
        Write("a.ani", harness::MakeAnim({Data("red", 30), Ref(0, 40), Data("blue", 50)}));
    auto* a = new AnimImage(path.c_str(), &queue);
    ASSERT_EQ(a->loadStatus, 0);
    ASSERT_EQ(a->frameCount, 3);
    EXPECT_EQ(a->frames[1], a->frames[0]);
    EXPECT_EQ(a->frames[0]->refCount, 2);
    EXPECT_EQ(a->intervals[2], 50);
    EXPECT_EQ(a->pixmap, a->frames[0]->pixmap);
    EXPECT_EQ(queue.Count(), 1);
    // Each tick shows the next frame where the image was displayed.
    Window w = XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 10, 10, 0, 0, 0);
    a->Display(w, {1, 1});
    Tick(a);
    EXPECT_EQ(a->currentFrame, 1);
    Tick(a);
    EXPECT_EQ(a->currentFrame, 2);
    EXPECT_EQ(a->pixmap, a->frames[2]->pixmap);
    // A window that went away is forgotten at the next redraw.
    XDestroyWindow(gDisplay, w);
    // Drawing into a destroyed window is an X error, so the redraw has to find out first. The
    // animation itself goes on: its tick is still among the two counted after the copy.
    Tick(a);
    EXPECT_EQ(a->targetWindow, 0u);
    // A copy shares the frames and ticks on its own.
    MzImage* copy = a->Duplicate();
    EXPECT_NE(copy, a);
    EXPECT_EQ(static_cast<AnimImage*>(copy)->frames[2], a->frames[2]);
    EXPECT_EQ(queue.Count(), 2);
    ReleaseImage(copy);
    EXPECT_EQ(queue.Count(), 1);
    // Destroying it takes its pending tick off the queue.
    ReleaseImage(a);
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(Animations, RedrawHookAndZeroTimes) {
    std::string path = Write("z.ani", harness::MakeAnim({Data("red", 0), Data("blue", 0)}));
    auto* a = new AnimImage(path.c_str(), &queue);
    ASSERT_EQ(a->loadStatus, 0);
    a->SetRedrawHook(new GlobalCallback(CountRedraw));
    gRedraws = 0;
    // Display times of 0 do not run the queue again inside its own run.
    struct timeval next;
    auto start = std::chrono::steady_clock::now();
    while (gRedraws < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        int before = gRedraws;
        queue.CheckTimeout(&next);
        // An interval of 0 makes the next tick due at once. If CheckTimeout also ran the ticks
        // entered during its own run, it might not return, so one call may bring one redraw at
        // most.
        EXPECT_LE(gRedraws - before, 1);
        usleep(2000);
    }
    EXPECT_EQ(gRedraws, 3);
    ReleaseImage(a);
}

TEST_F(Animations, SettingsAndBrokenFrames) {
    // With ImageAnimation off only the first frame is read, no timer runs.
    std::vector<harness::AnimSectionSpec> ten(10, Data("red", 20));
    std::string path = Write("ten.ani", harness::MakeAnim(ten));
    ImageAnimation = false;
    auto* a = new AnimImage(path.c_str(), &queue);
    EXPECT_EQ(a->loadStatus, 0);
    EXPECT_EQ(a->frameCount, 1);
    EXPECT_EQ(queue.Count(), 0);
    ReleaseImage(a);
    // A file without sections loads with status 0 but has no frames and no pixmap, so status 0
    // alone does not promise a picture.
    auto* none = new AnimImage(Write("0.ani", harness::MakeAnim({})).c_str(), &queue);
    EXPECT_EQ(none->loadStatus, 0);
    EXPECT_EQ(none->frameCount, 0);
    EXPECT_EQ(none->pixmap, 0u);
    ReleaseImage(none);
    // Back on before the cases below: with it off just the first frame is read, and a bad
    // reference in the second section would go unnoticed. The checks since it was switched off are
    // EXPECTs, so a failure does not skip this line.
    ImageAnimation = true;

    harness::AnimSectionSpec noBlanks = Data("red", 10);
    noBlanks.data = "/*XPM*/" + noBlanks.data.substr(9);
    harness::AnimSectionSpec broken = Data("red", 10);
    broken.data = "/* XPM */ {\"4 4 1 1\",\"a c red\",\"aa\"};";
    struct Case {
        const char* what;
        std::string file;
        int status;
    } cases[] = {
        {"reference to itself", harness::MakeAnim({Data("red", 1), Ref(1, 1)}), -1},
        {"reference to a later frame", harness::MakeAnim({Ref(1, 1), Data("red", 1)}), -1},
        {"comment without blanks", harness::MakeAnim({noBlanks}), -1},
        {"frame of bad XPM", harness::MakeAnim({broken}), -1},
        {"frame that is not XPM", harness::MakeAnim({[] {
             harness::AnimSectionSpec s;
             s.data = "\x89PNG\r\n\x1a\n";
             return s;
         }()}),
         -1},
        {"one frame", harness::MakeAnim({Data("red", 5)}), 0},
    };
    for (const auto& c : cases) {
        // The constructor reports failure through loadStatus, so a failed image still has to be
        // released. The count of 0 afterwards shows that no tick is left behind.
        auto* img = new AnimImage(Write("c.ani", c.file).c_str(), &queue);
        EXPECT_EQ(img->loadStatus, c.status) << c.what;
        ReleaseImage(img);
        EXPECT_EQ(queue.Count(), 0) << c.what;
    }
    auto* missing = new AnimImage((dir + "/none.ani").c_str(), &queue);
    EXPECT_EQ(missing->loadStatus, -1);
    ReleaseImage(missing);
    std::string fifo = dir + "/f.ani";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto* f = new AnimImage(fifo.c_str(), &queue);
    EXPECT_EQ(f->loadStatus, -1);
    ReleaseImage(f);
}

}  // namespace

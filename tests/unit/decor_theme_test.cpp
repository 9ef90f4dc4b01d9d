// Decoration themes on a private server: the shipped theme and broken
// copies of it, the halves of the title-bar button files, the sizes a
// theme applies, and loading a theme again.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "config/decor_theme.h"
#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "widgets/imlib_context.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "wm/frame_metrics.h"
#include "zorcore.h"

namespace {

using harness::ReadFile;
using harness::TempDir;
using harness::WriteFile;

// An XPM of w x h whose upper half is one colour and lower half another.
std::string TwoLooks(int w, int h, const char* upper, const char* lower) {
    // The values line reads width, height, number of colours and characters per pixel, so
    // TwoLooks(16, 28, ...) starts with "16 28 2 1" and each pixel below is one letter, a or b.
    std::string s = "/* XPM */\nstatic char *x[] = {\n\"" + std::to_string(w) + " " +
                    std::to_string(h) + " 2 1\",\n\"a c " + upper + "\",\n\"b c " + lower + "\",\n";
    // Rows 0 to h / 2 - 1 take the upper colour. With h = 28 that is rows 0 to 13, and 14 to 27
    // take the lower one; with h = 1 the half is 0 and the single row is all lower colour.
    for (int y = 0; y < h; ++y) s += "\"" + std::string(w, y < h / 2 ? 'a' : 'b') + "\",\n";
    s += "};\n";
    return s;
}

// X errors that arrived outside an error trap. It is global because the handler is a lambda
// without captures; SetUp clears it and TearDown expects it to be still zero.
int gUntrapped = 0;

// One server and display for the whole program: the Imlib2 context keeps
// what it made for a display.
class DecorThemeTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. An ASSERT here only leaves this function,
    // which is why SetUp checks gDisplay again.
    static void SetUpTestSuite() {
        xvfb = new harness::Xvfb({"-screen", "0", "640x480x24"});
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        // Xlib's default handler ends the process on an error. This one counts it and goes on, so
        // the test that caused it is reported by TearDown; Xlib ignores the returned value.
        XSetErrorHandler([](Display*, XErrorEvent* e) {
            if (!XErrorIsTrapped(e)) ++gUntrapped;
            return 0;
        });
        // The calls that follow take no arguments, so the globals describing the display are
        // filled in first.
        gScreen = DefaultScreen(gDisplay);
        gRoot = RootWindow(gDisplay, gScreen);
        gDepth = DefaultDepth(gDisplay, gScreen);
        gVisual = DefaultVisual(gDisplay, gScreen);
        gColormap = DefaultColormap(gDisplay, gScreen);
        AllocNamedColors();
        CreateGCs();
        InitImlibContext();
    }
    static void TearDownTestSuite() {
        // The GCs belong to the connection and are freed while it is open. The server object goes
        // last, since Xlib ends the process when it finds its connection lost.
        if (gDisplay) {
            FreeGCs();
            XCloseDisplay(gDisplay);
        }
        gDisplay = nullptr;
        delete xvfb;
        xvfb = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(gDisplay, nullptr);
        gUntrapped = 0;
        // Saved in the same order as the names array in TearDown, which pairs values and names by
        // index.
        for (const char* v : {"HOME", "ZOR_SYSTEM_DIR", "XDG_DATA_HOME"}) {
            const char* old = getenv(v);
            saved.push_back(old ? old : "");
        }
        setenv("HOME", (tmp / "home").c_str(), 1);
        setenv("ZOR_SYSTEM_DIR", (tmp / "system").c_str(), 1);
        setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
        // Comes after the three variables are changed, just as TearDown calls it again after
        // restoring them.
        ResetZorDirs();
        // mkdir creates no missing parents, so each parent directory is made before its children.
        mkdir((tmp / "home").c_str(), 0700);
        mkdir((tmp / "home/.zor").c_str(), 0700);
        mkdir((tmp / "home/.zor/decorations").c_str(), 0700);
        mkdir((tmp / "system").c_str(), 0700);
        mkdir((tmp / "system/decorations").c_str(), 0700);
        // Tests work on a copy in the temporary directory, so the theme in the source tree is not
        // modified.
        ASSERT_TRUE(harness::CopyTree(std::string(DAROD_SOURCE_DIR) + "/data/decorations/slate",
                                      tmp / "system/decorations/slate"));
        // These bases are globals that outlive a test, and the width is changed by
        // TaskButtonWidthAndLoadingAgain, so each test starts from the same values.
        gBaseTaskbarHeight = gBaseTaskbarButtonHeight = -1;
        gBaseTaskbarButtonWidth = 160;
    }
    void TearDown() override {
        // The theme is released before Drain, so that errors caused by freeing it are also counted
        // by the check that follows.
        FreeDecorTheme();
        Drain();
        EXPECT_EQ(gUntrapped, 0);
        const char* names[] = {"HOME", "ZOR_SYSTEM_DIR", "XDG_DATA_HOME"};
        for (size_t i = 0; i < saved.size(); ++i) setenv(names[i], saved[i].c_str(), 1);
        ResetZorDirs();
    }
    // The copies made while loading leave NoExpose events; a client that
    // never reads them gets cut off by the server.
    void Drain() {
        // XSync returns after the server has handled every request sent so far, so late errors
        // have reached the handler by then. False keeps the queued events for the loop to read.
        XSync(gDisplay, False);
        while (XPending(gDisplay)) {
            XEvent e;
            XNextEvent(gDisplay, &e);
        }
    }
    unsigned long Pixel(Drawable d, int x, int y) {
        XImage* img = XGetImage(gDisplay, d, x, y, 1, 1, AllPlanes, ZPixmap);
        // A failed read gives all bits set, a value no pixel of the 24-bit screen can have, so a
        // comparison with Rgb fails instead of matching by chance.
        if (!img) return ~0UL;
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }
    // A user copy of the shipped theme, found before the system one.
    std::string UserCopy(const std::string& name) {
        const std::string dir = tmp / ("home/.zor/decorations/" + name);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(harness::CopyTree(tmp / "system/decorations/slate", dir));
        return dir;
    }
    class DecorTheme* Load(const std::string& name, std::string* log) {
        // Only what the constructor prints is captured. The caller owns the returned theme: a test
        // either stores it in gDecorTheme, for TearDown to free, or deletes it.
        testing::internal::CaptureStderr();
        auto* t = new class DecorTheme(name.c_str(), true);
        *log = testing::internal::GetCapturedStderr();
        return t;
    }
    unsigned long PixelOf(MzImage* image, int x, int y) {
        // The image is drawn at the origin, so x and y are image coordinates. They must lie inside
        // both the image and the 64 by 64 pixmap, whose other contents are undefined.
        Pixmap pm = XCreatePixmap(gDisplay, gRoot, 64, 64, static_cast<unsigned>(gDepth));
        image->Display(pm, ImagePoint{0, 0});
        unsigned long p = Pixel(pm, x, y);
        XFreePixmap(gDisplay, pm);
        return p;
    }
    unsigned long Rgb(const char* name) {
        XColor c;
        // Parsing fills in only the colour channels; XAllocColor then sets the pixel value for
        // this colormap, which is what Pixel reads back.
        XParseColor(gDisplay, gColormap, name, &c);
        XAllocColor(gDisplay, gColormap, &c);
        return c.pixel;
    }
    static harness::Xvfb* xvfb;
    // googletest builds a new fixture object for each test, so each one gets its own directory.
    TempDir tmp;
    std::vector<std::string> saved;
};
harness::Xvfb* DecorThemeTest::xvfb = nullptr;

TEST_F(DecorThemeTest, ShippedThemeLoadsAndApplies) {
    std::string log;
    gDecorTheme = Load("slate", &log);
    ASSERT_TRUE(gDecorTheme->loaded) << log;
    EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
    EXPECT_EQ(gDecorTheme->dir, tmp / "system/decorations/slate");
    // Every part and state of the file table has its image.
    for (int part = 0; part < kDecorParts; ++part)
        for (int state = 0; state < 4; ++state)
            if (gDecorImageNames[part][state]) {
                EXPECT_NE(gDecorTheme->GetImage(part, state), nullptr) << part << " " << state;
            }
    EXPECT_TRUE(gDecorTheme->shapedCorners);
    // State 4 is outside the loop above because it has no file name of its own there: it is the
    // lower half of the active button file, as ButtonFileHalvesAndBorderOverride shows.
    EXPECT_TRUE(gDecorTheme->HasImage(gDecorTheme->GetImage(DECOR_CLOSE, 4)));
    EXPECT_FALSE(gDecorTheme->HasImage(nullptr));
    EXPECT_EQ(gDecorTheme->GetImage(19, 0), nullptr);
    EXPECT_EQ(gDecorTheme->GetImage(0, 5), nullptr);

    ASSERT_TRUE(gDecorTheme->Apply());
    EXPECT_EQ(FrameTitleHeight, 20);
    EXPECT_EQ(gFrameLeftWidth, 4);
    EXPECT_EQ(gFrameRightWidth, 4);
    EXPECT_EQ(gFrameTopHeight, 4);
    EXPECT_EQ(gFrameBottomHeight, 4);
    EXPECT_EQ(gFrameTopLeftWidth, 16);
    EXPECT_EQ(gFrameBottomRightHeight, 16);
    EXPECT_EQ(gCloseButtonWidth, 18);
    EXPECT_EQ(gCloseButtonHeight, 18);
    EXPECT_EQ(gMenuButtonHeight, 18);
    EXPECT_STREQ(TitlebarActiveImage, (tmp / "system/decorations/slate/titleAT.xpm").c_str());
    EXPECT_STREQ(TaskbarImage, (tmp / "system/decorations/slate/taskbar/taskbarbg.xpm").c_str());
    // Colour channels have 16 bits, so an 8-bit value appears with its byte repeated: 0xd8 becomes
    // 0xd8d8.
    EXPECT_EQ(TitleStringActiveColor.red, 0xffff);
    EXPECT_EQ(TitleStringColor.red, 0xd8d8);
    // The taskbar images are widened to the taskbar sizes.
    EXPECT_EQ(TaskbarButtonHeight, 45);
    MzImage* task = gDecorTheme->GetImage(DECOR_TASK_BUTTON, 0);
    EXPECT_EQ(task->width, 160);
    EXPECT_EQ(task->height, 45);
    MzImage* tool = gDecorTheme->GetImage(DECOR_TOOL_BUTTON, 2);
    EXPECT_EQ(tool->width, 45);
    EXPECT_EQ(tool->height, 45);
    EXPECT_EQ(gDecorTheme->GetImage(DECOR_TASKBAR, 0)->height, 49);
    // Each look's key colour sits at its centre.
    EXPECT_EQ(PixelOf(gDecorTheme->GetImage(DECOR_CLOSE, 0), 9, 9), Rgb("#904090"));
    EXPECT_EQ(PixelOf(gDecorTheme->GetImage(DECOR_CLOSE, 4), 9, 9), Rgb("#90b890"));
    EXPECT_EQ(PixelOf(gDecorTheme->GetImage(DECOR_LEFT, 1), 2, 8), Rgb("#306890"));
}

TEST_F(DecorThemeTest, BrokenCopies) {
    // The header claims 99999 by 99999 pixels, about 10 thousand million and more than 32 bits can
    // count, while the data is a single pixel. The loader has to refuse it.
    const std::string hostile =
        "/* XPM */\nstatic char *x[] = {\n\"99999 99999 1 1\",\n\"a c #ff0000\",\n\"a\"\n};\n";
    struct Case {
        // Serves both as the folder name of the copy and as the theme name, so the cases do not
        // disturb each other.
        const char* name;
        // Damages the fresh copy in dir. When null, no copy is made at all, which is the case of a
        // missing folder.
        std::function<void(const std::string& dir)> spoil;
        bool loads;
        const char* line;  // expected in the log; null: no "Can't" line
    } cases[] = {
        {"nofolder", nullptr, false, "Can't find decorations theme nofolder"},
        {"noclosei", [](const std::string& d) { unlink((d + "/closeI.xpm").c_str()); }, false,
         "Can't load decorations item closeI.xpm"},
        {"nocloseo", [](const std::string& d) { unlink((d + "/closeO.xpm").c_str()); }, true,
         nullptr},
        {"notaskbar", [](const std::string& d) { std::filesystem::remove_all(d + "/taskbar"); },
         true, nullptr},
        {"nodescriptor", [](const std::string& d) { unlink((d + "/default.theme").c_str()); }, true,
         "Can't find theme nodescriptor descriptor file"},
        {"descriptordir",
         [](const std::string& d) {
             // A directory under the descriptor's name exists but cannot be read as a file, which
             // gives a different message from a missing descriptor.
             unlink((d + "/default.theme").c_str());
             mkdir((d + "/default.theme").c_str(), 0700);
         },
         true, "Can't load theme descriptordir descriptor from"},
        {"truncated",
         [](const std::string& d) {
             std::string t = ReadFile(d + "/frameAL.xpm");
             WriteFile(d + "/frameAL.xpm", t.substr(0, 40));
         },
         false, "Can't load decorations item frameAL.xpm"},
        {"hostile", [&](const std::string& d) { WriteFile(d + "/frameAL.xpm", hostile); }, false,
         "Can't load decorations item frameAL.xpm"},
        {"flatbutton",
         [](const std::string& d) {
             // Button files are split into two halves; a height of 1 gives halves of 0 rows, so
             // the whole theme is refused.
             WriteFile(d + "/closeA.xpm", TwoLooks(16, 1, "#ff0000", "#00ff00"));
         },
         false, "Can't load decorations item closeA.xpm"},
        {"badcolour",
         [](const std::string& d) {
             WriteFile(d + "/default.theme",
                       "[Zor Decor Theme]\nColorActiveTitleBarText = nosuchcolour\n");
         },
         true, "Can't get color by name \"nosuchcolour\""},
        {"badsizes",
         [](const std::string& d) {
             // Out-of-range sizes of several kinds: negative, 2^32 + 1 (which would turn into 1 if
             // cut to 32 bits), beyond 64 bits, and 100000, which fits an int but is too large for
             // a title bar. All are passed over without a "Can't" line.
             WriteFile(d + "/default.theme",
                       "[Zor Decor Theme]\nBorderSizeX = -5\nBorderSizeY = 4294967297\n"
                       "CornerSizeX = 99999999999999999999\nCornerSizeY = -99999999999\n"
                       "TitleBarHeight = 100000\nTaskButtonWidth = -99999999999999\n");
         },
         true, nullptr},
    };
    for (const Case& c : cases) {
        if (c.spoil) c.spoil(UserCopy(c.name));
        std::string log;
        class DecorTheme* t = Load(c.name, &log);
        EXPECT_EQ(t->loaded, c.loads) << c.name << "\n" << log;
        if (c.line) {
            EXPECT_NE(log.find(std::string("dar-od: ") + c.line), std::string::npos)
                << c.name << "\n"
                << log;
        } else {
            EXPECT_EQ(log.find("Can't"), std::string::npos) << c.name << "\n" << log;
        }
        // A refused theme must hold no images, even those read before the bad file was reached.
        if (!c.loads) {
            for (int part = 0; part < kDecorParts; ++part)
                for (int state = 0; state < kDecorStates; ++state)
                    EXPECT_EQ(t->GetImage(part, state), nullptr) << c.name;
        } else {
            ASSERT_TRUE(t->Apply()) << c.name;
            // Sizes stay those of the images.
            EXPECT_EQ(gFrameTopHeight, 4) << c.name;
            EXPECT_EQ(gFrameLeftWidth, 4) << c.name;
            EXPECT_EQ(gFrameTopLeftWidth, 16) << c.name;
            EXPECT_EQ(gFrameTopLeftHeight, 16) << c.name;
            EXPECT_EQ(FrameTitleHeight, 20) << c.name;
        }
        // The theme never becomes gDecorTheme, so TearDown would not free it. Draining per case
        // keeps events from piling up over the whole table.
        delete t;
        Drain();
    }
}

TEST_F(DecorThemeTest, ButtonFileHalvesAndBorderOverride) {
    const std::string dir = UserCopy("halves");
    // At 28 rows each half is 14 high. The table below expects closeA.xpm to give states 0 and 4,
    // and closeO.xpm states 2 and 3, upper half first.
    ASSERT_TRUE(WriteFile(dir + "/closeA.xpm", TwoLooks(16, 28, "#112233", "#445566")));
    ASSERT_TRUE(WriteFile(dir + "/closeO.xpm", TwoLooks(16, 28, "#778899", "#aabbcc")));
    ASSERT_TRUE(WriteFile(dir + "/default.theme",
                          "[Zor Decor Theme]\nBorderSizeX = 5\nInactiveOverInActiveOver = true\n"));
    std::string log;
    gDecorTheme = Load("halves", &log);
    ASSERT_TRUE(gDecorTheme->loaded) << log;
    struct Case {
        int state;
        const char* colour;
    } cases[] = {{0, "#112233"}, {4, "#445566"}, {2, "#778899"}, {3, "#aabbcc"}};
    for (const Case& c : cases) {
        MzImage* im = gDecorTheme->GetImage(DECOR_CLOSE, c.state);
        ASSERT_NE(im, nullptr) << c.state;
        EXPECT_EQ(im->width, 16);
        EXPECT_EQ(im->height, 14);
        // Opposite corners of the 16 by 14 half. A split one row off would show the other half's
        // colour at row 0 or row 13.
        EXPECT_EQ(PixelOf(im, 0, 0), Rgb(c.colour)) << c.state;
        EXPECT_EQ(PixelOf(im, 15, 13), Rgb(c.colour)) << c.state;
    }
    ASSERT_TRUE(gDecorTheme->Apply());
    // BorderSizeX sets the top and bottom heights, here from 4 to 5, while the left width keeps
    // the size of its image.
    EXPECT_EQ(gFrameTopHeight, 5);
    EXPECT_EQ(gFrameBottomHeight, 5);
    EXPECT_EQ(gFrameLeftWidth, 4);
    EXPECT_EQ(gCloseButtonWidth, 18);  // raised by closeI.xpm
    EXPECT_EQ(gCloseButtonHeight, 18);
    // Without the switch the hover look over an inactive item stays empty.
    ASSERT_TRUE(WriteFile(dir + "/default.theme", "[Zor Decor Theme]\n"));
    // The name is unchanged, so only the force argument makes the edited descriptor be read.
    ASSERT_TRUE(gDecorTheme->Load("halves", true));
    EXPECT_EQ(gDecorTheme->GetImage(DECOR_CLOSE, 3), nullptr);
    EXPECT_NE(gDecorTheme->GetImage(DECOR_CLOSE, 4), nullptr);
}

TEST_F(DecorThemeTest, TaskButtonWidthAndLoadingAgain) {
    struct Case {
        // Bases up to 156 end as 160 and from 157 on the base is used as it is; 156 and 157 pin
        // both sides of that step.
        int base, width;
    } cases[] = {{120, 160}, {156, 160}, {157, 157}, {200, 200}};
    std::string log;
    gDecorTheme = Load("slate", &log);
    for (const Case& c : cases) {
        gBaseTaskbarButtonWidth = c.base;
        ASSERT_TRUE(gDecorTheme->Apply());
        EXPECT_EQ(TaskbarButtonWidth, c.width) << c.base;
    }
    // The same name without force keeps everything; with force the images
    // are new.
    MzImage* kept = gDecorTheme->GetImage(DECOR_CLOSE, 0)->Duplicate();
    EXPECT_TRUE(gDecorTheme->Load("slate", false));
    EXPECT_EQ(gDecorTheme->GetImage(DECOR_CLOSE, 0), kept);
    EXPECT_TRUE(gDecorTheme->Load("slate", true));
    EXPECT_NE(gDecorTheme->GetImage(DECOR_CLOSE, 0), kept);
    // Without a name the current one is loaded again.
    MzImage* second = gDecorTheme->GetImage(DECOR_CLOSE, 0)->Duplicate();
    EXPECT_TRUE(gDecorTheme->Load(nullptr, false));
    EXPECT_NE(gDecorTheme->GetImage(DECOR_CLOSE, 0), second);
    ReleaseImage(second);
    // Checked before the last reference is released, while the address still belongs to the old
    // image.
    EXPECT_FALSE(gDecorTheme->HasImage(kept));
    ReleaseImage(kept);
    // Another name that does not exist unloads the theme.
    testing::internal::CaptureStderr();
    // The expected error message is captured and dropped to keep it out of the test output. The
    // failed load still stores the new name.
    EXPECT_FALSE(gDecorTheme->Load("other", false));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(gDecorTheme->loaded);
    EXPECT_STREQ(gDecorTheme->name, "other");
    // The start-up form deletes a theme that did not load.
    EXPECT_EQ(LoadDecorThemeAtStart("other"), nullptr);
    EXPECT_EQ(LoadDecorThemeAtStart(""), nullptr);
    EXPECT_EQ(LoadDecorThemeAtStart(nullptr), nullptr);
}

}  // namespace

// The image factory on a private Xvfb: icon look-up in the installed
// Adwaita and hicolor themes and in a theme made here, the image search
// path, files by extension, MIME icons, and window icons from
// _NET_WM_ICON.
#include "harness/picture_fixture.h"
// clang-format off
// clang-format on
#include <X11/Xatom.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "config/variables.h"
#include "core/timer.h"
#include "harness/anim_writer.h"
#include "harness/process.h"
#include "widgets/anim_image.h"
#include "widgets/image_factory.h"
#include "zorcore/icon_theme.h"

namespace {

// Runs the factory against a private HOME that holds a small theme and an images folder, so that
// known files answer first. SetUp changes process-wide state (environment, gIconTheme, ImagePath)
// and TearDown puts it back.
class ImageFactory : public harness::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        dir = std::make_unique<harness::TempDir>();
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", dir->path().c_str(), 1);
        // A theme of our own: a red 24-pixel folder in "Places".
        std::string theme = *dir / ".icons/h15test";
        ASSERT_EQ(harness::Run({"mkdir", "-p", theme + "/24x24/places", *dir / "images"}).code, 0);
        harness::WriteFile(theme + "/index.theme",
                           "[Icon Theme]\nName=h15test\nInherits=Adwaita,hicolor\n"
                           "Directories=24x24/places\n\n[24x24/places]\nSize=24\n"
                           "Context=Places\nType=Fixed\n");
        Convert({"-size", "24x24", "xc:red"}, theme + "/24x24/places/folder.png");
        setenv("ZOR_ICON_THEME", "h15test", 1);
        // The theme files and both environment variables have to be in place before the theme is
        // looked up anew.
        gIconTheme = ZorIconTheme::current(true);
        savedPath = ImagePath;
        imagePath = *dir / "images";
        // ImagePath is a bare pointer into imagePath's buffer, so that string must not be changed
        // while the test runs.
        ImagePath = imagePath.data();
    }
    void TearDown() override {
        ImagePath = savedPath;
        unsetenv("ZOR_ICON_THEME");
        setenv("HOME", savedHome.c_str(), 1);
        // Looked up again after the environment is restored and before the folder goes, so that
        // gIconTheme does not stay on the deleted theme.
        gIconTheme = ZorIconTheme::current(true);
        dir.reset();
        PictureTest::TearDown();
    }
    void Convert(std::vector<std::string> args, const std::string& out) {
        args.insert(args.begin(), "convert");
        args.push_back(out);
        auto r = harness::Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::unique_ptr<harness::TempDir> dir;
    std::string savedHome, imagePath;
    char* savedPath = nullptr;
};

TEST_F(ImageFactory, ThemesFirstThenTheSearchPath) {
    // The theme made here answers "folder" at 24 in "Places".
    MzImage* folder = LoadIconImage("folder", nullptr, 24, "Places", false);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->width, 24);
    EXPECT_EQ(Pixel(folder->pixmap, 5, 5), 0xff0000u);
    ReleaseImage(folder);
    // Names it lacks come from the themes it inherits.
    MzImage* trash = LoadIconImage("user-trash", nullptr, 32, "Places", false);
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->width, 32);
    ReleaseImage(trash);
    // A name found only in /usr/share/pixmaps.
    MzImage* logo = LoadIconImage("debian-logo", nullptr, 16, nullptr, false);
    ASSERT_NE(logo, nullptr);
    ReleaseImage(logo);
    // A name without extension is probed as .xpm along ImagePath; one with
    // an extension as it is.
    harness::WriteFile(*dir / "images/logo.xpm", harness::SolidXpm(6, 6, "#00ff00"));
    // The two logos differ in size and colour, and -1 as size keeps the natural size, so a width
    // of 6 means the .xpm was taken and 7 the .png.
    Convert({"-size", "7x7", "xc:blue"}, *dir / "images/logo.png");
    MzImage* x = LoadIconImage("logo", nullptr, -1, nullptr, false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->width, 6);
    EXPECT_EQ(Pixel(x->pixmap, 1, 1), 0x00ff00u);
    ReleaseImage(x);
    MzImage* p = LoadIconImage("logo.png", nullptr, -1, nullptr, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 7);
    ReleaseImage(p);
    // $HOME is the last folder searched; "~" paths are expanded.
    harness::WriteFile(*dir / "home-only.xpm", harness::SolidXpm(3, 3, "#0000ff"));
    MzImage* h = LoadIconImage("home-only", nullptr, -1, nullptr, false);
    ASSERT_NE(h, nullptr);
    ReleaseImage(h);
    h = LoadIconImage("~/home-only.xpm", nullptr, -1, nullptr, false);
    ASSERT_NE(h, nullptr);
    ReleaseImage(h);
    EXPECT_EQ(LoadIconImage("", nullptr, 16, nullptr, false), nullptr);
    EXPECT_EQ(LoadIconImage("no-such-icon-anywhere", nullptr, 16, nullptr, false), nullptr);
}

TEST_F(ImageFactory, InstalledAdwaitaAndHicolor) {
    setenv("ZOR_ICON_THEME", "Adwaita", 1);
    gIconTheme = ZorIconTheme::current(true);
    char path[16384];
    ASSERT_TRUE(gIconTheme->getIcon("folder", 24, "Places", path, sizeof path));
    EXPECT_EQ(std::string(path), "/usr/share/icons/Adwaita/24x24/places/folder.png");
    MzImage* folder = LoadIconImage("folder", nullptr, 24, "Places", false);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->width, 24);
    EXPECT_NE(folder->mask, 0u);
    ReleaseImage(folder);
    // An application icon that only hicolor has, found through the
    // fallback to hicolor, at the size asked for.
    MzImage* xterm = LoadIconImage("xterm", nullptr, 48, "Applications", false);
    ASSERT_NE(xterm, nullptr);
    EXPECT_EQ(xterm->width, 48);
    ReleaseImage(xterm);
}

TEST_F(ImageFactory, FifosAndFoldersOnTheSearchPathAreSkipped) {
    ASSERT_EQ(mkfifo((*dir / "images/pipe.xpm").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((*dir / "images/dir.xpm").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((*dir / "images/pipe2.ani").c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    // "pipe" and "dir" get .xpm added and so meet the fifo and the folder; "pipe2.ani" is tried as
    // it is. A blocking open of a fifo without a writer would hang here.
    EXPECT_EQ(LoadIconImage("pipe", nullptr, 16, nullptr, false), nullptr);
    EXPECT_EQ(LoadIconImage("dir", nullptr, 16, nullptr, false), nullptr);
    EXPECT_EQ(LoadIconImage("pipe2.ani", nullptr, 16, nullptr, false), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ImageFactory, FilesByExtensionAndMimeIcons) {
    harness::AnimSectionSpec s;
    s.data = harness::SolidXpm(4, 4, "red");
    std::string anim = harness::MakeAnim({s, s});
    harness::WriteFile(*dir / "a.ani", anim);
    harness::WriteFile(*dir / "a.ANI", anim);
    Timer queue;
    MzImage* a = CreateImageFromFile((*dir / "a.ani").c_str(), &queue, 16, false);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(dynamic_cast<AnimImage*>(a), nullptr);
    // The animation enters its tick in the queue passed in, and releasing it takes the tick out
    // again, so the queue has to outlive the image.
    EXPECT_EQ(queue.Count(), 1);
    ReleaseImage(a);
    EXPECT_EQ(queue.Count(), 0);
    // The same file as .ANI goes to Imlib2 (whose loaders may find the
    // XPM text inside): never an animation.
    MzImage* upper = CreateImageFromFile((*dir / "a.ANI").c_str(), &queue, 16, false);
    // The extension is matched by case. dynamic_cast turns null into null, so this holds whether
    // the load failed or gave another kind of picture, and ReleaseImage accepts either.
    EXPECT_EQ(dynamic_cast<AnimImage*>(upper), nullptr);
    EXPECT_EQ(queue.Count(), 0);
    ReleaseImage(upper);
    EXPECT_EQ(CreateImageFromFile("ani", &queue, 16, false), nullptr);

    char path[4096];
    ASSERT_TRUE(GetMimeTypeIconPath("text/plain", path, sizeof path));
    EXPECT_NE(std::string(path).find("text-x-generic"), std::string::npos) << path;
    // A type without a slash fails and empties the buffer, so the path found before does not
    // linger there.
    EXPECT_FALSE(GetMimeTypeIconPath("textplain", path, sizeof path));
    EXPECT_STREQ(path, "");
}

TEST_F(ImageFactory, WindowIconFromTheProperty) {
    Window w = XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 10, 10, 0, 0, 0);
    Atom icon = XInternAtom(gDisplay, "_NET_WM_ICON", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, and counts
    // elements; for format 8 the count is in bytes, hence the factor sizeof(long).
    auto set = [&](const std::vector<long>& v, Atom type = XA_CARDINAL, int format = 32) {
        XChangeProperty(gDisplay, w, icon, type, format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(v.data()),
                        static_cast<int>(format == 32 ? v.size() : v.size() * sizeof(long)));
        XSync(gDisplay, False);
    };
    std::vector<long> v;
    // The property holds the icons one after another as width, height and width * height ARGB
    // pixels. The 48 is green and the other two are red, so the colour helps to tell which was
    // used.
    for (int s : {16, 48, 32}) {
        v.push_back(s);
        v.push_back(s);
        v.insert(v.end(), static_cast<size_t>(s * s), s == 48 ? 0xff00ff00L : 0xffff0000L);
    }
    set(v);
    // Size 32 has an exact match. For 40 the green 48 is taken and scaled down to 40. 64 is larger
    // than the three icons, and a red one is scaled up. 30 takes the 32, which is within 3 pixels
    // and stays unscaled.
    struct {
        int size, width;
        unsigned long pixel;
        int expectWidth;
    } cases[] = {{32, 32, 0xff0000, 32},
                 {40, 48, 0x00ff00, 40},
                 {64, 16, 0xff0000, 64},
                 {30, 32, 0xff0000, 32}};
    for (auto c : cases) {
        ExtraImage* img = CreateNetWmIconImage(w, c.size);
        ASSERT_NE(img, nullptr) << c.size;
        // Scaled to the size unless within 3 pixels of it.
        EXPECT_EQ(img->width, c.expectWidth) << c.size;
        unsigned long p = Pixel(img->pixmap, 2, 2);
        // Compared channel by channel with a tolerance of 2, since scaling may round the colours.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((p >> shift) & 0xff),
                        static_cast<int>((c.pixel >> shift) & 0xff), 2)
                << c.size;
        ReleaseImage(img);
    }
    set({2, 2, 1});
    // The sizes say 2 x 2, which needs 4 pixels, but one follows. The next two cases use a
    // complete 1 x 1 icon that is wrong just in its type, then in its format.
    EXPECT_EQ(CreateNetWmIconImage(w, 32), nullptr);
    set({1, 1, 2}, XA_INTEGER);
    EXPECT_EQ(CreateNetWmIconImage(w, 32), nullptr);
    set({1, 1, 2}, XA_CARDINAL, 8);
    EXPECT_EQ(CreateNetWmIconImage(w, 32), nullptr);
    XDestroyWindow(gDisplay, w);
    // Reading a property of a destroyed window is an X error; it has to come back as null and not
    // end the program.
    EXPECT_EQ(CreateNetWmIconImage(w, 32), nullptr) << "a window gone";
}

}  // namespace

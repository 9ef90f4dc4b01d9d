// Fonts, theme colours and decoration themes with the real dar-od: the
// shipped theme's frame sizes, a user's copy of it, no usable font at all,
// and fonts and colours taken from the Qt settings.
// GoogleTest comes before the X headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::ReadFile;
using harness::WmTest;
using harness::WriteFile;
using harness::XClient;

namespace {

// Replaces the line of a setting in a file of the system tree (appends it
// when absent).
void SetLine(const std::string& path, const std::string& key, const std::string& value) {
    std::string text = ReadFile(path), out;
    bool done = false;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        // Moves e past the newline, so each piece keeps its own; a last line without one ends at
        // the end of the text.
        e = e == std::string::npos ? text.size() : e + 1;
        std::string line = text.substr(p, e - p);
        // The character after the key has to be a space or an equals sign, so UseQtFont does not
        // match a longer name that begins the same way.
        if (line.compare(0, key.size() + 1, key + " ") == 0 ||
            line.compare(0, key.size() + 1, key + "=") == 0) {
            // The first match takes the new value and later ones are dropped, which leaves a
            // single line for the key.
            if (!done) out += key + " = " + value + "\n";
            done = true;
        } else {
            out += line;
        }
        p = e;
    }
    if (!done) out += key + " = " + value + "\n";
    ASSERT_TRUE(WriteFile(path, out));
}

// Adds an X connection to the window manager fixture. Files of the tree are edited first, then
// StartWm and Connect are called, and only then may Extents or the client be used.
class FontsThemesTest : public WmTest {
protected:
    void Connect() {
        client = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*client)) << wm->Log();
    }
    void TearDown() override {
        // The connection is closed before the base class tears down what it started.
        client.reset();
        WmTest::TearDown();
    }
    std::string Rc() { return tree->system() + "/en.rar-orud"; }
    // The first start makes the user's theme file from the default one.
    std::string ThemeFile() { return tree->system() + "/theme/default.themerc"; }
    // The frame extents of a managed window, once set.
    std::vector<long> Extents(Window w) {
        // Stays empty if the property never arrives with four values, so the comparison in the
        // caller fails instead of reading missing elements.
        std::vector<long> e;
        client->WaitFor([&] {
            auto v = client->GetCardinals(w, "_NET_FRAME_EXTENTS");
            if (v && v->size() == 4) e = *v;
            return !e.empty();
        });
        return e;
    }
    // Null until Connect has run.
    std::unique_ptr<XClient> client;
};

TEST_F(FontsThemesTest, ShippedThemeGivesTheFrameItsSizes) {
    tree->UseShippedTheme();
    StartWm();
    Connect();
    harness::TempDir tmp;
    pid_t xterm = harness::Spawn({"xterm", "-T", "themed-xterm", "-e", "sleep", "60"},
                                 tree->env(xvfb->display()), tmp / "out", tmp / "err");
    Window w = 0;
    ASSERT_TRUE(client->WaitFor([&] {
        // The window belongs to another process, so its id is found by looking for the title among
        // the managed clients.
        for (Window c : harness::ClientList(*client))
            if (client->GetString(c, "WM_NAME").value_or("") == "themed-xterm") w = c;
        return w != 0;
    })) << wm->Log();
    // Borders 4 (the frame images), title 20 (the title image) and no edge.
    EXPECT_EQ(Extents(w), (std::vector<long>{4, 4, 24, 4})) << wm->Log();
    EXPECT_EQ(wm->Log().find("Can't"), std::string::npos) << wm->Log();
    kill(xterm, SIGTERM);
    // Falls back to SIGKILL when xterm has not ended within ten seconds of SIGTERM, so that it
    // does not outlive the test.
    if (harness::WaitExit(xterm, std::chrono::seconds(10)) == -1) {
        kill(xterm, SIGKILL);
        harness::WaitExit(xterm, std::chrono::seconds(5));
    }
}

TEST_F(FontsThemesTest, UsersCopyOfTheThemeIsFoundFirst) {
    tree->UseShippedTheme();
    const std::string home = tree->home();
    // mkdir makes one level at a time, so the parent has to come first.
    mkdir((home + "/.zor").c_str(), 0700);
    mkdir((home + "/.zor/decorations").c_str(), 0700);
    ASSERT_TRUE(
        harness::CopyTree(tree->system() + "/decorations/slate", home + "/.zor/decorations/slate"));
    // The changed value is what tells the copy from the shipped theme: the extents, in the order
    // left, right, top, bottom, go from 4, 4, 24, 4 to 4, 4, 25, 5. The top is the border of 5
    // plus the title of 20.
    ASSERT_TRUE(WriteFile(home + "/.zor/decorations/slate/default.theme",
                          "[Zor Decor Theme]\nBorderSizeX = 5\n"));
    StartWm();
    Connect();
    Window w = client->CreateWindow(60, 60, 200, 120, "themed", "themed", "Themed");
    client->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*client, w)) << wm->Log();
    EXPECT_EQ(Extents(w), (std::vector<long>{4, 4, 25, 5})) << wm->Log();
}

TEST_F(FontsThemesTest, NoUsableFontEndsWithOne) {
    harness::TempDir fc;
    // The configuration names no font folder, so fontconfig has nothing to offer; its cache goes
    // to the temporary folder as well.
    ASSERT_TRUE(WriteFile(fc / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" +
                                                 (fc / "cache") + "</cachedir>\n</fontconfig>\n"));
    ASSERT_TRUE(wm->Start({}, {{"FONTCONFIG_FILE", fc / "fonts.conf"}, {"LANG", "C.UTF-8"}}));
    EXPECT_EQ(wm->WaitExit(), 1) << wm->Log();
    // The exit is the expected result here, so the fixture must not demand a running process at
    // the end.
    expectRunningAtEnd = false;
    const std::string log = wm->Log();
    // The three lines follow the fallback chain: the default font, then the verdana pattern, then
    // fixed, after which dar-od gives up.
    for (const char* line :
         {"dar-od: Can't find default font 'Sans-10', try "
          "'-*-verdana-medium-r-normal-*-14-*-*-*-*-*-*-*'\n",
          "dar-od: Can't find font '-*-verdana-medium-r-normal-*-14-*-*-*-*-*-*-*', try 'fixed'\n",
          "dar-od: Can't find font 'fixed' - fatal error\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(wm->Problems(), "");
}

// A Qt 4 palette whose role 10 (the window background) is #12a4b6.
std::string Qt4Palette() {
    std::string p;
    for (int role = 0; role < 20; ++role) {
        char c[16];
        // The other roles get distinct colours, so taking the wrong one shows: role 3 gives
        // #182040, role 9 gives #482040. The highest red is 19 * 8 = 152, which still fits two hex
        // digits.
        snprintf(c, sizeof c, "#%02x%02x%02x", role == 10 ? 0x12 : role * 8,
                 role == 10 ? 0xa4 : 0x20, role == 10 ? 0xb6 : 0x40);
        p += std::string(c) + ", ";
    }
    return p;
}

TEST_F(FontsThemesTest, QtPaletteColoursTheFrames) {
    // Both settings and the theme's colours have to be written before StartWm, which reads them.
    SetLine(Rc(), "UseQtPalette", "4");
    SetLine(Rc(), "UseQtFont", "4");
    SetLine(ThemeFile(), "FrameColor", "qt");
    SetLine(ThemeFile(), "FrameActiveColor", "qt");
    const std::string config = tree->home() + "/.config";
    mkdir(config.c_str(), 0700);
    ASSERT_TRUE(WriteFile(
        config + "/Trolltech.conf",
        "[Qt]\nfont=\"DejaVu Sans,10,-1,5,50,0,0,0,0,0\"\nPalette\\active=" + Qt4Palette() + "\n"));
    StartWm();
    Connect();
    EXPECT_NE(
        wm->Log().find("\nQSettings path=" + config + "/Trolltech.conf for Qt Font and Palette\n"),
        std::string::npos)
        << wm->Log();
    Window w = client->CreateWindow(100, 100, 200, 120, "qt", "qt", "Qt");
    client->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*client, w)) << wm->Log();
    // The pixel is read from the screen, so the frame has to be painted by then.
    ASSERT_TRUE(harness::WaitIdle(*client));
    Window frame = harness::TopLevelOf(*client, w);
    int fx, fy;
    unsigned fw, fh;
    ASSERT_TRUE(client->RootGeometry(frame, &fx, &fy, &fw, &fh));
    XColor want;
    Display* d = client->dpy();
    Colormap cm = DefaultColormap(d, DefaultScreen(d));
    ASSERT_TRUE(XParseColor(d, cm, "#12a4b6", &want));
    // Gives the pixel value the server uses for this colour, which is what XGetPixel returns;
    // comparing RGB values would not fit every visual.
    ASSERT_TRUE(XAllocColor(d, cm, &want));
    // The left border's fill, halfway down the frame (inside its bevel lines).
    XImage* im = XGetImage(d, client->root(), fx + 3, fy + static_cast<int>(fh / 2), 1, 1,
                           AllPlanes, ZPixmap);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(XGetPixel(im, 0, 0), want.pixel) << wm->Log();
    XDestroyImage(im);
}

TEST_F(FontsThemesTest, PaletteAndFontFromTwoQtFiles) {
    // With 3 for the palette and 4 for the font, the palette has to come from qtrc and the font
    // from Trolltech.conf.
    SetLine(Rc(), "UseQtPalette", "3");
    SetLine(Rc(), "UseQtFont", "4");
    const std::string config = tree->home() + "/.config";
    mkdir(config.c_str(), 0700);
    ASSERT_TRUE(
        WriteFile(config + "/Trolltech.conf", "[Qt]\nfont=\"DejaVu Sans,10,-1,5,50,0,0,0,0,0\"\n"));
    ASSERT_TRUE(WriteFile(config + "/qtrc", "[Palette]\nactive=#000000^e#111111^e\n"));
    StartWm();
    Connect();
    const std::string log = wm->Log();
    // The newline after Font matters: it keeps the line for font and palette together, as in the
    // test above, from matching.
    EXPECT_NE(log.find("\nQSettings path=" + config + "/Trolltech.conf for Qt Font\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nQSettings path=" + config + "/qtrc for Qt Palette\n"), std::string::npos)
        << log;
}

}  // namespace

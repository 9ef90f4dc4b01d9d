// What the switcher shows behind its entries, by SwitcherImage: its colour,
// the wallpaper continued under it, the screen under it tinted (dimmed or
// not), an image file, and the colour again for a missing or broken file;
// and the thumbnail grid's close button.
// clang-format off
#include "integration/switcher_fixture.h"
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "harness/anim_writer.h"
#include "harness/fifo.h"

namespace {

constexpr unsigned long kSwitcher = 0x3060c0;  // SwitcherColor of the tests
constexpr unsigned long kDesktop = 0xc0e0a0;   // DesktopColor of the tests
constexpr unsigned long kWhite = 0xffffff, kGray = 0xbebebe;
constexpr unsigned long kTileColours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

// The channels of a mixed at percent % with b.
unsigned long Mix(unsigned long a, unsigned long b, int percent) {
    unsigned long out = 0;
    for (int shift : {16, 8, 0}) {
        const long ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        out |= static_cast<unsigned long>((ca * percent + cb * (100 - percent)) / 100) << shift;
    }
    return out;
}

// Equal within the rounding of a blend, or of five-bit channels.
bool Near(unsigned long a, unsigned long b) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<long>((a >> shift) & 0xff) -
                     static_cast<long>((b >> shift) & 0xff)) > 8)
            return false;
    return true;
}

std::string Hex(unsigned long v) {
    char t[16];
    std::snprintf(t, sizeof t, "%06lx", v);
    return t;
}

enum Expect {
    kColour,     // the switcher shows colour
    kWallpaper,  // it shows the root's pixmap at its own place
    kTint,       // the screen beside it mixed at percent % with SwitcherColor
};

struct LookCase {
    const char* name;
    std::vector<std::string> settings;  // "@" stands for the test's HOME
    Expect expect;
    unsigned long colour;
    int percent;
    bool bevel;           // the white line of the frame at (1, 1)
    const char* logLine;  // expected in dar-od's log, or null
    int depth = 24;       // of the screen
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class SwitcherLookTest : public SwitcherTest, public ::testing::WithParamInterface<LookCase> {
protected:
    std::vector<std::string> XvfbArgs() const override {
        std::vector<std::string> args = SwitcherTest::XvfbArgs();
        args[2] = "1024x768x" + std::to_string(GetParam().depth);
        return args;
    }
    void Picture(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv{"convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(tree->home() + "/" + name);
        harness::RunResult r = harness::Run(argv);
        ASSERT_EQ(r.code, 0) << r.err;
    }
};

TEST_P(SwitcherLookTest, ShowsItsBackground) {
    const LookCase& c = GetParam();
    // A 64 x 64 tile of four colours: a wallpaper rolled wrongly shows it.
    Picture("tile.png", {"(", "-size", "32x32", "xc:#ff0000", "xc:#00ff00", "+append", ")", "(",
                         "-size", "32x32", "xc:#0000ff", "xc:#ffff00", "+append", ")", "-append"});
    Picture("green.png", {"-size", "24x24", "xc:#00c000"});
    {
        std::ofstream broken(tree->home() + "/broken.png", std::ios::binary);
        broken << "\x89PNG\r\n\x1a\n" << std::string(40, '\x7f') << "IHDR";
    }
    std::vector<std::string> settings{"SwitcherMapSpeed = 0", "SwitcherColor = #3060c0",
                                      "DesktopColor = #c0e0a0", "DesktopColor2 = #c0e0a0"};
    for (std::string s : c.settings) {
        if (size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, tree->home());
        settings.push_back(s);
    }
    Start(settings);
    // Two windows in the corners, away from the switcher in the middle.
    Window a = Open("left", {}, {}, 0, 20, 20), b = Open("right", {}, {}, 0, 780, 560);
    Activate(a);
    Activate(b);

    Xdotool({"keydown", "alt", "key", "Tab"});
    Shown s;
    ASSERT_TRUE(x->WaitFor([&] { return (s = FindSwitcher()).window != 0; })) << wm->Log();
    const int w = static_cast<int>(s.width), h = static_cast<int>(s.height);
    // Points of the switcher's own background: inside its frame, beside
    // the entries and the label strip.
    const std::vector<std::pair<int, int>> points{
        {5, 5}, {w / 2, 5}, {w - 6, 5}, {5, h / 2}, {w - 6, h - 6}};
    const Pixmap rootPixmap = RootPixmap();
    // The screen beside the switcher (the dimmed copy while it is dimmed).
    const unsigned long beside = PixelOf(x->root(), s.x + w / 2, s.y - 20);
    std::string last;
    const bool shown = x->WaitFor([&] {
        for (auto [px, py] : points) {
            unsigned long want = c.colour;
            if (c.expect == kWallpaper) want = PixelOf(rootPixmap, s.x + px, s.y + py);
            if (c.expect == kTint) want = Mix(beside, kSwitcher, c.percent);
            const unsigned long got = PixelOf(s.window, px, py);
            if (!Near(got, want)) {
                last = "(" + std::to_string(px) + "," + std::to_string(py) + ") is " + Hex(got) +
                       ", not " + Hex(want);
                return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(shown) << last << "\n" << wm->Log();
    if (c.expect == kWallpaper) {
        // The tile really is there, and the label strip shows it through.
        EXPECT_EQ(PixelOf(rootPixmap, 5, 5), kTileColours[0]);
        for (const Shown& child : MappedChildren(s.window))
            if (child.y > h / 2 && child.width > static_cast<unsigned>(w) / 2) {
                const int lx = child.x + static_cast<int>(child.width) - 8,
                          ly = child.y + static_cast<int>(child.height) / 2;
                EXPECT_EQ(PixelOf(s.window, lx, ly), PixelOf(rootPixmap, s.x + lx, s.y + ly));
            }
    }
    // The bevelled frame, except over the dimmed screen seen through. The
    // loop takes its events in order: once Tab has moved the choice on, the
    // first exposure has been drawn.
    Xdotool({"key", "Tab"});
    EXPECT_TRUE(x->WaitFor([&] { return FrameOpacity(b) == kOpaque; })) << wm->Log();
    EXPECT_EQ(Near(PixelOf(s.window, 1, 1), kWhite), c.bevel) << Hex(PixelOf(s.window, 1, 1));
    EXPECT_EQ(Near(PixelOf(s.window, 0, 0), kGray), c.bevel) << Hex(PixelOf(s.window, 0, 0));
    if (c.logLine) {
        EXPECT_TRUE(wm->WaitForLog(c.logLine)) << wm->Log();
    }
    Xdotool({"key", "Escape", "keyup", "alt"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); }));
    EXPECT_EQ(wm->Problems(), "");
}

// clang-format off
const LookCase kLooks[] = {
    {"Plain", {}, kColour, kSwitcher, 0, true, nullptr},
    {"Wallpaper", {"SwitcherImage = Wallpaper", "WallPaper = @/tile.png", "WallPaperPos = Tile"},
     kWallpaper, 0, 0, true, nullptr},
    // Without a picture the desktop's background is its colour.
    {"WallpaperOfAColour", {"SwitcherImage = Wallpaper"}, kColour, kDesktop, 0, true, nullptr},
    {"TransparentUndimmed", {"SwitcherImage = Transparent", "OnScreenEffectSwitcher = 0"},
     kTint, 0, 60, true, nullptr},
    {"Transparent80Dimmed", {"SwitcherImage = Transparent80"}, kTint, 0, 80, false, nullptr},
    // Too few colours for a tint: the plain colour.
    {"TransparentAtDepth16", {"SwitcherImage = Transparent"}, kColour, kSwitcher, 0, true,
     nullptr, 16},
    {"ImageFile", {"SwitcherImage = @/green.png"}, kColour, 0x00c000, 0, true, nullptr},
    {"MissingFile", {"SwitcherImage = @/missing.png"}, kColour, kSwitcher, 0, true,
     "Can't get switcher image from"},
    {"BrokenFile", {"SwitcherImage = @/broken.png"}, kColour, kSwitcher, 0, true,
     "Can't get switcher image from"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Looks, SwitcherLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

// Behind the switcher the screen is darkened to 60 %; the dimming window
// is made once and shows the screen of each new opening.
TEST_F(SwitcherTest, DimsTheScreenBehindItWithOneKeptWindow) {
    Start({"SwitcherMapSpeed = 0", "DesktopColor = #c0e0a0", "DesktopColor2 = #c0e0a0"});
    Window a = Open("left", {}, {}, 0, 20, 20), b = Open("right", {}, {}, 0, 780, 560);
    Activate(a);
    Activate(b);
    // The full-screen override-redirect window mapped over everything.
    auto dimming = [&] {
        for (Window w : harness::RootStack(*x)) {
            XWindowAttributes at;
            if (XGetWindowAttributes(x->dpy(), w, &at) && at.map_state == IsViewable &&
                at.override_redirect && at.width == 1024 && at.height == 768)
                return w;
        }
        return Window{0};
    };
    const int px = 900, py = 100;  // the desktop, away from windows and switcher
    ASSERT_EQ(PixelOf(x->root(), px, py), kDesktop);
    Window first = 0;
    for (int round = 0; round < 2; ++round) {
        Xdotool({"keydown", "alt", "key", "Tab"});
        ASSERT_TRUE(x->WaitFor([&] { return SwitcherShown(); })) << wm->Log();
        const Window dim = dimming();
        ASSERT_NE(dim, 0u);
        if (round == 0) first = dim;
        EXPECT_EQ(dim, first) << "the dimming window was made again";
        EXPECT_TRUE(x->WaitFor([&] {
            return Near(PixelOf(x->root(), px, py), Mix(kDesktop, 0, 60));
        })) << Hex(PixelOf(x->root(), px, py));
        Xdotool({"key", "Escape", "keyup", "alt"});
        EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown() && !dimming(); }));
        EXPECT_TRUE(x->WaitFor([&] { return PixelOf(x->root(), px, py) == kDesktop; }))
            << Hex(PixelOf(x->root(), px, py));
    }
    EXPECT_EQ(wm->Problems(), "");
}

// An animated picture behind the switcher goes on changing while the
// switcher's loop runs: its frames tick on the switcher's own timer queue.
TEST_F(SwitcherTest, AnimatedBackgroundTicksWhileOpen) {
    harness::AnimSectionSpec red;
    red.data = harness::SolidXpm(16, 16, "#ff0000");
    harness::AnimSectionSpec blue = red;
    blue.data = harness::SolidXpm(16, 16, "#0000ff");
    const std::string anim = tree->home() + "/back.ani";
    ASSERT_TRUE(harness::WriteFile(anim, harness::MakeAnim({red, blue})));
    Start({"SwitcherMapSpeed = 0", "SwitcherImage = " + anim});
    Window a = Open("left", {}, {}, 0, 20, 20), b = Open("right", {}, {}, 0, 780, 560);
    Activate(a);
    Activate(b);
    Xdotool({"keydown", "alt", "key", "Tab"});
    Shown s;
    ASSERT_TRUE(x->WaitFor([&] { return (s = FindSwitcher()).window != 0; })) << wm->Log();
    for (unsigned long colour : {0xff0000UL, 0x0000ffUL, 0xff0000UL})
        EXPECT_TRUE(x->WaitFor([&] { return PixelOf(s.window, 5, 5) == colour; }))
            << Hex(colour) << "\n"
            << wm->Log();
    Xdotool({"key", "Escape", "keyup", "alt"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); }));
    EXPECT_EQ(wm->Problems(), "");
}

// In the thumbnail grid, pointing at an entry puts the close button on its
// top-right corner; a click on it closes that window and ends the run.
TEST_F(SwitcherTest, ThumbnailCloseButtonClosesItsWindow) {
    Start({"SwitcherMapSpeed = 0"});
    harness::XClient peer(xvfb->display());
    Window a = Open("first", {}, {}, 0, 40, 40);
    Window victim = peer.CreateWindow(560, 60, 200, 150, "victim", "victim", "Victim");
    Atom del = peer.atom("WM_DELETE_WINDOW");
    XSetWMProtocols(peer.dpy(), victim, &del, 1);
    peer.Map(victim);
    ASSERT_TRUE(harness::WaitManaged(*x, victim));
    for (Window v : {a, victim}) Activate(v);  // order: victim, first

    Shown s;
    const std::vector<Shown> entries = OpenGrid(&s);
    ASSERT_NE(s.window, 0u) << wm->Log();
    ASSERT_EQ(entries.size(), 2u);
    const Shown& e = entries[0];
    // Nothing pointed at yet: no close button.
    auto button = [&]() -> Shown {
        for (const Shown& c : MappedChildren(s.window))
            if (c.width == 16 && c.height == 14) return c;
        return {};
    };
    EXPECT_EQ(button().window, 0u);
    Xdotool({"mousemove", std::to_string(s.x + e.x + static_cast<int>(e.width) / 2),
             std::to_string(s.y + e.y + static_cast<int>(e.height) / 2)});
    Shown b;
    ASSERT_TRUE(x->WaitFor([&] { return (b = button()).window != 0; })) << wm->Log();
    // The entry's top-right corner (its border counts from the selection).
    EXPECT_EQ(b.x, e.x + static_cast<int>(e.width) - 16);
    EXPECT_EQ(b.y, e.y);
    Xdotool(
        {"mousemove", std::to_string(s.x + b.x + 8), std::to_string(s.y + b.y + 7), "click", "1"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); })) << wm->Log();
    bool asked = harness::WaitUntil([&] {
        XEvent ev;
        XSync(peer.dpy(), False);
        while (XCheckTypedWindowEvent(peer.dpy(), victim, ClientMessage, &ev))
            if (static_cast<Atom>(ev.xclient.data.l[0]) == del) return true;
        return false;
    });
    EXPECT_TRUE(asked) << wm->Log();
    EXPECT_TRUE(harness::InClientList(*x, a));
    EXPECT_EQ(wm->Problems(), "");
}

// With OneClickRun the switcher has no close button at all.
TEST_F(SwitcherTest, NoCloseButtonWithOneClickRun) {
    Start({"SwitcherMapSpeed = 0", "OneClickRun = true"});
    Window a = Open("first", {}, {}, 0, 40, 40), b = Open("second", {}, {}, 0, 560, 60);
    for (Window v : {a, b}) Activate(v);  // order: second, first
    Xdotool({"mousemove", "100", "700"});
    ASSERT_TRUE(
        harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_SWITCHER_TOGGLE\n"));
    Shown s;
    ASSERT_TRUE(x->WaitFor([&] { return (s = FindSwitcher()).window != 0; })) << wm->Log();
    std::vector<Shown> entries;
    for (const Shown& c : MappedChildren(s.window))
        if (c.y < 40 && c.width > 20) entries.push_back(c);
    ASSERT_EQ(entries.size(), 2u);
    const Shown& e = *std::min_element(entries.begin(), entries.end(),
                                       [](const Shown& l, const Shown& r) { return l.x < r.x; });
    // Pointing at the second's entry selects it (its frame turns opaque).
    Xdotool({"mousemove", std::to_string(s.x + e.x + static_cast<int>(e.width) / 2),
             std::to_string(s.y + e.y + static_cast<int>(e.height) / 2)});
    ASSERT_TRUE(x->WaitFor([&] { return FrameOpacity(b) == kOpaque; })) << wm->Log();
    for (const Shown& c : MappedChildren(s.window))
        EXPECT_FALSE(c.width == 16 && c.height == 14) << "a close button";
    Xdotool({"key", "Escape"});
    EXPECT_TRUE(x->WaitFor([&] { return !SwitcherShown(); })) << wm->Log();
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace

namespace {

// With a compositing manager, every window's entry in the thumbnail grid is
// its live picture, ordinary 24-bit windows as well.
TEST_F(SwitcherTest, ThumbnailsShowTheWindowsOfTheDefaultDepth) {
    if (access("/usr/bin/xcompmgr", X_OK) != 0) GTEST_SKIP() << "xcompmgr is not installed";
    Start({"SwitcherMapSpeed = 0", "UseComposite = true", "CompositeManager = /usr/bin/xcompmgr",
           "ThumbSize = 250"});
    ASSERT_TRUE(x->WaitFor([&] {
        return XGetSelectionOwner(x->dpy(), x->atom("_NET_WM_CM_S0")) != 0;
    })) << wm->Log();
    constexpr unsigned long kRed = 0xd02020, kBlue = 0x2040d0;
    std::vector<Window> windows;
    for (auto [px, colour] : {std::pair{40, kRed}, std::pair{560, kBlue}}) {
        Window w = x->CreateWindow(px, 60, 300, 200, "painted", "painted", "Painted");
        XSetWindowBackground(x->dpy(), w, colour);
        x->Map(w);
        ASSERT_TRUE(harness::WaitManaged(*x, w));
        XClearWindow(x->dpy(), w);
        windows.push_back(w);
    }
    for (Window w : windows) Activate(w);
    Shown s;
    const std::vector<Shown> entries = OpenGrid(&s);
    ASSERT_NE(s.window, 0u) << wm->Log();
    ASSERT_EQ(entries.size(), 2u);
    // Focus order: the blue window first. Away from the centred icon and
    // the corner icon, the entry shows the window's own colour.
    const unsigned long want[2] = {kBlue, kRed};
    for (int i = 0; i < 2; ++i) {
        const Shown& e = entries[static_cast<size_t>(i)];
        const int px = static_cast<int>(e.width) / 5, py = static_cast<int>(e.height) * 3 / 5;
        EXPECT_TRUE(x->WaitFor([&] { return Near(PixelOf(e.window, px, py), want[i]); }))
            << i << ": " << Hex(PixelOf(e.window, px, py));
    }
    Xdotool({"key", "Escape"});
}

}  // namespace

// Settings of the taskbar and its parts changed by name while dar-od runs
// (duz-ezavez ZORWM_UPDATE_VAL KEY VALUE through the FIFO), seen as a user
// sees them: the bar's size, the work area, the start button, colours,
// the frames and docked tray icons after a rebuild, and the values written
// back at exit.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/cursor_probe.h"
#include "harness/ewmh_client.h"
#include "harness/process.h"

namespace {

class ShellSettingsTest : public TaskbarTest {
protected:
    void Update(const std::string& key, const std::string& value) {
        Send("ZORWM_UPDATE_VAL " + key + " " + value);
    }
    // Once the marker key is answered, every line sent before it is handled.
    void Handled() {
        const std::string key = "SyncMarker" + std::to_string(++markers_);
        Update(key, "x");
        ASSERT_TRUE(wm->WaitForLog("To apply '" + key + "' - restart dar-od")) << wm->Log();
    }
    std::vector<long> Extents(Window w) {
        auto e = x->GetCardinals(w, "_NET_FRAME_EXTENTS");
        return e ? *e : std::vector<long>{};
    }
    Window Tray() { return XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0")); }
    bool Docked(Window icon) {
        const Window tray = Tray();
        return tray && x->Parent(x->Parent(icon)) == tray;
    }
    void Dock(Window icon) {
        const Window tray = Tray();
        harness::SendClientMessage(*x, tray, NoEventMask, tray, "_NET_SYSTEM_TRAY_OPCODE",
                                   {CurrentTime, 0, static_cast<long>(icon), 0, 0});
    }
    // The mapped children of the bar's inner window that are 48 x 45: the
    // start button without a title.
    int StartButtons() {
        Window bar = Bar();
        std::vector<Window> inner = bar ? Children(bar) : std::vector<Window>{};
        if (inner.empty()) return -1;
        int n = 0;
        for (Window c : Children(inner[0])) {
            Box b = Geometry(c);
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
                b.width == 48 && b.height == 45)
                ++n;
        }
        return n;
    }
    int markers_ = 0;
};

// The thickness goes through the theme's rebuild with the theme's own name:
// the bar and the work area follow, and every frame, task button and docked
// tray icon comes back as it was (the log stays clean under the sanitizers).
TEST_F(ShellSettingsTest, ThicknessAndThemeRebuildsKeepFramesButtonsAndTrayIcons) {
    tree->UseShippedTheme();
    Start(0, {"TrayIconSize = 16", "UseClock = false"});
    Window a = MapWindow(100, 100, 200, 100, "one");
    Window b = MapWindow(400, 100, 200, 100, "two");
    const std::vector<long> themed = Extents(a);
    ASSERT_EQ(themed.size(), 4u);
    Window icon = XCreateSimpleWindow(x->dpy(), x->root(), 0, 0, 22, 22, 0, 0, 0xff0000);
    XFlush(x->dpy());
    Dock(icon);
    ASSERT_TRUE(x->WaitFor([&] { return Docked(icon); })) << wm->Log();
    // The task buttons: the inner window's mapped children other than the
    // tray, wider than a start button.
    auto Buttons = [&] {
        Window bar = Bar();
        std::vector<Window> inner = bar ? Children(bar) : std::vector<Window>{};
        int n = 0;
        if (!inner.empty())
            for (Window c : Children(inner[0])) {
                XWindowAttributes attr;
                n += c != Tray() && XGetWindowAttributes(x->dpy(), c, &attr) &&
                     attr.map_state == IsViewable && Geometry(c).width > 48;
            }
        return n;
    };
    ASSERT_TRUE(x->WaitFor([&] { return Buttons() == 2; })) << Shot("themed-start");

    Update("TaskbarHeight", "64");
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(Bar()).height == 64; }))
        << harness::ToString(Geometry(Bar()));
    EXPECT_TRUE(x->WaitFor([&] {
        return WorkArea() == Box{0, 0, 1024, 704};
    })) << harness::ToString(WorkArea());
    EXPECT_TRUE(x->WaitFor([&] { return Buttons() == 2; })) << Shot("themed-64");
    EXPECT_TRUE(x->WaitFor([&] { return Docked(icon); })) << Shot("tray-64");
    EXPECT_EQ(Extents(b), themed);

    // The current name again, directly.
    Update("DecorTheme", "slate");
    Handled();
    EXPECT_TRUE(x->WaitFor([&] { return Buttons() == 2 && Docked(icon); })) << Shot("rethemed");
    EXPECT_EQ(Extents(a), themed);
    EXPECT_TRUE(x->WaitFor([&] { return WorkArea() == Box{0, 0, 1024, 704}; }));
    EXPECT_TRUE(wm->Alive()) << wm->Log();
}

TEST_F(ShellSettingsTest, TheStartButtonComesAndGoesAndTheBarTakesANewColour) {
    Start(0, {"NoStartButtonTitle = true"});
    ASSERT_EQ(StartButtons(), 0);
    Update("UseStartButton", "true");
    EXPECT_TRUE(x->WaitFor([&] { return StartButtons() == 1; })) << Shot("start-on");
    Update("UseStartButton", "true");  // unchanged: still one
    Handled();
    EXPECT_EQ(StartButtons(), 1);
    Update("UseStartButton", "false");
    EXPECT_TRUE(x->WaitFor([&] { return StartButtons() == 0; })) << Shot("start-off");

    // An empty part of the bar shows the new colour.
    ASSERT_TRUE(x->WaitFor([&] { return Pixel(500, 740) == kTaskbar; })) << Shot("colour-before");
    Update("TaskbarColor", "#10e010");
    EXPECT_TRUE(x->WaitFor([&] { return Pixel(500, 740) == 0x10e010; })) << Shot("colour-after");
}

// A cursor file of one 16 x 16 image of a single colour (Xcursor's format:
// file header, one table entry, one image chunk).
std::string SolidCursorFile(uint32_t argb) {
    std::string out;
    auto Put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const uint32_t kImage = 0xfffd0002, size = 16;
    for (uint32_t v : {0x72756358u, 16u, 0x10000u, 1u}) Put(v);  // "Xcur"
    for (uint32_t v : {kImage, size, 28u}) Put(v);
    for (uint32_t v : {36u, kImage, size, 1u, size, size, 0u, 0u, 0u}) Put(v);
    for (uint32_t i = 0; i < size * size; ++i) Put(argb);
    return out;
}

// A new cursor theme reaches the frames' edges and the taskbar.
TEST_F(ShellSettingsTest, ACursorThemeReachesFrameEdgesAndTheTaskbar) {
    const std::string theme = tree->home() + "/.icons/probe-cursors/cursors/";
    std::filesystem::create_directories(theme);
    ASSERT_TRUE(harness::WriteFile(theme + "left_ptr", SolidCursorFile(0xffff0000)));
    ASSERT_TRUE(harness::WriteFile(theme + "sb_h_double_arrow", SolidCursorFile(0xff00ff00)));
    Start(0);
    Window w = MapWindow(100, 100, 200, 100, "edged");
    const Box frame = FrameBox(w);
    auto ShownAt = [&](int px, int py) {
        Xdo({"mousemove", std::to_string(px), std::to_string(py)});
        return harness::CurrentCursor(x->dpy());
    };
    auto Solid = [](const harness::CursorImage& c, unsigned long argb) {
        if (c.width != 16 || c.height != 16) return false;
        for (unsigned long p : c.pixels)
            if ((p & 0xffffffff) != argb) return false;
        return true;
    };
    const int edgeX = frame.x + 1, edgeY = frame.y + frame.height / 2;
    ASSERT_FALSE(Solid(ShownAt(edgeX, edgeY), 0xff00ff00));
    Update("CursorTheme", "probe-cursors");
    Handled();
    harness::CursorImage shown;
    EXPECT_TRUE(x->WaitFor([&] { return Solid(shown = ShownAt(edgeX, edgeY), 0xff00ff00); }))
        << shown.width << "x" << shown.height << " " << wm->Log();
    EXPECT_TRUE(x->WaitFor([&] { return Solid(shown = ShownAt(500, 740), 0xffff0000); }))
        << shown.width << "x" << shown.height;
}

// The title-bar gradient switched on at run time runs from the first colour
// to the second; switched off, the bar is one colour again.
TEST_F(ShellSettingsTest, TheTitleBarGradientComesAndGoes) {
    Start(0, {"GradTitlebar = false", "TitlebarColor = #ff0000", "TitlebarColor2 = #0000ff",
              "TitlebarActiveColor = #ff0000", "TitlebarActiveColor2 = #0000ff"});
    Window w = MapWindow(100, 100, 400, 100, "a");
    const Box frame = FrameBox(w);
    const Box client = ClientBox(w);
    const int y = (frame.y + client.y) / 2;
    const int left = frame.x + frame.width * 2 / 5, right = frame.x + frame.width * 13 / 20;
    ASSERT_TRUE(x->WaitFor([&] {
        return Pixel(left, y) == 0xff0000 && Pixel(right, y) == 0xff0000;
    })) << Shot("title-plain");
    Update("GradTitlebar", "true");
    auto Redness = [&](int px) { return static_cast<int>((Pixel(px, y) >> 16) & 0xff); };
    auto Blueness = [&](int px) { return static_cast<int>(Pixel(px, y) & 0xff); };
    EXPECT_TRUE(x->WaitFor([&] {
        return Redness(left) > Redness(right) && Blueness(right) > Blueness(left);
    })) << Shot("title-gradient");
    Update("GradTitlebar", "false");
    EXPECT_TRUE(x->WaitFor([&] {
        return Pixel(left, y) == 0xff0000 && Pixel(right, y) == 0xff0000;
    })) << Shot("title-plain-again");
}

// The changed clock formats and thickness are in the theme file after the
// end; the format is taken by the running clock.
TEST_F(ShellSettingsTest, ClockFormatsAndThicknessAreWrittenBackAtExit) {
    Start(0, {"UseExitDialog = false", "UseConfirmDialog = false", "UseClock = true"});
    Update("ClockFormat", "%H.%M.%S");
    Update("ClockMessageFormat", "%A %d");
    Update("TaskbarHeight", "64");
    EXPECT_TRUE(x->WaitFor([&] { return Geometry(Bar()).height == 64; }));
    Handled();
    Send("ZORWM_EXIT");
    ASSERT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    const std::string theme = harness::ReadFile(tree->home() + "/.zor/theme/current.themerc");
    EXPECT_NE(theme.find("ClockFormat = \"%H.%M.%S\"\n"), std::string::npos) << theme;
    EXPECT_NE(theme.find("ClockMessageFormat = \"%A %d\"\n"), std::string::npos) << theme;
    EXPECT_NE(theme.find("TaskbarHeight = 64\n"), std::string::npos) << theme;
}

}  // namespace

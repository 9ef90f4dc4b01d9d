// The screen lock as the shipped configuration gives it to a new user: the
// desktop menu and the idle time lock, the bus service answers, and the
// locker panel shows the shipped picture with the welcome text, the prompt
// and the masked input apart from each other on small and large screens.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <chrono>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/session_bus.h"
#include "harness/xclient.h"

using harness::ReadFile;
using harness::WaitUntil;
using harness::XClient;

namespace {

// The panel picture's opaque edge and its password box (data/images).
constexpr unsigned long kPanelEdge = 0x6f8fb8;
constexpr int kPanelW = 420, kPanelH = 180;
constexpr int kBoxX0 = 140, kBoxY0 = 100, kBoxX1 = 396, kBoxY1 = 140;

// The locker window among the root's children, 0 when none is mapped.
Window Locker(XClient& c) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(c.dpy(), c.root(), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (c.GetString(children[i], "WM_NAME").value_or("") == "ZORWM_LOCKER_WINDOW" &&
            XGetWindowAttributes(c.dpy(), children[i], &a) && a.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Mapped override-redirect windows other than the locker (menus).
int Popups(XClient& c) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(c.dpy(), c.root(), &root, &parent, &children, &n)) return 0;
    int count = 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(c.dpy(), children[i], &a) && a.override_redirect &&
            a.map_state == IsViewable && a.c_class == InputOutput && a.width > 20 && a.height > 20)
            ++count;
    }
    if (children) XFree(children);
    return count;
}

class ShippedLockTest : public harness::WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        // The shipped bus service, which the harness turns off.
        harness::SetRcVariable(tree->system() + "/en.rar-orud", "ScreenSaverDBUS", "true");
        bus = std::make_unique<harness::SessionBus>(tmp.path());
        ASSERT_TRUE(bus->ok()) << bus->Errors();
        // The harness leaves the new user's wallpaper out; the locker shows
        // it behind its panel.
        harness::Run({"cp", std::string(DAROD_SOURCE_DIR) + "/data/wallpapers/zor-default.png",
                      tree->system() + "/wallpapers/"});
    }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
        bus.reset();
    }
    void Start() {
        StartWm({}, {{"DBUS_SESSION_BUS_ADDRESS", bus->address()}});
        x = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
    }
    std::string GetActive() {
        return bus
            ->Call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                   "org.freedesktop.ScreenSaver.GetActive")
            .out;
    }
    bool WaitForService() {
        return WaitUntil([&] { return GetActive().find("boolean false") != std::string::npos; },
                         std::chrono::seconds(30));
    }
    void Xdo(const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), words.begin(), words.end());
        harness::Run(argv, {{"DISPLAY", xvfb->display()}});
    }
    harness::TempDir tmp;
    std::unique_ptr<harness::SessionBus> bus;
    std::unique_ptr<XClient> x;
};

// The shipped settings lock on the desktop menu's "Lock the screen", and
// the bus says so while the lock is up.
TEST_F(ShippedLockTest, DesktopMenuLocksAndTheBusServiceAnswers) {
    Start();
    ASSERT_TRUE(WaitForService()) << wm->Log();
    Xdo({"mousemove", "300", "300", "click", "3"});
    ASSERT_TRUE(x->WaitFor([&] { return Popups(*x) > 0; })) << wm->Log();
    Xdo({"key", "l"});
    ASSERT_TRUE(x->WaitFor([&] { return Locker(*x) != 0; }, std::chrono::seconds(15))) << wm->Log();
    EXPECT_TRUE(WaitUntil([&] { return GetActive().find("boolean true") != std::string::npos; }))
        << GetActive();
    EXPECT_EQ(wm->Log().find("data error"), std::string::npos) << wm->Log();
}

// With nothing typed, the lock comes once the idle time has passed, and not
// before.
TEST_F(ShippedLockTest, IdleTimeLocks) {
    harness::SetRcVariable(tree->system() + "/en.rar-orud", "ScreenSaverDelay", "3");
    const auto started = std::chrono::steady_clock::now();
    Start();
    ASSERT_TRUE(x->WaitFor([&] { return Locker(*x) != 0; }, std::chrono::seconds(20))) << wm->Log();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(WaitUntil([&] { return GetActive().find("boolean true") != std::string::npos; }))
        << GetActive();
}

// The postpone dialog shows the shipped picture of its choice.
TEST_F(ShippedLockTest, PostponeDialogShowsItsPictures) {
    Start();
    ASSERT_TRUE(wm->WaitForLog("after config reading")) << wm->Log();
    // The lock picture's tile colour (data/images/lock_lock.png).
    auto tilePixels = [&] {
        XImage* img = XGetImage(x->dpy(), x->root(), 0, 0, 1280, 1024, AllPlanes, ZPixmap);
        if (!img) return 0;
        int n = 0;
        for (int yy = 0; yy < 1024; ++yy)
            for (int xx = 0; xx < 1280; ++xx) n += (XGetPixel(img, xx, yy) & 0xffffff) == 0x3d6a9e;
        XDestroyImage(img);
        return n;
    };
    ASSERT_TRUE(harness::WaitIdle(*x));
    const int before = tilePixels();
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_POSTPONE\n"); }));
    EXPECT_TRUE(WaitUntil([&] { return tilePixels() > before + 500; })) << before;
    EXPECT_EQ(wm->Log().find("data error"), std::string::npos) << wm->Log();
    Xdo({"key", "Escape"});
}

// A text's bounding box on the screen.
struct Box {
    int x0, y0, x1, y1;
};

// The boxes of the white text on the panel: the rows of the panel that hold
// white pixels, cut where no white row is, and each row cut into texts where
// a wide gap of columns is.
std::vector<std::vector<Box>> TextRows(XImage* img, int w, int h) {
    auto white = [&](int x, int y) {
        unsigned long p = XGetPixel(img, x, y);
        return ((p >> 16) & 0xff) >= 0xe8 && ((p >> 8) & 0xff) >= 0xe8 && (p & 0xff) >= 0xe8;
    };
    std::vector<std::vector<Box>> rows;
    int y = 0;
    while (y < h) {
        auto rowHas = [&](int yy) {
            for (int xx = 0; xx < w; ++xx)
                if (white(xx, yy)) return true;
            return false;
        };
        if (!rowHas(y)) {
            ++y;
            continue;
        }
        int y1 = y;
        while (y1 + 1 < h && (rowHas(y1 + 1) || (y1 + 2 < h && rowHas(y1 + 2)))) ++y1;
        std::vector<Box> texts;
        int lastX = -100;
        for (int xx = 0; xx < w; ++xx) {
            bool any = false;
            int top = y1, bottom = y;
            for (int yy = y; yy <= y1; ++yy)
                if (white(xx, yy)) {
                    any = true;
                    top = std::min(top, yy);
                    bottom = std::max(bottom, yy);
                }
            if (!any) continue;
            if (xx - lastX > 12) texts.push_back(Box{xx, top, xx, bottom});
            Box& b = texts.back();
            b.x1 = xx;
            b.y0 = std::min(b.y0, top);
            b.y1 = std::max(b.y1, bottom);
            lastX = xx;
        }
        rows.push_back(texts);
        y = y1 + 1;
    }
    return rows;
}

bool Disjoint(const Box& a, const Box& b) {
    return a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
}

struct ScreenSize {
    int w, h;
};

class LockerPanelLook : public ShippedLockTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0",
                std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h) + "x24"};
    }
};

TEST_P(LockerPanelLook, TextsStandApartOnTheShippedPicture) {
    const ScreenSize s = GetParam();
    Start();
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_LOCK\n"); }));
    ASSERT_TRUE(x->WaitFor([&] { return Locker(*x) != 0; }, std::chrono::seconds(15))) << wm->Log();
    Xdo({"type", "--delay", "15", "abcde"});
    // The panel where the shipped settings put it: centred, its middle at
    // 40 % of the height.
    const int px = std::max(0, s.w / 2 - kPanelW / 2),
              py = std::max(0, s.h * 40 / 100 - kPanelH / 2);
    std::vector<std::vector<Box>> rows;
    auto grab = [&] {
        XImage* img = XGetImage(x->dpy(), x->root(), px, py, kPanelW, kPanelH, AllPlanes, ZPixmap);
        if (!img) return false;
        rows = TextRows(img, kPanelW, kPanelH);
        bool edge = (XGetPixel(img, 1, kPanelH / 2) & 0xffffff) == kPanelEdge &&
                    (XGetPixel(img, kPanelW - 2, kPanelH / 2) & 0xffffff) == kPanelEdge;
        XDestroyImage(img);
        return edge && rows.size() == 2 && rows[1].size() == 2;
    };
    // The five mask characters and the cursor make the input's text.
    EXPECT_TRUE(WaitUntil(grab)) << rows.size() << " rows\n" << wm->Log();
    harness::Run({"sh", "-c",
                  "xwd -root -silent | convert xwd:- png:" + tree->root() + "/locker-" +
                      std::to_string(s.w) + ".png"},
                 {{"DISPLAY", xvfb->display()}});
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 1u) << "the welcome text";
    ASSERT_EQ(rows[1].size(), 2u) << "the prompt and the input";
    const Box welcome = rows[0][0], prompt = rows[1][0], input = rows[1][1];
    EXPECT_TRUE(Disjoint(welcome, prompt));
    EXPECT_TRUE(Disjoint(welcome, input));
    EXPECT_TRUE(Disjoint(prompt, input));
    // The input stands in the picture's password box, the prompt before it.
    EXPECT_GE(input.x0, kBoxX0);
    EXPECT_LE(input.x1, kBoxX1);
    EXPECT_GE(input.y0, kBoxY0);
    EXPECT_LE(input.y1, kBoxY1);
    EXPECT_LT(prompt.x1, kBoxX0);
    EXPECT_LT(welcome.y1, kBoxY0);
    EXPECT_EQ(wm->Log().find("data error"), std::string::npos) << wm->Log();
}

// Settings that put the welcome text, the prompt and the input at one point
// (the panel's corner) still draw them apart.
TEST_F(ShippedLockTest, TextsAtOnePointAreMovedApart) {
    for (const char* key : {"LockerWelcomeX", "LockerWelcomeY", "LockerPasswordX",
                            "LockerPasswordY", "LockerInputNameX", "LockerInputNameY"})
        harness::SetRcVariable(tree->system() + "/en.rar-orud", key, "\"30\"");
    Start();
    const std::string fifo = harness::FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_LOCK\n"); }));
    ASSERT_TRUE(x->WaitFor([&] { return Locker(*x) != 0; }, std::chrono::seconds(15))) << wm->Log();
    Xdo({"type", "--delay", "15", "abcde"});
    const int px = 640 - kPanelW / 2, py = 1024 * 40 / 100 - kPanelH / 2;
    std::vector<std::vector<Box>> rows;
    auto grab = [&] {
        // The welcome text may go above the panel's edge.
        XImage* img =
            XGetImage(x->dpy(), x->root(), px, py - 40, kPanelW, kPanelH + 40, AllPlanes, ZPixmap);
        if (!img) return false;
        rows = TextRows(img, kPanelW, kPanelH + 40);
        XDestroyImage(img);
        return rows.size() == 2 && rows[1].size() == 2;
    };
    EXPECT_TRUE(WaitUntil(grab)) << rows.size() << " rows\n" << wm->Log();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 1u) << "the welcome text";
    ASSERT_EQ(rows[1].size(), 2u) << "the prompt and the input";
    EXPECT_TRUE(Disjoint(rows[0][0], rows[1][0]));
    EXPECT_TRUE(Disjoint(rows[1][0], rows[1][1]));
}

INSTANTIATE_TEST_SUITE_P(Screens, LockerPanelLook,
                         ::testing::Values(ScreenSize{1280, 1024}, ScreenSize{800, 600},
                                           ScreenSize{640, 480}, ScreenSize{3840, 2160}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

}  // namespace

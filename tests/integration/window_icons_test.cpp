// Window icons with the real dar-od: hostile _NET_WM_ICON lists and WM_HINTS
// pixmaps, set before the window is mapped or after, are refused with a log
// line and the window stays managed; a huge property costs dar-od no more
// memory than its read bound.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/anim_writer.h"
#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/exit_dialog.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::WmTest;
using harness::XClient;

namespace {

class WindowIcons : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        StartWm();
        client = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*client)) << wm->Log();
    }
    void TearDown() override {
        client.reset();
        WmTest::TearDown();
    }
    void SetIcon(Window w, const std::vector<long>& items, int mode = PropModeReplace) {
        XChangeProperty(client->dpy(), w, client->atom("_NET_WM_ICON"), XA_CARDINAL, 32, mode,
                        reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        client->Sync();
    }
    void SetHints(Window w, Pixmap icon, Pixmap mask) {
        XWMHints h{};
        h.flags = IconPixmapHint | (mask ? IconMaskHint : 0);
        h.icon_pixmap = icon;
        h.icon_mask = mask;
        XSetWMHints(client->dpy(), w, &h);
        client->Sync();
    }
    long VmHWM() {
        std::ifstream f("/proc/" + std::to_string(wm->pid()) + "/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
    std::unique_ptr<XClient> client;
};

TEST_F(WindowIcons, HostileIconsBeforeMapAreRefusedAndTheWindowManaged) {
    Display* d = client->dpy();
    struct Case {
        const char* what;
        std::vector<long> items;
        const char* log;
    } cases[] = {
        {"1000x1000 over one pixel",
         {1000, 1000, 0},
         "Found illegal _NET_WM_ICON dimensions 1000x1000"},
        {"width 0", {0, 5, 1, 2}, "Found illegal _NET_WM_ICON dimensions 0x5"},
        {"negative height", {3, -7, 1, 1, 1}, "Found illegal _NET_WM_ICON dimensions 3x-7"},
        {"past 32 bits", {65536, 65536, 1, 2}, "Found illegal _NET_WM_ICON dimensions 65536x65536"},
        {"two items", {1, 1}, nullptr},
    };
    for (const auto& c : cases) {
        Window w = client->CreateWindow(10, 10, 100, 80, c.what);
        SetIcon(w, c.items);
        client->Map(w);
        ASSERT_TRUE(harness::WaitManaged(*client, w)) << c.what << "\n" << wm->Log();
        if (c.log) EXPECT_TRUE(wm->WaitForLog(c.log)) << c.what << "\n" << wm->Log();
    }
    // Format 8 and another type are no icon at all.
    Window w8 = client->CreateWindow(10, 10, 100, 80, "format 8");
    XChangeProperty(d, w8, client->atom("_NET_WM_ICON"), XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("\x10\x00\x00\x00"), 4);
    client->Map(w8);
    ASSERT_TRUE(harness::WaitManaged(*client, w8));

    // WM_HINTS icon pixmaps: a window id, a freed pixmap, one over the bound,
    // and a good one with a mask of the wrong depth.
    Window holder = client->CreateWindow(0, 0, 10, 10, "holder");
    Pixmap freed = XCreatePixmap(d, client->root(), 16, 16, 24);
    XFreePixmap(d, freed);
    Pixmap huge = XCreatePixmap(d, client->root(), 5000, 20, 24);
    Pixmap good = XCreatePixmap(d, client->root(), 16, 16, 24);
    Pixmap badMask = XCreatePixmap(d, client->root(), 16, 16, 24);
    struct Hint {
        const char* what;
        Pixmap icon, mask;
    } hints[] = {{"window as pixmap", holder, 0},
                 {"freed pixmap", freed, 0},
                 {"huge pixmap", huge, 0},
                 {"good pixmap", good, badMask}};
    for (const auto& h : hints) {
        Window w = client->CreateWindow(30, 30, 90, 70, h.what);
        SetHints(w, h.icon, h.mask);
        client->Map(w);
        ASSERT_TRUE(harness::WaitManaged(*client, w)) << h.what << "\n" << wm->Log();
    }
    EXPECT_TRUE(wm->WaitForLog("Can't resize pmap = " + std::to_string(huge))) << wm->Log();
    EXPECT_TRUE(wm->Alive());
}

TEST_F(WindowIcons, IconSetAfterMapOnXlogo) {
    pid_t logo = harness::Spawn({"xlogo"}, {{"DISPLAY", xvfb->display()}}, "", "");
    ASSERT_GT(logo, 0);
    Window w = 0;
    ASSERT_TRUE(client->WaitFor([&] {
        auto list = client->GetWindows(client->root(), "_NET_CLIENT_LIST");
        if (!list) return false;
        for (Window c : *list) {
            XClassHint hint{};
            if (XGetClassHint(client->dpy(), c, &hint)) {
                bool isLogo = hint.res_class && std::string(hint.res_class) == "XLogo";
                XFree(hint.res_name);
                XFree(hint.res_class);
                if (isLogo) w = c;
            }
        }
        return w != 0;
    })) << wm->Log();
    std::ostringstream id;
    id << "0x" << std::hex << w;
    auto r = harness::Run({"xprop", "-id", id.str(), "-f", "_NET_WM_ICON", "32c", "-set",
                           "_NET_WM_ICON", "1000,1000,0"},
                          {{"DISPLAY", xvfb->display()}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(wm->WaitForLog("dar-od: Found illegal _NET_WM_ICON dimensions 1000x1000"))
        << wm->Log();
    // A good icon afterwards is taken, and the window stays managed.
    SetIcon(w, [] {
        std::vector<long> v = {32, 32};
        v.resize(2 + 32 * 32, 0xff00ff00L);
        return v;
    }());
    EXPECT_TRUE(harness::WaitIdle(*client));
    EXPECT_TRUE(harness::InClientList(*client, w));
    kill(logo, SIGTERM);
    harness::WaitExit(logo, std::chrono::seconds(5));
}

TEST_F(WindowIcons, HugePropertyIsReadUpToItsBound) {
    Window w = client->CreateWindow(10, 10, 100, 80, "huge icon");
    // 64 MiB of items whose icon claims 4000 x 4000 pixels.
    std::vector<long> chunk(1 << 20, 0x7f7f7f7fL);
    chunk[0] = 4000;
    chunk[1] = 4000;
    SetIcon(w, chunk);
    chunk[0] = chunk[1] = 0x7f7f7f7fL;
    for (int i = 1; i < 16; ++i) SetIcon(w, chunk, PropModeAppend);
    ASSERT_TRUE(harness::WaitIdle(*client));
    long before = VmHWM();
    ASSERT_GT(before, 0);
    client->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*client, w)) << wm->Log();
    EXPECT_TRUE(wm->WaitForLog("Found illegal _NET_WM_ICON dimensions 4000x4000")) << wm->Log();
    long grown = VmHWM() - before;
    // The read bound is 4 M items (32 MiB as longs); the whole property
    // would take 128 MiB as longs.
    EXPECT_LT(grown, 80L * 1024) << "kB";
}

// Windows managed one after another, each with an icon of its own colour:
// every frame shows its own window's icon in its title (the icon read goes
// with the batch of the window's properties, never another window's).
TEST_F(WindowIcons, EachWindowShowsItsOwnIcon) {
    Display* d = client->dpy();
    const unsigned long colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    std::vector<Window> windows;
    for (unsigned long c : colours) {
        Window w = client->CreateWindow(40 + 300 * static_cast<int>(windows.size()), 40, 120, 80,
                                        "coloured");
        std::vector<long> icon;
        for (long size : {16L, 32L}) {
            icon.push_back(size);
            icon.push_back(size);
            icon.insert(icon.end(), static_cast<size_t>(size * size),
                        static_cast<long>(0xff000000UL | c));
        }
        SetIcon(w, icon);
        client->Map(w);
        ASSERT_TRUE(harness::WaitManaged(*client, w)) << wm->Log();
        windows.push_back(w);
    }
    // Whether the window's frame shows the colour (and none of the other
    // windows' colours). The frames do not overlap.
    auto shows = [&](Window w, unsigned long want) {
        const Window frame = harness::TopLevelOf(*client, w);
        XWindowAttributes a{};
        if (!frame || !XGetWindowAttributes(d, frame, &a) || a.map_state != IsViewable)
            return false;
        XImage* im = XGetImage(d, frame, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!im) return false;
        bool found = false, other = false;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(im, x, y) & 0xffffff;
                found = found || p == want;
                for (unsigned long c : colours) other = other || (c != want && p == c);
            }
        XDestroyImage(im);
        return found && !other;
    };
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_TRUE(client->WaitFor([&] { return shows(windows[i], colours[i]); }))
            << "window " << i << "\n"
            << wm->Log();
}

// An animation whose frames show for 0 ms as an attribute's small icon: it
// ticks without starving the main loop, which still serves the FIFO.
class AnimatedAttributeIcon : public WmTest {};

TEST_F(AnimatedAttributeIcon, ZeroDisplayTimesLeaveTheFifoServed) {
    harness::AnimSectionSpec frame;
    frame.data = harness::SolidXpm(16, 16, "#ff0000");
    frame.interval = 0;
    harness::AnimSectionSpec blue = frame;
    blue.data = harness::SolidXpm(16, 16, "#0000ff");
    const std::string anim = tree->home() + "/spin.ani";
    ASSERT_TRUE(harness::WriteFile(anim, harness::MakeAnim({frame, blue})));
    const std::string dir = tree->home() + "/.zor";
    mkdir(dir.c_str(), 0700);
    ASSERT_TRUE(harness::WriteFile(
        dir + "/apprc", "[ApplicationAttributes]\n\"Spinner\" SMALL_IMG=\"" + anim + "\"\n"));
    StartWm();
    XClient client(xvfb->display());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(harness::WaitForWmCheck(client)) << wm->Log();
    Window w = client.CreateWindow(10, 10, 120, 90, "spinner", "Spinner", "Spinner");
    client.Map(w);
    ASSERT_TRUE(harness::WaitManaged(client, w)) << wm->Log();
    EXPECT_EQ(wm->Log().find("animation"), std::string::npos) << wm->Log();
    ASSERT_TRUE(harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_EXIT\n"));
    // A window still runs: Yes to the question, then the exit dialog offers
    // logging out first, which Return takes.
    ASSERT_NE(harness::WaitDialog(client.dpy(), "Confirm").body, 0u) << wm->Log();
    ASSERT_TRUE(harness::SendKeys(xvfb->display(), {"Return"}));
    EXPECT_TRUE(harness::AnswerExitDialog(tree->env(xvfb->display()), {"Return"})) << wm->Log();
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
}

}  // namespace

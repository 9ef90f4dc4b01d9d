// Windows keep their place when dar-od restarts or ends and a new one
// starts: the window gravity's reference point stays where it is when a
// client is given back to the root and when the next dar-od frames it again.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/restart.h"
#include "harness/xclient.h"

using harness::WmTest;
using harness::XClient;

namespace {

struct Case {
    const char* name;
    int x, y;
    unsigned width, height, border;
    int gravity;  // 0: no PWinGravity in the size hints
};

const Case kCases[] = {
    {"plain", 100, 120, 200, 100, 1, 0},
    {"static", 420, 150, 180, 90, 0, StaticGravity},
    {"bordered", 200, 400, 160, 120, 6, NorthWestGravity},
    {"southeast", 700, 500, 220, 140, 2, SouthEastGravity},
    {"centred", 760, 160, 150, 80, 3, CenterGravity},
};

struct Placed {
    Window client = 0;
    int frameX = 0, frameY = 0;       // the frame's outer corner on the root
    unsigned frameW = 0, frameH = 0;  // with the frame's own border
    int insideX = 0, insideY = 0;     // the client's inside on the root
};

class RestartPositionTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        client = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
    }
    void TearDown() override {
        client.reset();
        WmTest::TearDown();
    }

    // Started with dar-od's own programs where it looks for them, so that
    // SIGHUP travels through duz-ezavez and the FIFO.
    void StartReady() {
        std::string tools = DUZ_EZAVEZ_BINARY;
        StartWm({}, {{"ZOR_BIN_DIR", tools.substr(0, tools.rfind('/'))}});
        ASSERT_TRUE(harness::WaitForWmCheck(*client)) << wm->Log();
        fifo = harness::FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(harness::WaitUntil([&] { return access(fifo.c_str(), F_OK) == 0; }))
            << wm->Log();
    }

    Window CreateCase(const Case& c) {
        Window w = client->CreateWindow(c.x, c.y, c.width, c.height, c.name);
        XSetWindowBorderWidth(client->dpy(), w, c.border);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = c.x;
        hints.y = c.y;
        hints.width = static_cast<int>(c.width);
        hints.height = static_cast<int>(c.height);
        if (c.gravity) {
            hints.flags |= PWinGravity;
            hints.win_gravity = c.gravity;
        }
        XSetWMNormalHints(client->dpy(), w, &hints);
        return w;
    }

    // The frame and the client's inside as the screen shows them now.
    bool Measure(Window w, Placed* p) {
        p->client = w;
        Window frame = harness::TopLevelOf(*client, w);
        if (!frame || frame == w) return false;
        unsigned border = 0;
        if (!harness::LocalGeometry(*client, frame, &p->frameX, &p->frameY, &p->frameW, &p->frameH,
                                    &border))
            return false;
        p->frameW += 2 * border;
        p->frameH += 2 * border;
        unsigned width, height;
        return client->RootGeometry(w, &p->insideX, &p->insideY, &width, &height);
    }

    // Every window framed again, at the frame position and with its inside
    // where it was recorded.
    void ExpectInPlace(const std::vector<Placed>& before, const char* when) {
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(std::string(kCases[i].name) + " " + when);
            ASSERT_TRUE(harness::WaitManaged(*client, before[i].client)) << wm->Log();
        }
        ASSERT_TRUE(harness::WaitIdle(*client)) << wm->Log();
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(std::string(kCases[i].name) + " " + when);
            Placed now;
            ASSERT_TRUE(Measure(before[i].client, &now));
            EXPECT_EQ(now.frameX, before[i].frameX);
            EXPECT_EQ(now.frameY, before[i].frameY);
            EXPECT_EQ(now.frameW, before[i].frameW);
            EXPECT_EQ(now.frameH, before[i].frameH);
            EXPECT_EQ(now.insideX, before[i].insideX);
            EXPECT_EQ(now.insideY, before[i].insideY);
        }
    }

    void RoundTrip(bool panelAtTop = false);

    std::unique_ptr<XClient> client;
    std::string fifo;
};

// Frames every case, restarts twice with SIGHUP, ends with SIGTERM and
// starts a new dar-od; the windows stay where they were throughout.
void RestartPositionTest::RoundTrip(bool panelAtTop) {
    StartReady();
    if (panelAtTop) {
        // A panel that reserves 40 pixels at the top of the screen.
        Window panel = client->CreateWindow(0, 0, 1280, 40, "panel", "panel", "panel");
        long strut[4] = {0, 0, 40, 0};
        XChangeProperty(client->dpy(), panel, client->atom("_NET_WM_STRUT"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
        client->Map(panel);
        ASSERT_TRUE(client->WaitFor([&] {
            auto area = client->GetCardinals(client->root(), "_NET_WORKAREA");
            return area && area->size() >= 4 && (*area)[1] == 40;
        })) << "the work area does not start below the panel\n"
            << wm->Log();
    }
    std::vector<Placed> placed;
    for (const Case& c : kCases) {
        Window w = CreateCase(c);
        client->Map(w);
        ASSERT_TRUE(harness::WaitManaged(*client, w)) << c.name << "\n" << wm->Log();
        placed.push_back(Placed{w});
    }
    ASSERT_TRUE(harness::WaitIdle(*client)) << wm->Log();
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        ASSERT_TRUE(Measure(placed[i].client, &placed[i]));
        unsigned width, height, border;
        int x, y;
        ASSERT_TRUE(
            harness::LocalGeometry(*client, placed[i].client, &x, &y, &width, &height, &border));
        EXPECT_EQ(border, 0u) << "the frame replaces the client's border";
    }

    // Two restarts in place.
    const pid_t pid = wm->pid();
    for (size_t n = 1; n <= 2; ++n) {
        ASSERT_EQ(kill(pid, SIGHUP), 0);
        ASSERT_TRUE(harness::WaitForRestart(*wm, xvfb->display(), fifo, n)) << wm->Log();
        ExpectInPlace(placed, n == 1 ? "after the first restart" : "after the second restart");
    }

    // The end: every client is back on the root, with its own border, where
    // its gravity's reference point was.
    ASSERT_EQ(wm->Stop(), 0) << wm->Log();
    ASSERT_EQ(wm->Problems(), "") << wm->Log();
    for (size_t i = 0; i < placed.size(); ++i) {
        const Case& c = kCases[i];
        const Placed& p = placed[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->Parent(p.client), client->root());
        int x, y;
        unsigned width, height, border;
        ASSERT_TRUE(harness::LocalGeometry(*client, p.client, &x, &y, &width, &height, &border));
        EXPECT_EQ(border, c.border) << "the client's own border is back";
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const int outerW = static_cast<int>(width + 2 * border);
        const int outerH = static_cast<int>(height + 2 * border);
        switch (c.gravity) {
            case StaticGravity:
                EXPECT_EQ(x + static_cast<int>(border), p.insideX) << "the inside stays";
                EXPECT_EQ(y + static_cast<int>(border), p.insideY);
                break;
            case SouthEastGravity:
                EXPECT_EQ(x + outerW, p.frameX + static_cast<int>(p.frameW))
                    << "the bottom-right outer corner stays";
                EXPECT_EQ(y + outerH, p.frameY + static_cast<int>(p.frameH));
                break;
            case CenterGravity:
                EXPECT_LE(std::abs(2 * x + outerW - (2 * p.frameX + static_cast<int>(p.frameW))), 1)
                    << "the centre stays";
                EXPECT_LE(std::abs(2 * y + outerH - (2 * p.frameY + static_cast<int>(p.frameH))),
                          1);
                break;
            default:
                EXPECT_EQ(x, p.frameX) << "the outer corner goes where the frame's was";
                EXPECT_EQ(y, p.frameY);
                break;
        }
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + outerW, 1280);
        EXPECT_LE(y + outerH, 1024);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(client->dpy(), p.client, &a));
        EXPECT_EQ(a.map_state, IsViewable);
    }

    // A new dar-od frames them where the first one had them.
    wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    StartReady();
    ExpectInPlace(placed, "after a new start");
}

TEST_F(RestartPositionTest, WindowsKeepTheirPlaceAcrossRestartsAndANewStart) { RoundTrip(); }

// The work area then starts below the panel: the windows must not move down
// by its height.
TEST_F(RestartPositionTest, WindowsKeepTheirPlaceBelowAPanelThatReservesTheTop) { RoundTrip(true); }

}  // namespace

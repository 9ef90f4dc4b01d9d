// Managing and releasing client windows: the frame chain and its geometry,
// the ICCCM and EWMH properties of a managed window, the release on
// withdrawal, unmap and destruction, the refusals of a map request, and real
// clients (xterm, the x11-apps, wmctrl).
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/ewmh_client.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::WmTest;
using harness::XClient;

namespace {

// The frame of the shipped configuration (FrameBorderWidth 1, title 22, no
// theme): borders of 5 plus the inner edge of 2 at the sides and bottom, 3
// above the title, the title and a gap of 3 below it.
constexpr int kLeft = 7, kRight = 7, kTop = 28, kBottom = 7;

class ManageTest : public WmTest {
protected:
    void StartAndConnect(const std::vector<std::string>& args = {}) {
        StartWm(args);
        client = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*client)) << wm->Log();
    }
    void TearDown() override {
        client.reset();
        WmTest::TearDown();
    }
    std::unique_ptr<XClient> client;
};

TEST_F(ManageTest, MappedClientIsFramedWithItsPropertiesAndReleasedOnWithdrawal) {
    StartAndConnect();
    Display* d = client->dpy();
    Window w = client->CreateWindow(40, 50, 300, 200, "first", "first", "First");
    XSetWindowBorderWidth(d, w, 3);
    client->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*client, w)) << wm->Log();

    // client -> container -> frame -> root
    std::vector<Window> up = harness::Ancestors(*client, w);
    ASSERT_EQ(up.size(), 3u);
    Window container = up[0], frame = up[1];
    EXPECT_EQ(up[2], client->root());

    int x, y;
    unsigned width, height, border;
    ASSERT_TRUE(harness::LocalGeometry(*client, w, &x, &y, &width, &height, &border));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 200u);
    EXPECT_EQ(border, 0u) << "the frame replaces the client's border";
    ASSERT_TRUE(harness::LocalGeometry(*client, container, &x, &y, &width, &height));
    EXPECT_EQ(x, kLeft);
    EXPECT_EQ(y, kTop);
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 200u);
    ASSERT_TRUE(harness::LocalGeometry(*client, frame, &x, &y, &width, &height));
    EXPECT_EQ(width, 300u + kLeft + kRight);
    EXPECT_EQ(height, 200u + kTop + kBottom);
    XWindowAttributes fa;
    ASSERT_TRUE(XGetWindowAttributes(d, frame, &fa));
    EXPECT_EQ(fa.map_state, IsViewable);

    EXPECT_EQ(client->GetCardinals(w, "_NET_FRAME_EXTENTS"),
              (std::vector<long>{kLeft, kRight, kTop, kBottom}));
    auto desk = client->GetCardinals(w, "_NET_WM_DESKTOP");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->size(), 1u);

    // The ICCCM withdrawal: unmap and the synthetic UnmapNotify.
    XUnmapWindow(d, w);
    XEvent ev{};
    ev.xunmap.type = UnmapNotify;
    ev.xunmap.event = client->root();
    ev.xunmap.window = w;
    XSendEvent(d, client->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(d);
    ASSERT_TRUE(harness::WaitReleased(*client, w)) << wm->Log();
    EXPECT_TRUE(client->WaitFor([&] { return harness::WmState(*client, w) == WithdrawnState; }));
    ASSERT_TRUE(harness::LocalGeometry(*client, w, &x, &y, &width, &height, &border));
    EXPECT_EQ(border, 3u) << "the client gets its border back";
    EXPECT_FALSE(client->GetCardinals(w, "_NET_WM_DESKTOP")) << "withdrawn: no page";
    EXPECT_EQ(width, 300u);
    // The frame is gone.
    EXPECT_TRUE(client->WaitFor([&] {
        XWindowAttributes a;
        return !XGetWindowAttributes(d, frame, &a);
    }));

    // Mapped again, it is managed again.
    client->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*client, w)) << wm->Log();
}

TEST_F(ManageTest, ClientListKeepsTheManagedOrderThroughUnmapAndDestroy) {
    StartAndConnect();
    Display* d = client->dpy();
    std::vector<Window> ws;
    for (int i = 0; i < 4; ++i) {
        ws.push_back(client->CreateWindow(10 * i, 10 * i, 120, 80));
        client->Map(ws.back());
        ASSERT_TRUE(harness::WaitManaged(*client, ws.back())) << wm->Log();
    }
    EXPECT_EQ(harness::ClientList(*client), ws);

    // A plain unmap (no synthetic event) releases the window too.
    XUnmapWindow(d, ws[1]);
    XFlush(d);
    ASSERT_TRUE(harness::WaitReleased(*client, ws[1])) << wm->Log();
    // Destroying a managed window releases it.
    XDestroyWindow(d, ws[2]);
    XFlush(d);
    EXPECT_TRUE(client->WaitFor([&] {
        return harness::ClientList(*client) == std::vector<Window>{ws[0], ws[3]};
    })) << wm->Log();

    // A window mapped later goes to the end.
    Window last = client->CreateWindow(0, 0, 50, 50);
    client->Map(last);
    ASSERT_TRUE(harness::WaitManaged(*client, last));
    EXPECT_EQ(harness::ClientList(*client), (std::vector<Window>{ws[0], ws[3], last}));
}

// A focused, mapped window with a strut is destroyed. Whether dar-od finds
// the destruction already queued behind the unmap or only sees it later,
// the focus goes back to the window focused before, the client list loses
// the window and the work area is the whole screen again.
TEST_F(ManageTest, DestroyedFocusedStrutWindowHandsOverFocusClientListAndWorkArea) {
    StartAndConnect();
    Display* d = client->dpy();
    Window a = client->CreateWindow(100, 200, 200, 150, "a");
    client->Map(a);
    ASSERT_TRUE(harness::WaitManaged(*client, a)) << wm->Log();
    Window b = client->CreateWindow(400, 200, 200, 150, "b");
    client->Map(b);
    ASSERT_TRUE(harness::WaitManaged(*client, b)) << wm->Log();
    auto workArea = [&](std::vector<long> want) {
        return client->WaitFor(
            [&] { return client->GetCardinals(client->root(), "_NET_WORKAREA") == want; });
    };
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "destruction queued behind the unmap" : "plain destruction");
        Window panel = client->CreateWindow(0, 0, 1280, 30, "panel", "panel", "Panel");
        long strut[4] = {0, 0, 30, 0};
        XChangeProperty(d, panel, client->atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(strut), 4);
        client->Map(panel);
        ASSERT_TRUE(harness::WaitManaged(*client, panel)) << wm->Log();
        ASSERT_TRUE(client->WaitFor([&] { return harness::ActiveWindow(*client) == panel; }))
            << wm->Log();
        ASSERT_TRUE(workArea({0, 30, 1280, 994})) << wm->Log();
        if (queued) {
            // With the server held, the title change makes dar-od wait for
            // a reply that comes only after the unmap and the destruction:
            // both are in its queue when it takes the unmap.
            XGrabServer(d);
            XStoreName(d, panel, "panel going");
            XDestroyWindow(d, panel);
            XSync(d, False);
            XUngrabServer(d);
        } else {
            XDestroyWindow(d, panel);
        }
        XFlush(d);
        EXPECT_TRUE(client->WaitFor([&] {
            return harness::ClientList(*client) == std::vector<Window>{a, b};
        })) << wm->Log();
        EXPECT_TRUE(client->WaitFor([&] { return harness::ActiveWindow(*client) == b; }))
            << harness::ActiveWindow(*client) << "\n"
            << wm->Log();
        EXPECT_TRUE(workArea({0, 0, 1280, 1024})) << wm->Log();
    }
}

// Many windows mapped at once, then released in a burst (destroyed and
// unmapped) while others are mapped: once dar-od has handled the burst the
// client list holds exactly the managed windows in the order of managing,
// and stays so.
TEST_F(ManageTest, ClientListIsRightAfterABurstOfMapsAndReleases) {
    StartAndConnect();
    Display* d = client->dpy();
    std::vector<Window> ws;
    for (int i = 0; i < 24; ++i) ws.push_back(client->CreateWindow(5 * i, 5 * i, 100, 60));
    for (Window w : ws) XMapWindow(d, w);
    XFlush(d);
    EXPECT_TRUE(client->WaitFor([&] { return harness::ClientList(*client) == ws; })) << wm->Log();

    std::vector<Window> want;
    for (size_t i = 0; i < ws.size(); ++i) {
        if (i % 3 == 0)
            XDestroyWindow(d, ws[i]);
        else if (i % 3 == 1)
            XUnmapWindow(d, ws[i]);
        else
            want.push_back(ws[i]);
    }
    for (int i = 0; i < 4; ++i) {
        Window w = client->CreateWindow(300 + 5 * i, 20, 80, 50);
        XMapWindow(d, w);
        want.push_back(w);
    }
    XFlush(d);
    EXPECT_TRUE(client->WaitFor([&] { return harness::ClientList(*client) == want; })) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*client)) << wm->Log();
    EXPECT_EQ(harness::ClientList(*client), want);
}

TEST_F(ManageTest, MapRequestsThatAreRefused) {
    StartAndConnect();
    Display* d = client->dpy();

    // 100 x 40000: the height is negative as a signed 16-bit number.
    Window tall = XCreateSimpleWindow(d, client->root(), 0, 0, 100, 40000, 0, 0, 0);
    client->Map(tall);
    EXPECT_TRUE(wm->WaitForLog("window size is probably invalid: 100(100)x40000(-25536)"))
        << wm->Log();
    EXPECT_EQ(client->Parent(tall), client->root());
    EXPECT_FALSE(harness::InClientList(*client, tall));

    // A window destroyed right after its map request leaves nothing behind;
    // dar-od must not trip over it. Many in a row, so that some die in every
    // phase of the manage path.
    for (int i = 0; i < 30; ++i) {
        Window gone = XCreateSimpleWindow(d, client->root(), 0, 0, 60, 60, 0, 0, 0);
        XStoreName(d, gone, "short-lived");
        XMapWindow(d, gone);
        XDestroyWindow(d, gone);
    }
    XFlush(d);
    // A normal window afterwards is managed, and the short-lived ones left
    // no frame on the root.
    Window normal = client->CreateWindow(0, 0, 80, 80);
    client->Map(normal);
    ASSERT_TRUE(harness::WaitManaged(*client, normal)) << wm->Log();
    EXPECT_EQ(harness::ClientList(*client), std::vector<Window>{normal});
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(d, client->root(), &root, &parent, &kids, &n));
    int viewableFrames = 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
            !a.override_redirect)
            ++viewableFrames;
    }
    if (kids) XFree(kids);
    EXPECT_EQ(viewableFrames, 1) << "only the frame of the normal window";
}

TEST_F(ManageTest, ClientsGoBackToTheRootAtTheirPlaceWhenDarOdEnds) {
    StartAndConnect();
    std::vector<Window> ws;
    for (int i = 0; i < 3; ++i) {
        ws.push_back(client->CreateWindow(0, 0, 200, 100));
        client->Map(ws.back());
        ASSERT_TRUE(harness::WaitManaged(*client, ws.back())) << wm->Log();
    }
    // Where each frame's outer corner is on the screen.
    std::vector<std::pair<int, int>> frames;
    for (Window w : ws) {
        int x, y;
        unsigned width, height;
        ASSERT_TRUE(harness::LocalGeometry(*client, harness::TopLevelOf(*client, w), &x, &y, &width,
                                           &height));
        frames.emplace_back(x, y);
    }
    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_EQ(wm->Problems(), "");
    for (size_t i = 0; i < ws.size(); ++i) {
        EXPECT_EQ(client->Parent(ws[i]), client->root());
        int x, y;
        unsigned width, height, border;
        ASSERT_TRUE(harness::LocalGeometry(*client, ws[i], &x, &y, &width, &height, &border));
        EXPECT_EQ(border, 1u) << "the client's own border is back";
        EXPECT_EQ(width, 200u);
        EXPECT_EQ(height, 100u);
        // NorthWest gravity: the client's outer corner goes where the frame's
        // was, so that the next window manager frames it at the same place.
        EXPECT_EQ(x, frames[i].first);
        EXPECT_EQ(y, frames[i].second);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 1280);
        EXPECT_GE(y, 0);
        EXPECT_LT(y, 1024);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(client->dpy(), ws[i], &a));
        EXPECT_EQ(a.map_state, IsViewable);
    }
}

TEST_F(ManageTest, RealClientsAreManagedListedAndClosedCleanly) {
    StartAndConnect();
    harness::Env env = tree->env(xvfb->display());
    struct Peer {
        std::vector<std::string> argv;
        const char* title;
    };
    const std::vector<Peer> peers = {
        {{"xterm", "-T", "it-xterm", "-e", "sleep", "60"}, "it-xterm"},
        {{"xeyes", "-name", "it-xeyes"}, "xeyes"},
        {{"xclock", "-name", "it-xclock"}, "xclock"},
        {{"xlogo"}, "xlogo"},
    };
    harness::TempDir tmp;
    std::vector<pid_t> pids;
    for (const Peer& p : peers)
        pids.push_back(harness::Spawn(p.argv, env, tmp / "out", tmp / "err"));

    // Every peer gets a frame and shows up in wmctrl's list.
    ASSERT_TRUE(client->WaitFor(
        [&] {
            harness::RunResult r = harness::Run({"wmctrl", "-l"}, env);
            for (const Peer& p : peers)
                if (r.out.find(p.title) == std::string::npos) return false;
            return true;
        },
        std::chrono::seconds(20)))
        << harness::Run({"wmctrl", "-l"}, env).out << wm->Log();
    std::vector<Window> managed = harness::ClientList(*client);
    ASSERT_EQ(managed.size(), peers.size());
    for (Window w : managed) {
        EXPECT_EQ(harness::WmState(*client, w), NormalState);
        std::vector<Window> up = harness::Ancestors(*client, w);
        EXPECT_EQ(up.size(), 3u) << "client, container, frame, root";
    }

    // Closed by their own end: every one is released.
    for (pid_t pid : pids) kill(pid, SIGTERM);
    for (pid_t pid : pids) harness::WaitExit(pid, std::chrono::seconds(10));
    EXPECT_TRUE(client->WaitFor([&] { return harness::ClientList(*client).empty(); })) << wm->Log();
    // Closed through the window manager: wmctrl -c asks to close politely.
    pid_t xterm = harness::Spawn({"xterm", "-T", "close-me", "-e", "sleep", "60"}, env,
                                 tmp / "out2", tmp / "err2");
    ASSERT_TRUE(client->WaitFor([&] { return harness::ClientList(*client).size() == 1; },
                                std::chrono::seconds(20)));
    harness::Run({"wmctrl", "-c", "close-me"}, env);
    const bool closed = client->WaitFor([&] { return harness::ClientList(*client).empty(); });
    EXPECT_TRUE(closed) << "WM_DELETE_WINDOW ends xterm";
    if (!closed || harness::WaitExit(xterm, std::chrono::seconds(10)) == -1) {
        kill(xterm, SIGKILL);
        harness::WaitExit(xterm, std::chrono::seconds(5));
    }
    EXPECT_TRUE(client->WaitFor([&] { return harness::ClientList(*client).empty(); })) << wm->Log();
}

// --quitOnLastWin: when the last managed window goes, the session ends in
// order through dar-od's own duz-ezavez.
TEST_F(ManageTest, QuitOnLastWindowEndsTheSessionWhenTheLastWindowGoes) {
    StartAndConnect({"--quitOnLastWin"});
    Window a = client->CreateWindow(10, 10, 120, 80, "first");
    Window b = client->CreateWindow(200, 10, 120, 80, "second");
    client->Map(a);
    client->Map(b);
    ASSERT_TRUE(client->WaitFor([&] { return harness::ClientList(*client).size() == 2; }))
        << wm->Log();
    XDestroyWindow(client->dpy(), a);
    client->Sync();
    ASSERT_TRUE(client->WaitFor([&] { return harness::ClientList(*client).size() == 1; }));
    EXPECT_TRUE(wm->Alive()) << "one window is left";
    XDestroyWindow(client->dpy(), b);
    client->Sync();
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_NE(wm->Log().find("'quitOnLastWin' arg is set, no windows - quit from zor"),
              std::string::npos)
        << wm->Log();
}

}  // namespace

// dar-od against hostile clients: bad and short properties, every client
// message with extreme values, transient cycles, requests on frames and
// map/unmap/destroy races, from seeds. dar-od stays alive, logs no X error
// and no sanitizer report, and still frames a fresh xterm afterwards.
// DAROD_HOSTILE_SEED=N runs one seed (to repeat a failure).
// clang-format off
#include "harness/darod.h"
// clang-format on
#include "harness/hostile_client.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

class HostileClientTest : public harness::WmTest, public ::testing::WithParamInterface<unsigned> {};

// A managed client whose title is the given one: in the client list and
// held by a container in a frame.
bool FramedWithTitle(harness::XClient& c, const std::string& title) {
    for (Window w : harness::ClientList(c)) {
        std::optional<std::string> name = c.GetString(w, "WM_NAME");
        if (name && *name == title && harness::Ancestors(c, w).size() == 3) return true;
    }
    return false;
}

TEST_P(HostileClientTest, DarOdLivesThroughItAndStillFramesAFreshXterm) {
    unsigned seed = GetParam();
    if (const char* s = std::getenv("DAROD_HOSTILE_SEED"))
        seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A crash is reported by the sanitizer with its stack.
    StartWm({}, {{"ASAN_OPTIONS",
                  "detect_leaks=1:abort_on_error=0:handle_segv=1:allow_user_segv_handler=0"}});
    harness::XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(harness::WaitForWmCheck(x));

    // Three clients at once, each from a seed of its own.
    std::vector<std::unique_ptr<harness::HostileClient>> clients;
    for (unsigned i = 0; i < 3; ++i)
        clients.push_back(
            std::make_unique<harness::HostileClient>(xvfb->display(), seed * 3 + i, 500));
    for (auto& c : clients) {
        ASSERT_TRUE(c->started());
        // 3: dar-od closed the client's connection (a close request for a
        // window without WM_DELETE_WINDOW kills its client).
        const int code = c->Wait(120000);
        EXPECT_TRUE(code == 0 || code == 3) << "hostile client ended with " << code;
    }
    ASSERT_TRUE(wm->Alive()) << "exit code " << wm->WaitExit(std::chrono::seconds(0)) << "\n"
                             << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(x)) << wm->Log();
    ASSERT_EQ(wm->Problems(), "");

    harness::TempDir tmp;
    pid_t xterm = harness::Spawn({"xterm", "-T", "after-hostile", "-e", "sleep", "60"},
                                 tree->env(xvfb->display()), tmp / "out", tmp / "err");
    ASSERT_GT(xterm, 0);
    EXPECT_TRUE(
        x.WaitFor([&] { return FramedWithTitle(x, "after-hostile"); }, std::chrono::seconds(30)))
        << wm->Log();
    kill(xterm, SIGKILL);
    harness::WaitExit(xterm, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostileClientTest, ::testing::Values(1u, 2u, 3u, 12u, 26u, 38u));

}  // namespace

namespace {

class ClientLoopsTest : public harness::WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        StartWm();
        x = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(harness::WaitForWmCheck(*x));
    }
    void TearDown() override {
        x.reset();
        WmTest::TearDown();
    }
    void Message(Window about, const char* type, long l0, long l1) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = about;
        ev.xclient.message_type = x->atom(type);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = l0;
        ev.xclient.data.l[1] = l1;
        XSendEvent(x->dpy(), x->root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &ev);
        XFlush(x->dpy());
    }
    std::unique_ptr<harness::XClient> x;
};

// Two windows that name each other as transient owner: the second one
// managed adopts the first only when that makes no loop, so raising either
// ends.
TEST_F(ClientLoopsTest, WindowsNamingEachOtherAsOwnerAreManagedAndRaised) {
    Window a = x->CreateWindow(50, 50, 200, 150, "loop-a");
    Window b = x->CreateWindow(300, 50, 200, 150, "loop-b");
    XSetTransientForHint(x->dpy(), a, b);
    XSetTransientForHint(x->dpy(), b, a);
    x->Map(a);
    ASSERT_TRUE(harness::WaitManaged(*x, a)) << wm->Log();
    x->Map(b);
    ASSERT_TRUE(harness::WaitManaged(*x, b)) << wm->Log();
    Message(a, "_NET_ACTIVE_WINDOW", 2, 0);
    XRaiseWindow(x->dpy(), a);
    XRaiseWindow(x->dpy(), b);
    Message(a, "_NET_WM_STATE", 1, static_cast<long>(x->atom("_NET_WM_STATE_STICKY")));
    Message(b, "_NET_WM_STATE", 0, static_cast<long>(x->atom("_NET_WM_STATE_STICKY")));
    ASSERT_TRUE(harness::WaitIdle(*x)) << wm->Log();
    EXPECT_TRUE(wm->Alive()) << wm->Log();
}

// The desktop has no window state: a state request about the root (as a
// careless pager might send it) changes nothing, and the next window is
// raised as usual.
TEST_F(ClientLoopsTest, AStateRequestAboutTheRootChangesNothing) {
    Message(x->root(), "_NET_WM_STATE", 1, static_cast<long>(x->atom("_NET_WM_STATE_ABOVE")));
    Window w = x->CreateWindow(50, 50, 200, 150, "after-root-state");
    x->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*x, w)) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    EXPECT_FALSE(x->GetAtomNames(x->root(), "_NET_WM_STATE").has_value());
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace

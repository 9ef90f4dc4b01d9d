// Adoption at start-up: windows already on the screen are framed, an iconic
// one stays iconic, override-redirect and withdrawn windows are left alone,
// and a second start adopts what the first gave back.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::WmTest;
using harness::XClient;

namespace {

class AdoptTest : public WmTest {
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
    // Adoption runs after the check window is announced: the answer to a
    // request sent now comes only once every window found is framed.
    void StartAndWait() {
        StartWm();
        ASSERT_TRUE(harness::WaitForWmCheck(*client)) << wm->Log();
        ASSERT_TRUE(harness::WaitIdle(*client)) << wm->Log();
    }
    bool Viewable(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(client->dpy(), w, &a) && a.map_state == IsViewable;
    }
    std::unique_ptr<XClient> client;
};

TEST_F(AdoptTest, ExistingWindowsAreAdoptedByTheirKind) {
    Display* d = client->dpy();
    Window normal = client->CreateWindow(100, 120, 300, 200, "normal", "normal", "Normal");
    client->Map(normal);

    // An iconic window as a previous window manager leaves it: unmapped,
    // WM_STATE IconicState.
    Window iconic = client->CreateWindow(50, 60, 200, 100, "iconic", "iconic", "Iconic");
    long state[2] = {IconicState, 0};
    Atom wmState = client->atom("WM_STATE");
    XChangeProperty(d, iconic, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);

    XSetWindowAttributes oa{};
    oa.override_redirect = True;
    Window popup = XCreateWindow(d, client->root(), 10, 10, 80, 40, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &oa);
    XMapWindow(d, popup);
    // Unmapped without WM_STATE: withdrawn, not adopted.
    Window withdrawn = client->CreateWindow(0, 0, 50, 50, "withdrawn", "w", "W");
    client->Sync();

    StartAndWait();
    ASSERT_TRUE(harness::WaitManaged(*client, normal)) << wm->Log();
    ASSERT_TRUE(client->WaitFor([&] { return harness::InClientList(*client, iconic); }))
        << wm->Log();
    EXPECT_EQ(harness::ClientList(*client), (std::vector<Window>{normal, iconic}));

    // The normal window: framed in place, shown.
    Window frame = harness::TopLevelOf(*client, normal);
    ASSERT_NE(frame, normal);
    int x, y;
    unsigned width, height;
    ASSERT_TRUE(harness::LocalGeometry(*client, frame, &x, &y, &width, &height));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(width, 300u + 14u);
    EXPECT_EQ(height, 200u + 35u);
    EXPECT_TRUE(Viewable(normal));

    // The iconic one is framed but stays iconic and unmapped.
    EXPECT_NE(client->Parent(iconic), client->root());
    EXPECT_EQ(harness::WmState(*client, iconic), IconicState);
    EXPECT_FALSE(Viewable(iconic));

    // Left alone.
    EXPECT_EQ(client->Parent(popup), client->root());
    EXPECT_TRUE(Viewable(popup));
    EXPECT_EQ(client->Parent(withdrawn), client->root());
    EXPECT_FALSE(harness::InClientList(*client, popup));
    EXPECT_FALSE(harness::InClientList(*client, withdrawn));
}

TEST_F(AdoptTest, SecondStartAdoptsWhatTheFirstGaveBack) {
    std::vector<Window> ws;
    StartAndWait();
    for (int i = 0; i < 3; ++i) {
        ws.push_back(client->CreateWindow(0, 0, 160 + 10 * i, 100));
        client->Map(ws.back());
        ASSERT_TRUE(harness::WaitManaged(*client, ws.back())) << wm->Log();
    }
    ASSERT_EQ(wm->Stop(), 0) << wm->Log();
    ASSERT_EQ(wm->Problems(), "");
    for (Window w : ws) ASSERT_EQ(client->Parent(w), client->root());

    wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    StartAndWait();
    for (size_t i = 0; i < ws.size(); ++i) {
        ASSERT_TRUE(harness::WaitManaged(*client, ws[i])) << wm->Log();
        int x, y;
        unsigned width, height;
        ASSERT_TRUE(harness::LocalGeometry(*client, ws[i], &x, &y, &width, &height));
        EXPECT_EQ(width, 160u + 10u * i);
        EXPECT_EQ(height, 100u);
        ASSERT_TRUE(harness::LocalGeometry(*client, harness::TopLevelOf(*client, ws[i]), &x, &y,
                                           &width, &height));
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LT(x, 1280);
        EXPECT_LT(y, 1024);
        EXPECT_TRUE(Viewable(ws[i]));
    }
    EXPECT_EQ(harness::ClientList(*client), ws);
}

}  // namespace

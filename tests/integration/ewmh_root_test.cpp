// What dar-od announces on the root window: the EWMH root properties, the
// check window, the work area, the focus holder and the system tray.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::WmTest;
using harness::XClient;

namespace {

class EwmhRootTest : public WmTest {
protected:
    // Starts dar-od and waits until it has announced itself.
    void StartAndWaitForCheck() {
        StartWm();
        client = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        ASSERT_TRUE(client->WaitFor([&] {
            auto w = client->GetWindows(client->root(), "_NET_SUPPORTING_WM_CHECK");
            auto s = client->GetAtomNames(client->root(), "_NET_SUPPORTED");
            return w && w->size() == 1 && s && !s->empty();
        })) << wm->Log();
        check = (*client->GetWindows(client->root(), "_NET_SUPPORTING_WM_CHECK"))[0];
        // The rest of the start-up comes after the check window: wait until
        // the main loop answers before reading what it sets up.
        ASSERT_TRUE(harness::WaitIdle(*client)) << wm->Log();
    }
    // The client goes before the fixture stops the X server.
    void TearDown() override {
        client.reset();
        WmTest::TearDown();
    }
    std::unique_ptr<XClient> client;
    Window check = 0;
};

const std::vector<std::string> kSupported = {
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "_NET_CLIENT_LIST",
    "_NET_ACTIVE_WINDOW",
    "_NET_WORKAREA",
    "_NET_DESKTOP_NAMES",
    "_NET_DESKTOP_VIEWPORT",
    "_NET_NUMBER_OF_DESKTOPS",
    "_NET_DESKTOP_GEOMETRY",
    "_NET_DESKTOP_LAYOUT",
    "_NET_CURRENT_DESKTOP",
    "_NET_SHOWING_DESKTOP",
    "_NET_CLOSE_WINDOW",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_MOVERESIZE",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_WM_USER_TIME",
    "_NET_WM_USER_TIME_WINDOW",
    "_NET_WM_PID",
    "_ZOR_WM_PID",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_DESKTOP",
    "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_DEMANDS_ATTENTION",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_MOVE",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_STICK",
    "_NET_WM_ACTION_MAXIMIZE_HORZ",
    "_NET_WM_ACTION_MAXIMIZE_VERT",
    "_NET_WM_ACTION_CLOSE",
    "_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR",
    "_ZOR_QT5_TRAY_ICON",
    "_NET_WM_BYPASS_COMPOSITOR",
};

TEST_F(EwmhRootTest, AnnouncesItselfOnTheRoot) {
    StartAndWaitForCheck();
    // _NET_SUPPORTED: the 55 atoms in their order.
    auto supported = client->GetAtomNames(client->root(), "_NET_SUPPORTED");
    ASSERT_TRUE(supported);
    EXPECT_EQ(*supported, kSupported);

    // The check window names itself and carries the name, as does the root.
    auto self = client->GetWindows(check, "_NET_SUPPORTING_WM_CHECK");
    ASSERT_TRUE(self);
    ASSERT_EQ(self->size(), 1u);
    EXPECT_EQ((*self)[0], check);
    const std::string name("dar-od\0", 7);
    for (Window w : {check, client->root()}) {
        EXPECT_EQ(client->GetString(w, "_NET_WM_NAME"), name);
        EXPECT_EQ(client->GetString(w, "WM_NAME"), name);
    }
    // wmctrl finds the window manager by the same path.
    harness::RunResult r = harness::Run({"wmctrl", "-m"}, tree->env(xvfb->display()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Name: dar-od"), std::string::npos) << r.out;

    // The default grid of 2x2 pages, one screen: desktop count, geometry, viewport, names, layout,
    // current page, showing-desktop mode and the work area.
    Window root = client->root();
    EXPECT_EQ(client->GetCardinals(root, "_NET_NUMBER_OF_DESKTOPS"), std::vector<long>{4});
    EXPECT_EQ(client->GetCardinals(root, "_NET_DESKTOP_GEOMETRY"), (std::vector<long>{1280, 1024}));
    EXPECT_EQ(client->GetCardinals(root, "_NET_DESKTOP_VIEWPORT"), (std::vector<long>{0, 0}));
    EXPECT_EQ(client->GetStrings(root, "_NET_DESKTOP_NAMES"),
              std::vector<std::string>{"dar-od desktop"});
    EXPECT_EQ(client->GetCardinals(root, "_NET_DESKTOP_LAYOUT"), (std::vector<long>{0, 2, 2, 0}));
    EXPECT_EQ(client->GetCardinals(root, "_NET_CURRENT_DESKTOP"), std::vector<long>{0});
    EXPECT_EQ(client->GetCardinals(root, "_NET_SHOWING_DESKTOP"), std::vector<long>{0});
    EXPECT_EQ(client->GetCardinals(root, "_NET_WORKAREA"), (std::vector<long>{0, 0, 1280, 1024}));
}

TEST_F(EwmhRootTest, FocusHolderIsTheCheckAndDropProxyWindow) {
    StartAndWaitForCheck();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(client->dpy(), check, &a));
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(a.y, -1);
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.height, 1);
    EXPECT_EQ(a.border_width, 0);
    EXPECT_TRUE(a.override_redirect);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.c_class, InputOutput);
    EXPECT_EQ(a.all_event_masks & (KeyPressMask | KeyReleaseMask), KeyPressMask | KeyReleaseMask);
    EXPECT_EQ(client->Parent(check), client->root());
    // Drops on the root go to it.
    EXPECT_EQ(client->GetWindows(client->root(), "XdndProxy"), std::vector<Window>{check});
    EXPECT_EQ(client->GetWindows(check, "XdndProxy"), std::vector<Window>{check});
    auto aware = client->GetCardinals(check, "XdndAware");
    ASSERT_TRUE(aware);
    EXPECT_EQ(*aware, std::vector<long>{4});
}

TEST_F(EwmhRootTest, OwnsTheSystemTraySelection) {
    // The tray window is the taskbar's.
    const std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(
        harness::WriteFile(rc, harness::ReadFile(rc) + "\n[Variables]\nUseTaskbar = true\n"));
    StartAndWaitForCheck();
    Atom selection = client->atom("_NET_SYSTEM_TRAY_S0");
    Window owner = XGetSelectionOwner(client->dpy(), selection);
    ASSERT_NE(owner, None) << wm->Log();
    auto visual = client->GetCardinals(owner, "_NET_SYSTEM_TRAY_VISUAL");
    ASSERT_TRUE(visual);
    ASSERT_EQ(visual->size(), 1u);
    EXPECT_EQ(static_cast<VisualID>((*visual)[0]),
              XVisualIDFromVisual(DefaultVisual(client->dpy(), DefaultScreen(client->dpy()))));
    // Horizontal for the taskbar at the bottom.
    EXPECT_EQ(client->GetCardinals(owner, "_NET_SYSTEM_TRAY_ORIENTATION"), std::vector<long>{0});
}

TEST_F(EwmhRootTest, WorkAreaFollowsADockStrut) {
    StartAndWaitForCheck();
    Window dock = client->CreateWindow(0, 0, 1280, 30, "panel", "panel", "Panel");
    long strut[12] = {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    XChangeProperty(client->dpy(), dock, client->atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    client->Map(dock);
    client->Sync();
    ASSERT_TRUE(client->WaitFor([&] {
        auto list = client->GetWindows(client->root(), "_NET_CLIENT_LIST");
        return list && std::find(list->begin(), list->end(), dock) != list->end();
    })) << wm->Log();
    auto single = [&](std::vector<long> want) {
        return client->WaitFor(
            [&] { return client->GetCardinals(client->root(), "_NET_WORKAREA") == want; });
    };
    EXPECT_TRUE(single({0, 30, 1280, 994}));
    // The panel moves its strut to the left edge.
    long left[12] = {40, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0};
    XChangeProperty(client->dpy(), dock, client->atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(left), 12);
    client->Sync();
    EXPECT_TRUE(single({40, 0, 1240, 1024}));
    // A strut with an end below its start reserves the whole edge, nothing
    // wraps around.
    long crossed[12] = {0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 900, 100};
    XChangeProperty(client->dpy(), dock, client->atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(crossed), 12);
    client->Sync();
    EXPECT_TRUE(single({0, 0, 1280, 999}));
    // The panel goes: the whole screen again.
    XDestroyWindow(client->dpy(), dock);
    client->Sync();
    EXPECT_TRUE(single({0, 0, 1280, 1024}));
}

// dar-od skips writing a work area the root is known to hold; a value
// another client wrote in between is still put right at the next update.
TEST_F(EwmhRootTest, WorkAreaWrittenByAnotherClientIsSetAgain) {
    StartAndWaitForCheck();
    const std::vector<long> area{0, 30, 1280, 994};
    Window dock = client->CreateWindow(0, 0, 1280, 30, "panel", "panel", "Panel");
    long strut[12] = {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    auto setStrut = [&] {
        XChangeProperty(client->dpy(), dock, client->atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
        client->Sync();
    };
    setStrut();
    client->Map(dock);
    auto areaIs = [&](const std::vector<long>& want) {
        return client->WaitFor(
            [&] { return client->GetCardinals(client->root(), "_NET_WORKAREA") == want; });
    };
    ASSERT_TRUE(areaIs(area)) << wm->Log();
    long wrong[4] = {5, 6, 7, 8};
    XChangeProperty(client->dpy(), client->root(), client->atom("_NET_WORKAREA"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(wrong), 4);
    client->Sync();
    // A shorter strut on the same edge: the work area dar-od works out is
    // unchanged, the root's is not.
    strut[9] = 1000;
    setStrut();
    EXPECT_TRUE(areaIs(area)) << "work area left as another client wrote it";
}

TEST_F(EwmhRootTest, UnmanagedWindowsGetTheGeometryTheyAskFor) {
    StartAndWaitForCheck();
    // A configure request of a window the manager does not manage (here one
    // that was never mapped) is passed on as asked.
    Window w = client->CreateWindow(10, 10, 100, 100, "asks");
    client->Sync();
    XMoveResizeWindow(client->dpy(), w, 200, 150, 320, 240);
    client->Sync();
    EXPECT_TRUE(client->WaitFor([&] {
        Window r;
        int x, y;
        unsigned width, height, bw, depth;
        return XGetGeometry(client->dpy(), w, &r, &x, &y, &width, &height, &bw, &depth) &&
               x == 200 && y == 150 && width == 320 && height == 240;
    }));
}

}  // namespace

// A window mapped while the screen is locked goes below the locker, also
// when the map that is reported is that of its frame (which the window
// manager maps itself). Runs the MapNotify handler against a private X
// server.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/event.h"
#include "core/globals.h"
#include "harness/xvfb.h"
#include "services/screen_saver.h"
#include "wm/lumo.h"

namespace {

class LockerRestack : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb = std::make_unique<harness::Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        gLumoContext = XUniqueContext();
        gScreenSaver = new ScreenSaver("internal", 60);
        gScreenSaver->locker = new Panel;
        gScreenSaver->locker->window = TopWindow();
    }
    void TearDown() override {
        delete gScreenSaver;
        gScreenSaver = nullptr;
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        xvfb.reset();
    }
    Window TopWindow() {
        Window w = XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 200, 200, 0, 0, 0);
        XMapWindow(gDisplay, w);
        XSync(gDisplay, False);
        return w;
    }
    // Position among the root's children, bottom 0.
    int Position(Window w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(gDisplay, gRoot, &root, &parent, &kids, &n);
        std::vector<Window> stack(kids, kids + n);
        if (kids) XFree(kids);
        auto it = std::find(stack.begin(), stack.end(), w);
        return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
    }
    std::unique_ptr<harness::Xvfb> xvfb;
};

TEST_F(LockerRestack, AFrameMappedWhileLockedGoesBelowTheLocker) {
    const Window locker = gScreenSaver->GetLockerWindow();
    // A managed window's frame, mapped after the locker: above it at first.
    Lumo lumo;
    lumo.frame = TopWindow();
    lumo.client = XCreateSimpleWindow(gDisplay, lumo.frame, 0, 0, 100, 100, 0, 0, 0);
    XSaveContext(gDisplay, lumo.frame, gLumoContext, reinterpret_cast<XPointer>(&lumo));
    ASSERT_GT(Position(lumo.frame), Position(locker));

    XMapEvent ev{};
    ev.type = MapNotify;
    ev.event = gRoot;
    ev.window = lumo.frame;
    gEvent.HandleMapNotify(&ev);
    XSync(gDisplay, False);
    EXPECT_GT(Position(locker), Position(lumo.frame));

    XDeleteContext(gDisplay, lumo.frame, gLumoContext);
    lumo.frame = 0;
    lumo.client = 0;
}

}  // namespace

// X queries of the platform layer on a private Xvfb: windows by name, the
// RANDR primary output and its DPI, the input-device listing.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro clashes with a gtest name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness/xvfb.h"
#include "zorcore.h"

namespace {

TEST(PlatformDisplay, WindowsOutputsAndDevices) {
    harness::Xvfb xvfb({"-screen", "0", "1920x1080x24", "-dpi", "96"});
    ASSERT_TRUE(xvfb.ok());
    Display* dpy = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(dpy, nullptr);
    Window root = DefaultRootWindow(dpy);

    // A top-level window, and a "client" inside a "frame".
    Window top = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    XStoreName(dpy, top, "der-urav");
    Window frame = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    Window client = XCreateSimpleWindow(dpy, frame, 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint{const_cast<char*>("framed-kbd"), const_cast<char*>("Kbd")};
    XSetClassHint(dpy, client, &hint);
    XSync(dpy, False);
    EXPECT_EQ(FindToplevelWindowByName(dpy, "der-urav"), top);
    EXPECT_EQ(FindToplevelWindowByName(dpy, "framed-kbd"), client);
    EXPECT_EQ(FindToplevelWindowByName(dpy, "nobody"), 0u);
    XDestroyWindow(dpy, top);
    EXPECT_EQ(FindToplevelWindowByName(dpy, "der-urav"), 0u);

    EXPECT_TRUE(SetRRPrimary(dpy));
    double dx = -1, dy = -1;
    if (GetRRPrimaryDPI(dpy, &dx, &dy)) {
        EXPECT_GT(dx, 10);
        EXPECT_GT(dy, 10);
    }

    // Xvfb has a keyboard and a mouse, no touch or tablet device.
    char names[256] = "junk";
    int ids[10];
    EXPECT_EQ(findTouchAndTabletDevices(dpy, names, sizeof names - 1, ids, 10, 0xF, true), 0);
    EXPECT_STREQ(names, "");
    EXPECT_EQ(findTouchAndTabletDevices(dpy, nullptr, 0, ids, 10, 0xF, true), 0);
    EXPECT_EQ(findTouchAndTabletDevices(nullptr, names, sizeof names, ids, 10, 1, false), 0);
    XCloseDisplay(dpy);
}

}  // namespace

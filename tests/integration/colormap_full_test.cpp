// dar-od on a depth-8 server whose every colour cell another client holds:
// the built-in colours fall back with a log line each, and it runs.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <memory>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/xclient.h"

namespace {

class ColormapFull : public harness::WmTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "800x600x8"}; }
};

TEST_F(ColormapFull, BuiltInColoursFallBackAndTheWindowManagerRuns) {
    Display* hog = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(hog, nullptr);
    ASSERT_EQ(DefaultDepth(hog, DefaultScreen(hog)), 8);
    Colormap cm = DefaultColormap(hog, DefaultScreen(hog));
    unsigned long pixel;
    int held = 0;
    while (XAllocColorCells(hog, cm, False, nullptr, 0, &pixel, 1)) ++held;
    XSync(hog, False);
    ASSERT_GT(held, 0);
    StartWm();
    for (const char* name :
         {"gray", "dark gray", "blue", "light blue", "royal blue", "yellow", "lightYellow"})
        EXPECT_TRUE(wm->WaitForLog(std::string("dar-od: cannot allocate color: ") + name + "\n"))
            << name << "\n"
            << wm->Log();
    harness::XClient client(xvfb->display());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(harness::WaitForWmCheck(client)) << wm->Log();
    Window w = client.CreateWindow(10, 10, 120, 90, "colours");
    client.Map(w);
    EXPECT_TRUE(harness::WaitManaged(client, w)) << wm->Log();
    EXPECT_TRUE(wm->Alive());
    XCloseDisplay(hog);
}

}  // namespace

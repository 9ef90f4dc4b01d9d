// clang-format off
#include "harness/darod.h"
// clang-format on
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest-spi.h>

using harness::WmTest;

// dar-od starts on its own Xvfb, claims the root window and is stopped
// cleanly by the fixture.
TEST_F(WmTest, StartsAndStopsCleanly) { StartWm(); }

namespace {

class UnexpectedXErrorTest : public WmTest {
protected:
    // The failure checks of gtest-spi take no reference to the fixture.
    static UnexpectedXErrorTest* current;
    static void CheckCurrent() { current->ExpectCleanLog(); }
};
UnexpectedXErrorTest* UnexpectedXErrorTest::current = nullptr;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// An X error that dar-od neither traps nor expects fails the test that
// caused it, with dar-od's log line of the error: here another client holds
// Alt+F4 on the root before dar-od starts, so dar-od's own grab of that key
// is refused with BadAccess.
TEST_F(UnexpectedXErrorTest, FailsTheTestWithTheErrorsLogLine) {
    XSetErrorHandler(IgnoreErrors);
    Display* other = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(other, nullptr);
    KeyCode f4 = XKeysymToKeycode(other, XK_F4);
    ASSERT_NE(f4, 0);
    XGrabKey(other, f4, Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    StartWm();
    ASSERT_TRUE(wm->WaitForLog("X_GrabKey (0x")) << wm->Log();
    const std::string problem = wm->Problems();
    EXPECT_TRUE(harness::IsXErrorLine(problem)) << problem;
    EXPECT_NE(problem.find("X_GrabKey (0x"), std::string::npos) << problem;
    current = this;
    EXPECT_NONFATAL_FAILURE(CheckCurrent(), "X_GrabKey (0x");

    // A key held by another program does not end the window manager; the
    // fixture's own check is spent, so dar-od is ended here.
    EXPECT_TRUE(wm->Alive());
    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    wm.reset();
    XCloseDisplay(other);
}

// The log lines the check counts as X errors, and lines it leaves alone.
TEST(XErrorLogLine, IsRecognised) {
    EXPECT_TRUE(harness::IsXErrorLine(
        "dar-od: X_ConfigureWindow (0x200004): BadValue (integer parameter out of range for "
        "operation)"));
    EXPECT_TRUE(harness::IsXErrorLine("dar-od: Unknown_Code_139 (0x0): BadPicture"));
    EXPECT_FALSE(harness::IsXErrorLine("dar-od: Session management started"));
    EXPECT_FALSE(harness::IsXErrorLine("dar-od: tray: dock request for window 0x1 refused"));
}

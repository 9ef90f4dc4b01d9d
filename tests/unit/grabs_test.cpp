// Counted grabs on a private X server: the counters, the debugging lines
// of the three switches, and that every release really ends the grab.
// gtest before Xlib: Xlib's None macro breaks gtest's headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/grabs.h"
#include "harness/process.h"
#include "harness/xvfb.h"

namespace {

class GrabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        dpy = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(dpy, nullptr);
        root = DefaultRootWindow(dpy);
        unsetenv("ZORWM_DEBUG_GRAB_X");
        unsetenv("ZORWM_DEBUG_GRAB_KBD");
        unsetenv("ZORWM_DEBUG_GRAB_MOUSE");
        ResetGrabCounters();
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }

    // True when another client gets an answer from the server within the
    // time, i.e. the server is not grabbed. Proving a grab needs a wait that
    // runs out, so that case uses a short one.
    bool OtherClientServed(std::chrono::milliseconds within) {
        XFlush(dpy);
        pid_t pid = fork();
        if (pid == 0) {
            Display* other = XOpenDisplay(xvfb.display().c_str());
            if (!other) _exit(2);
            XSync(other, False);
            _exit(0);
        }
        int code = harness::WaitExit(pid, within);
        if (code == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return code == 0;
    }

    harness::Xvfb xvfb;
    Display* dpy = nullptr;
    Window root = 0;
};

TEST_F(GrabsTest, ServerCountsAndExtraReleaseWithDebugSwitch) {
    setenv("ZORWM_DEBUG_GRAB_X", "", 1);  // any value, even empty, switches it on
    testing::internal::CaptureStderr();
    GrabServer(dpy);
    GrabServer(dpy);
    UngrabServer(dpy);
    EXPECT_EQ(gServerGrabCount, 1);
    UngrabServer(dpy);
    UngrabServer(dpy);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "dar-od: grab x server count 1\n"
              "dar-od: grab x server count 2\n"
              "dar-od: un-grab x server count 1\n"
              "dar-od: un-grab x server count 0\n"
              "dar-od: un-grab x server count -1\n"
              "dar-od: extra un-grab x server count -1\n");
    EXPECT_EQ(gServerGrabCount, 0);
}

TEST_F(GrabsTest, EveryReleaseEndsTheServerGrab) {
    GrabServer(dpy);
    GrabServer(dpy);
    XSync(dpy, False);
    EXPECT_FALSE(OtherClientServed(std::chrono::milliseconds(700)));
    UngrabServer(dpy);  // the counter stays at 1, the server is free
    EXPECT_EQ(gServerGrabCount, 1);
    EXPECT_TRUE(OtherClientServed(std::chrono::seconds(10)));
    UngrabServer(dpy);
    EXPECT_EQ(gServerGrabCount, 0);
}

// A nested grab, and a release after the one that ended the grab, are
// no-ops in the server: no request goes for them.
TEST_F(GrabsTest, NestedGrabAndReleaseOfAnEndedGrabSendNothing) {
    GrabServer(dpy);
    const unsigned long held = NextRequest(dpy);
    GrabServer(dpy);
    EXPECT_EQ(NextRequest(dpy), held);
    UngrabServer(dpy);
    const unsigned long released = NextRequest(dpy);
    EXPECT_EQ(released, held + 1);
    UngrabServer(dpy);
    EXPECT_EQ(NextRequest(dpy), released);
    EXPECT_EQ(gServerGrabCount, 0);
    // A grab after that is sent again.
    GrabServer(dpy);
    EXPECT_EQ(NextRequest(dpy), released + 1);
    UngrabServer(dpy);
    EXPECT_TRUE(OtherClientServed(std::chrono::seconds(10)));
}

TEST_F(GrabsTest, SilentWithoutSwitchAndSwitchReadOnlyAtFirstGrab) {
    testing::internal::CaptureStderr();
    UngrabKeyboard(dpy, CurrentTime);  // before any grab: no line, counter back to 0
    EXPECT_EQ(gKeyboardGrabCount, 0);
    GrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    setenv("ZORWM_DEBUG_GRAB_KBD", "1", 1);  // too late: the switch was read
    UngrabKeyboard(dpy, CurrentTime);
    GrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    UngrabKeyboard(dpy, CurrentTime);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gKeyboardGrabCount, 0);
}

TEST_F(GrabsTest, KeyboardAndPointerLines) {
    setenv("ZORWM_DEBUG_GRAB_KBD", "yes", 1);
    setenv("ZORWM_DEBUG_GRAB_MOUSE", "yes", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    EXPECT_EQ(GrabPointer(dpy, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                          None, CurrentTime),
              GrabSuccess);
    UngrabPointer(dpy, CurrentTime);
    UngrabPointer(dpy, CurrentTime);
    UngrabKeyboard(dpy, CurrentTime);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dar-od: grab kbd count 1\n"
              "dar-od: grab mouse count 1\n"
              "dar-od: un-grab mouse count 0\n"
              "dar-od: un-grab mouse count -1\n"
              "dar-od: extra un-grab mouse count -1\n"
              "dar-od: un-grab kbd count 0\n");
}

TEST_F(GrabsTest, FailedPointerGrabStillCounts) {
    // An unmapped window cannot take the pointer.
    Window w = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    int r = GrabPointer(dpy, w, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                        CurrentTime);
    EXPECT_EQ(r, GrabNotViewable);
    EXPECT_EQ(gPointerGrabCount, 1);
    UngrabPointer(dpy, CurrentTime);
    EXPECT_EQ(gPointerGrabCount, 0);
}

}  // namespace

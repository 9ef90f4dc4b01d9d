// The main loop sleeps when nothing is due and still serves clients at once.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "harness/darod.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

// utime + stime of a process in clock ticks, -1 when unreadable.
long CpuTicks(pid_t pid) {
    std::string stat = harness::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t p = stat.rfind(')');
    if (p == std::string::npos) return -1;
    // After the command come state (field 3) ... utime (14) and stime (15).
    const char* s = stat.c_str() + p + 2;
    long values[13] = {};
    for (int field = 3; field <= 15; ++field) {
        while (*s == ' ') ++s;
        if (field >= 14) values[field - 3] = strtol(s, nullptr, 10);
        while (*s && *s != ' ') ++s;
    }
    return values[11] + values[12];
}

class IdleTest : public harness::WmTest {};

TEST_F(IdleTest, UsesNoCpuWhileNothingIsDue) {
    StartWm();
    // Start-up may still be busy after claiming the root: wait until the
    // counter stands still for a second.
    long last = CpuTicks(wm->pid());
    ASSERT_GE(last, 0);
    bool settled = harness::WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            long now = CpuTicks(wm->pid());
            bool same = now == last;
            last = now;
            return same;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(settled) << "dar-od kept using the CPU after start-up";

    // Idleness can only be shown over time: four seconds without any
    // request. A loop that polls uses hundreds of ticks in that time; one
    // that sleeps in select uses none (a tick or two of slack for a timer
    // that happens to fall into the window).
    std::this_thread::sleep_for(std::chrono::seconds(4));
    long used = CpuTicks(wm->pid()) - last;
    EXPECT_LE(used, 2) << "dar-od used " << used << " clock ticks while idle";
}

TEST_F(IdleTest, SleepingLoopAnswersClientsAtOnce) {
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());

    // A ConfigureRequest of a window that is not mapped is granted as asked.
    Window w = c.CreateWindow(10, 10, 200, 100, "idle-test");
    XMoveResizeWindow(c.dpy(), w, 40, 50, 320, 240);
    c.Sync();
    EXPECT_TRUE(c.WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(c.dpy(), w, &a) && a.width == 320 && a.height == 240;
    })) << "the ConfigureRequest was not answered";

    // A MapRequest is answered: the window becomes viewable.
    c.Map(w);
    EXPECT_TRUE(c.WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(c.dpy(), w, &a) && a.map_state == IsViewable;
    })) << "the MapRequest was not answered";
}

}  // namespace

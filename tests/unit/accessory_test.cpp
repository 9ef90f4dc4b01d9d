// The accessory record and the life of its child: the mode words, a child
// that leads its own process group and ends on Kill, a child that ends by
// itself (missing picture: code 1), and a pid that is never signalled once
// the child has been reaped.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "shell/accessory.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/timer.h"
#include "harness/process.h"
#include "harness/xvfb.h"

namespace {

TEST(Accessory, ModeWords) {
    struct Case {
        const char* word;
        int mode;
        bool logged;
    };
    const Case cases[] = {
        {"Background", Accessory::kBackground, false},   {"OnTop", Accessory::kOnTop, false},
        {"Application", Accessory::kApplication, false}, {"ontop", Accessory::kBackground, true},
        {"application", Accessory::kBackground, true},   {"", Accessory::kBackground, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        testing::internal::CaptureStderr();
        Accessory a("pic.png", "Apps", "TopRight", c.word);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(log.find(std::string("invalid accessory mode: ") + c.word) != std::string::npos,
                  c.logged)
            << log;
        EXPECT_STREQ(a.file, "pic.png");
        EXPECT_STREQ(a.context, "Apps");
        EXPECT_STREQ(a.position, "TopRight");
        EXPECT_EQ(a.pid, 0);
    }
}

// The status of a child that ended, left for the reaper to collect.
int PeekExit(pid_t pid) {
    siginfo_t info{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        info = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        usleep(10000);
    }
    return -1;
}

class AccessoryChild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        gDisplayName = strdup(xvfb.display().c_str());
        harness::RunResult r =
            harness::Run({"convert", "-size", "23x17", "xc:#ff00ff", picture.c_str()});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void TearDown() override {
        std::free(gDisplayName);
        gDisplayName = nullptr;
    }
    // A mapped window of the picture's size on the root.
    bool PictureShown() {
        Display* d = XOpenDisplay(xvfb.display().c_str());
        if (!d) return false;
        bool found = false;
        harness::WaitUntil([&] {
            Window root, parent, *children = nullptr;
            unsigned n = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.width == 23 && a.height == 17 &&
                    a.map_state == IsViewable)
                    found = true;
            }
            if (children) XFree(children);
            return found;
        });
        XCloseDisplay(d);
        return found;
    }
    harness::Xvfb xvfb;
    harness::TempDir dir;
    std::string picture = dir / "pic.png";
};

std::string gTimerMark;
void MarkTimer() { harness::WriteFile(gTimerMark, "ran"); }
void IgnoreSignal(int) {}

// What the window manager had set up, a handler that would keep SIGTERM
// from ending the child and a due timer, is not the child's.
TEST_F(AccessoryChild, KillEndsTheChildsOwnGroup) {
    struct sigaction keep {
    }, old{};
    keep.sa_handler = IgnoreSignal;
    sigaction(SIGTERM, &keep, &old);
    gTimerMark = dir / "timer-ran";
    gTimer = new Timer;
    gTimer->SetTimeout(1, new GlobalCallback(MarkTimer));
    Accessory a(picture.c_str(), "", "Center", "OnTop");
    a.Start();
    sigaction(SIGTERM, &old, nullptr);
    const pid_t pid = a.pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(getpgid(pid), pid);
    EXPECT_TRUE(PictureShown());
    EXPECT_FALSE(harness::WaitUntil([] { return access(gTimerMark.c_str(), F_OK) == 0; },
                                    std::chrono::milliseconds(300)));
    a.Kill();
    EXPECT_EQ(a.pid, 0);
    EXPECT_EQ(PeekExit(pid), 128 + SIGTERM);
    ASSERT_TRUE(harness::WaitUntil([] { return ReapFinishedChildren() > 0; }));
    delete gTimer;
    gTimer = nullptr;
}

TEST_F(AccessoryChild, AMissingPictureEndsTheChildWithOne) {
    testing::internal::CaptureStderr();
    Accessory a((dir / "missing.png").c_str(), "", "Center", "Background");
    a.Start();
    const pid_t pid = a.pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(PeekExit(pid), 1);
    // The reaper empties the slot; a later Kill signals nobody.
    ASSERT_TRUE(harness::WaitUntil([] { return ReapFinishedChildren() > 0; }));
    EXPECT_EQ(a.pid, 0);
    a.Kill();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Accessory: cant create image from file " + (dir / "missing.png") +
                       ", exiting..."),
              std::string::npos)
        << log;
}

// A slot that still names a child the reaper has not seen go (it was
// collected elsewhere) is not signalled: the number may be someone else's.
TEST_F(AccessoryChild, AStalePidIsNeverSignalled) {
    Accessory a(picture.c_str(), "", "Center", "Background");
    a.Start();
    const pid_t pid = a.pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(a.pid, pid);
    a.Kill();
    EXPECT_EQ(a.pid, 0);
}

}  // namespace

// The main loop on a private X server: it sleeps until a timer is due or a
// child ends, releases a server grab a handler left held, and hands each
// finished child to the owner that waits for it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "app/main_loop.h"
#include "config/folder_loaders.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/inotify_watch.h"
#include "core/timer.h"
#include "functions/remote_command.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "services/screen_saver.h"
#include "zorcore.h"

namespace {

using Clock = std::chrono::steady_clock;

// The nested run of the loop ends when the locker panel has its input;
// these tests end their run the same way.
void FinishLoop() { gScreenSaver->GetLocker()->inputDone = true; }

void OnSigChld(int) { NotifyChildExited(); }

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        gDisplay = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = RootWindow(gDisplay, gScreen);
        gScreenCount = ScreenCount(gDisplay);
        gTimer = new Timer;
        gScreenSaver = new class ScreenSaver("internal", 600);
        gScreenSaver->locker = new Panel;
        ASSERT_TRUE(InitChildReaper());
        struct sigaction sa = {};
        sa.sa_handler = OnSigChld;
        sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigaction(SIGCHLD, &sa, &oldChld);
        ResetGrabCounters();
    }
    void TearDown() override {
        sigaction(SIGCHLD, &oldChld, nullptr);
        delete gScreenSaver;
        gScreenSaver = nullptr;
        delete gTimer;
        gTimer = nullptr;
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
    }

    // Runs the loop with a guard that ends it after the time-out.
    bool RunLoop(std::chrono::milliseconds guard = std::chrono::seconds(10)) {
        // As the lock does before each run: the input starts unfinished.
        gScreenSaver->GetLocker()->inputDone = false;
        gTimer->SetTimeout(static_cast<uint64_t>(guard.count()), new GlobalCallback([] {
                               gGuardFired = true;
                               FinishLoop();
                           }));
        return gEvent.MainLoop();
    }

    static bool gGuardFired;
    harness::Xvfb xvfb;
    struct sigaction oldChld = {};
};

bool MainLoopTest::gGuardFired = false;

TEST_F(MainLoopTest, IdleLoopWakesForTheFirstDueTimer) {
    gGuardFired = false;
    auto start = Clock::now();
    gTimer->SetTimeout(250, new GlobalCallback(FinishLoop));
    EXPECT_TRUE(RunLoop());
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_FALSE(gGuardFired);
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 2000);
}

TEST_F(MainLoopTest, ServerGrabLeftHeldIsReleasedBeforeTheNextEvent) {
    gGuardFired = false;
    // A handler that returns with the server grabbed: simulated by a grab
    // taken just before an event arrives.
    XSelectInput(gDisplay, gRoot, PropertyChangeMask);
    GrabServer(gDisplay);
    GrabServer(gDisplay);
    Atom a = XInternAtom(gDisplay, "DAROD_TEST", False);
    long v = 1;
    XChangeProperty(gDisplay, gRoot, a, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
    XSync(gDisplay, False);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunLoop(std::chrono::milliseconds(300)));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gServerGrabCount, 0);
    EXPECT_NE(err.find("X server is grabbed now! Ungrab forced now to continue main event loop"),
              std::string::npos)
        << err;
}

pid_t gReapedPid = 0;
int gReapedStatus = -1;

TEST_F(MainLoopTest, FinishedChildGoesToItsOwnerAndWakesTheLoop) {
    gGuardFired = false;
    gReapedPid = 0;
    pid_t other = fork();
    if (other == 0) _exit(0);
    pid_t child = fork();
    if (child == 0) {
        usleep(200 * 1000);  // ends while the loop sleeps
        _exit(7);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WatchChild(
        child,
        [](pid_t pid, int status, void*) {
            gReapedPid = pid;
            gReapedStatus = status;
            FinishLoop();
        },
        nullptr));
    EXPECT_TRUE(RunLoop());
    EXPECT_FALSE(gGuardFired) << "the loop slept through the end of the child";
    EXPECT_EQ(gReapedPid, child);
    EXPECT_TRUE(WIFEXITED(gReapedStatus));
    EXPECT_EQ(WEXITSTATUS(gReapedStatus), 7);
    // The unclaimed child was reaped too: nothing is left to wait for.
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), -1);
    EXPECT_FALSE(UnwatchChild(child));
}

int Unread(int fd);

// A reload asked for by inotify waits for a later second; it must not wait
// for the next event when nothing else is due. The end of a child is
// noticed only when the loop makes a pass (SIGCHLD does not wake it here;
// its end is noted ahead, while it runs, and the note is kept until it
// ends), so the moment the child is reaped shows when the loop woke up.
Clock::time_point gReapedAt;

TEST_F(MainLoopTest, PendingReloadWakesTheLoopWithNothingElseDue) {
    signal(SIGCHLD, SIG_DFL);
    char dir[] = "/tmp/darod-inotify-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    gInotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(gInotifyFd, 0);
    gDesktopWatch = inotify_add_watch(gInotifyFd, dir, IN_CREATE | IN_DELETE);
    ASSERT_GE(gDesktopWatch, 0);

    // The child ends while the loop sleeps with the reload pending.
    pid_t child = fork();
    if (child == 0) {
        usleep(100 * 1000);
        _exit(0);
    }
    gReapedAt = Clock::time_point{};
    ASSERT_TRUE(WatchChild(
        child, [](pid_t, int, void*) { gReapedAt = Clock::now(); }, nullptr));
    NotifyChildExited();
    DrainChildReaperPipe();
    std::string file = std::string(dir) + "/new-icon.desktop";
    ASSERT_TRUE(harness::WriteFile(file, "[Desktop Entry]\n"));

    auto start = Clock::now();
    EXPECT_TRUE(RunLoop(std::chrono::milliseconds(2500)));
    EXPECT_EQ(Unread(gInotifyFd), 0) << "the report was not read";
    ASSERT_NE(gReapedAt, Clock::time_point{}) << "the loop slept past the pending reload";
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(gReapedAt - start).count();
    EXPECT_LT(ms, 2000);

    UnwatchChild(child);
    close(gInotifyFd);
    gInotifyFd = -1;
    gDesktopWatch = -1;
    unlink(file.c_str());
    rmdir(dir);
}

int Unread(int fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

TEST_F(MainLoopTest, FifoIsReadOnlyWhileRemoteCommandsAreAllowed) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    RemoteCommand reader;
    reader.fd = fds[0];
    gRemoteCommand = &reader;
    const char line[] = "DAROD_TEST_NO_SUCH_FUNCTION\n";
    ASSERT_EQ(write(fds[1], line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));

    AllowRemoteCmd = false;
    EXPECT_TRUE(RunLoop(std::chrono::milliseconds(300)));
    EXPECT_EQ(Unread(fds[0]), static_cast<int>(sizeof line - 1)) << "the FIFO was read";

    AllowRemoteCmd = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunLoop(std::chrono::milliseconds(300)));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Unread(fds[0]), 0) << "the FIFO was not read";
    EXPECT_NE(err.find("DAROD_TEST_NO_SUCH_FUNCTION"), std::string::npos) << err;
    EXPECT_TRUE(AllowRemoteCmd) << "remote commands stayed off after the line ran";

    gRemoteCommand = nullptr;
    close(fds[0]);
    close(fds[1]);
}

void Nothing() {}

// A burst of changes in the desktop folder is read as it comes; the folder
// is loaded again once, after the burst.
TEST_F(MainLoopTest, TenChangesInASecondReloadTheFolderOnce) {
    harness::TempDir tmp;
    setenv("HOME", tmp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp / ".config").c_str(), 1);
    ResetZorDirs();
    std::string desktop = GetZorDir(ZOR_DIR_DESKTOP);
    ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
    UseDesktop = true;
    gInotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(gInotifyFd, 0);
    gDesktopWatch = inotify_add_watch(gInotifyFd, desktop.c_str(), kFolderWatchMask);
    ASSERT_GE(gDesktopWatch, 0);
    unsigned before = gFolderLoadCount;
    gTimer->SetTimeout(0, new GlobalCallback([] {
                           std::string d = GetZorDir(ZOR_DIR_DESKTOP);
                           for (int i = 0; i < 10; ++i)
                               harness::WriteFile(d + "/f" + std::to_string(i) + ".txt", "x");
                       }));
    EXPECT_TRUE(RunLoop(std::chrono::milliseconds(2500)));
    EXPECT_EQ(gFolderLoadCount - before, 1u);
    EXPECT_EQ(CountMenuItems(gDesktopItems), 10);
    ReleaseFolderMenus();
    close(gInotifyFd);
    gInotifyFd = -1;
    gDesktopWatch = -1;
    ResetZorDirs();
}

TEST(ClockStep, StepBackShiftsTheThreeQueuesOnce) {
    Timer main, switcher, dialog;
    gTimer = &main;
    gSwitcherTimer = &switcher;
    gDialogTimer = &dialog;
    for (Timer* t : {&main, &switcher, &dialog}) t->SetTimeout(10000, new GlobalCallback(Nothing));
    auto expiry = [](Timer& t) { return t.queue.head->item->sec; };
    const int64_t before = expiry(main);

    gReferenceTime = 1000000;
    TakeClockReading(1000000 - 3600);  // the clock went back an hour
    for (Timer* t : {&main, &switcher, &dialog}) EXPECT_EQ(expiry(*t), before - 3600);
    TakeClockReading(1000000 - 3600 + 1);  // time goes on: no further shift
    TakeClockReading(1000000 + 7200);      // a jump forward shifts nothing
    for (Timer* t : {&main, &switcher, &dialog}) EXPECT_EQ(expiry(*t), before - 3600);
    EXPECT_EQ(gReferenceTime, 1000000 + 7200);

    gSwitcherTimer = nullptr;  // queues that do not exist are skipped
    TakeClockReading(1000000);
    EXPECT_EQ(expiry(main), before - 3600 - 7200);
    EXPECT_EQ(expiry(switcher), before - 3600);
    gTimer = nullptr;
    gDialogTimer = nullptr;
}

}  // namespace

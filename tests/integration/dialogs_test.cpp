// dar-od's own dialogs seen from outside: the exit question asked through
// the command FIFO, answered with keys sent through XTEST or left to its
// countdown; the body's hints, the frame's layout, the focus, and windows
// that arrive while a question waits.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace harness;

namespace {

using Found = DialogWindows;

class DialogsTest : public WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        ASSERT_TRUE(harness::SetRcVariable(tree->system() + "/en.rar-orud", key, value));
    }

    void TearDown() override {
        x.reset();  // before the server goes
        WmTest::TearDown();
    }

    // The questions alone: no session manager and no exit dialog after them.
    void Start() {
        SetSetting("UseSM", "false");
        SetSetting("UseExitDialog", "false");
        StartWm();
        x = std::make_unique<XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        fifo = FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(WaitUntil([&] {
            struct stat st;
            return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        })) << wm->Log();
        client = x->CreateWindow(50, 60, 200, 100, "still-running");
        x->Map(client);
        ASSERT_TRUE(WaitManaged(*x, client)) << wm->Log();
    }

    Found WaitDialog(const std::string& prefix) { return harness::WaitDialog(x->dpy(), prefix); }

    bool DialogGone() {
        return WaitUntil([&] { return FindDialog(x->dpy(), "").body == 0; });
    }

    void Keys(const std::vector<std::string>& keys) {
        EXPECT_TRUE(SendKeys(xvfb->display(), keys));
    }

    Window Active() {
        auto w = x->GetWindows(x->root(), "_NET_ACTIVE_WINDOW");
        return w && !w->empty() ? (*w)[0] : 0;
    }

    void AskExit() { ASSERT_TRUE(WriteFifo(fifo, "ZORWM_EXIT\n")); }

    std::unique_ptr<XClient> x;
    std::string fifo;
    Window client = 0;
};

// The question's body and frame, the focus while it is shown and after, and
// the keys that keep dar-od running.
TEST_F(DialogsTest, ExitQuestionShowsItsBodyAndKeysKeepRunning) {
    Start();
    const Window before = Active();
    AskExit();
    Found d = WaitDialog("Confirm");
    ASSERT_NE(d.body, 0u) << wm->Log();
    EXPECT_EQ(d.name, "Confirm");
    EXPECT_TRUE(WaitUntil([&] { return Active() == d.body; }));
    Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(x->dpy(), d.body, &transientFor));
    EXPECT_EQ(transientFor, x->root());
    auto type = x->GetAtomNames(d.body, "_NET_WM_WINDOW_TYPE");
    ASSERT_TRUE(type);
    EXPECT_EQ((*type)[0], "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_TRUE(x->GetCardinals(d.body, "_NET_WM_WINDOW_OPACITY"));
    EXPECT_TRUE(x->GetCardinals(d.body, "_KDE_WM_WINDOW_SHADOW"));

    XWindowAttributes fa, ba;
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), d.frame, &fa));
    ASSERT_TRUE(XGetWindowAttributes(x->dpy(), d.body, &ba));
    EXPECT_EQ(ba.x, 3);
    EXPECT_EQ(ba.y, 22);
    EXPECT_EQ(ba.height, 90);
    EXPECT_EQ(fa.width, ba.width + 6);
    EXPECT_EQ(fa.height, ba.height + 25);
    // Centred on the 1280 x 1024 screen.
    EXPECT_NEAR(fa.x + fa.width / 2, 640, 2);
    EXPECT_NEAR(fa.y + fa.height / 2, 512, 2);

    Keys({"Escape"});
    EXPECT_TRUE(DialogGone()) << wm->Log();
    EXPECT_TRUE(wm->Alive());
    EXPECT_TRUE(WaitUntil([&] { return Active() == before; }));

    // Tab moves the focus to No; Return then answers No.
    AskExit();
    ASSERT_NE(WaitDialog("Confirm").body, 0u) << wm->Log();
    Keys({"Tab", "Return"});
    EXPECT_TRUE(DialogGone()) << wm->Log();
    EXPECT_TRUE(wm->Alive());

    // The focus starts on Yes again: Return exits.
    AskExit();
    ASSERT_NE(WaitDialog("Confirm").body, 0u) << wm->Log();
    Keys({"Return"});
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
}

TEST_F(DialogsTest, SpaceAnswersYes) {
    Start();
    AskExit();
    ASSERT_NE(WaitDialog("Confirm").body, 0u) << wm->Log();
    Keys({"space"});
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
}

// With a countdown of 2 s the title counts down and silence ends the
// question with its default answer (exit) after about 3 s.
TEST_F(DialogsTest, CountdownEndsTheQuestion) {
    SetSetting("DefaultConfirmDialogTimeout", "2");
    Start();
    AskExit();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_NE(WaitDialog("Confirm").body, 0u) << wm->Log();
    EXPECT_NE(WaitDialog("Confirm, 1 c.").body, 0u);
    EXPECT_NE(WaitDialog("Confirm, 0 c.").body, 0u);
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_GT(seconds, 2.5);
    EXPECT_LT(seconds, 5.0);
    expectRunningAtEnd = false;
}

long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = text.rfind(')');
    if (p == std::string::npos) return -1;
    std::istringstream fields(text.substr(p + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

// A window mapped and one resized while the question waits are handled
// (at the latest when it closes), and the open dialog costs no CPU.
TEST_F(DialogsTest, WindowsArrivingDuringAQuestionAreManagedAfterIt) {
    Start();
    AskExit();
    ASSERT_NE(WaitDialog("Confirm").body, 0u) << wm->Log();
    Window late = x->CreateWindow(300, 300, 120, 80, "late");
    x->Map(late);
    XResizeWindow(x->dpy(), client, 260, 140);
    x->Sync();
    const long before = CpuTicks(wm->pid());
    // The CPU a waiting dialog uses can only be measured over a time.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long after = CpuTicks(wm->pid());
    EXPECT_LT(after - before, 40) << "ticks used while the dialog waited";
    Keys({"Escape"});
    EXPECT_TRUE(DialogGone());
    EXPECT_TRUE(WaitManaged(*x, late)) << wm->Log();
    EXPECT_TRUE(WaitUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(x->dpy(), client, &a) && a.width == 260 && a.height == 140;
    })) << wm->Log();
}

// Without the session manager, saving the session says so and offers its
// settings; the settings program is missing here, which the error box says.
TEST_F(DialogsTest, NoSessionManagerOffersTheSettings) {
    SetSetting("UseSM", "false");
    Start();
    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_SAVE_SESSION\n"));
    Found d = WaitDialog("Confirm");
    ASSERT_NE(d.body, 0u) << wm->Log();
    Keys({"Return"});
    Found error = WaitDialog("Error");
    ASSERT_NE(error.body, 0u) << wm->Log();
    EXPECT_NE(wm->Log().find("Can't find 'zor-admin-session'"), std::string::npos) << wm->Log();
    Keys({"Escape"});
    EXPECT_TRUE(DialogGone());
    EXPECT_TRUE(wm->Alive());
}

// SIGTERM while an error box waits ends dar-od in order at once.
TEST_F(DialogsTest, TerminationEndsAnOpenErrorBox) {
    Start();
    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_SAVE_SESSION\n"));
    ASSERT_NE(WaitDialog("Confirm").body, 0u) << wm->Log();
    Keys({"Return"});
    ASSERT_NE(WaitDialog("Error").body, 0u) << wm->Log();
    EXPECT_EQ(StopGivesClientsBack(*wm, *x, {client}), "");
    expectRunningAtEnd = false;
}

// The power choices with only StandbyCmd set: Shift+Tab from Lock passes the
// disabled items and reaches Standby; Return runs the command.
TEST_F(DialogsTest, PostponeChoosesStandbyPastDisabledItems) {
    const std::string mark = tree->root() + "/standby-ran";
    SetSetting("StandbyCmd", "\"touch " + mark + "\"");
    Start();
    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_POSTPONE\n"));
    Found d = WaitDialog("Postpone session");
    ASSERT_NE(d.body, 0u) << wm->Log();
    Keys({"shift+Tab", "Return"});
    EXPECT_TRUE(DialogGone());
    EXPECT_TRUE(WaitUntil([&] { return access(mark.c_str(), F_OK) == 0; })) << wm->Log();
}

}  // namespace

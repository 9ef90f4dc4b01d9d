// Every named function sent through the command FIFO, bare and with odd
// arguments, while client windows are managed: the window manager logs
// what it refuses and stays up without a sanitizer report.
// clang-format off
#include "harness/darod.h"
// clang-format on

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "harness/dialog_probe.h"
#include "harness/fifo.h"
#include "harness/xclient.h"

using namespace harness;

namespace {

// The functions are sent in shards, each to a dar-od of its own, so that the
// shards run side by side and none takes long: shard k sends every
// kShards-th function, from the k-th on.
constexpr int kShards = 6;

class AuditRemoteFunctionsTest : public WmTest, public ::testing::WithParamInterface<int> {};

// Escape through XTEST from the test's own connection.
void EscapeKey(Display* dpy) {
    const KeyCode k = XKeysymToKeycode(dpy, XK_Escape);
    XTestFakeKeyEvent(dpy, k, True, CurrentTime);
    XTestFakeKeyEvent(dpy, k, False, CurrentTime);
    XSync(dpy, False);
}

TEST_P(AuditRemoteFunctionsTest, EveryFunctionWithOddArgumentsLeavesTheWmRunning) {
    // Nothing may end the session; the exit questions are off.
    std::string rc = tree->system() + "/en.rar-orud";
    std::string text = ReadFile(rc);
    for (const char* key : {"UseExitDialog", "UseConfirmDialog"}) {
        size_t p = text.find(std::string("\n") + key + " =");
        ASSERT_NE(p, std::string::npos) << key;
        text.replace(p + 1, text.find('\n', p + 1) - p - 1, std::string(key) + " = false");
    }
    ASSERT_TRUE(WriteFile(rc, text));
    StartWm();
    std::string fifo = FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(WaitUntil([&] {
        struct stat st;
        return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    })) << wm->Log();

    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    Window a = x.CreateWindow(10, 10, 200, 150, "first", "first", "First");
    Window b = x.CreateWindow(300, 200, 200, 150, "second", "second", "Second");
    x.Map(a);
    x.Map(b);
    ASSERT_TRUE(x.WaitFor([&] { return x.Parent(a) != x.root() && x.Parent(b) != x.root(); }))
        << wm->Log();

    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_FUNC_LIST\n"));
    ASSERT_TRUE(
        WaitUntil([&] { return wm->Out().find("ZORWM_TRAY_TOGGLE") != std::string::npos; }));
    std::istringstream out(wm->Out());
    std::string line;
    std::vector<std::string> names;
    while (std::getline(out, line))
        if (line.rfind("    ZORWM_", 0) == 0) names.push_back(line.substr(4));
    ASSERT_GT(names.size(), 100u);

    // Functions that end or replace the session, lock it, switch users,
    // or stop, kill or close the test's own clients; the switcher's pointer
    // mode waits for a click (or an entry thrown out, which closes a client).
    const std::set<std::string> skipped = {"ZORWM_EXIT",
                                           "ZORWM_LOGOUT",
                                           "ZORWM_REBOOT",
                                           "ZORWM_SHUTDOWN",
                                           "ZORWM_RESTART",
                                           "ZORWM_KILL",
                                           "ZORWM_CLOSE",
                                           "ZORWM_STOP_CONT",
                                           "ZORWM_LOCK",
                                           "ZORWM_STANDBY",
                                           "ZORWM_SUSPEND",
                                           "ZORWM_HIBERNATE",
                                           "ZORWM_CHANGE_USER",
                                           "ZORWM_CHANGE_USER_IN_WIN",
                                           "ZORWM_CHANGE_USER_IN_CONSOLE",
                                           "ZORWM_CHANGE_USER_IN_REMOTE",
                                           "ZORWM_POSTPONE",
                                           "ZORWM_RUN_ONE_MORE",
                                           "ZORWM_SWALLOW",
                                           "ZORWM_DPMS_OFF",
                                           "ZORWM_DPMS_TOGGLE",
                                           "ZORWM_SWITCHER_TOGGLE"};
    const char* const args[] = {
        "",   " ",    " first", " Second", " 0",      " -1",      " 99999999999",
        " 2", " a|b", " |",     " x y z",  " %s%n%s", " ../../x", " 18446744073709551617"};
    int sent = 0, index = 0;
    std::chrono::steady_clock::time_point lastKey{};
    for (const std::string& name : names) {
        if (skipped.count(name)) continue;
        if (index++ % kShards != GetParam()) continue;
        std::string batch;
        for (const char* arg : args) batch += name + arg + "\n";
        ASSERT_TRUE(WriteFifo(fifo, batch)) << name;
        // One marker per function: it is logged once everything before it ran.
        std::string marker = "AUDIT_DONE_" + std::to_string(++sent);
        ASSERT_TRUE(WriteFifo(fifo, marker + "\n"));
        // A question or error box that a function shows is answered with
        // Escape once it holds the focus. A function may show one box per
        // odd argument, each logged: the wait starts again whenever the log
        // grows, and fails only when dar-od makes no progress.
        std::string log = wm->Log();
        while (log.find("'" + marker + "'") == std::string::npos && wm->Alive()) {
            const size_t before = log.size();
            ASSERT_TRUE(WaitUntil(
                [&] {
                    DialogWindows d = FindDialog(x.dpy(), "");
                    auto active = x.GetWindows(x.root(), "_NET_ACTIVE_WINDOW");
                    const auto now = std::chrono::steady_clock::now();
                    if (d.body && active && !active->empty() && (*active)[0] == d.body &&
                        now - lastKey > std::chrono::milliseconds(100)) {
                        EscapeKey(x.dpy());
                        lastKey = now;
                    }
                    log = wm->Log();
                    return log.size() != before || !wm->Alive();
                },
                std::chrono::seconds(20)))
                << "no answer after " << name << "\n"
                << log;
        }
        ASSERT_TRUE(wm->Alive()) << "died after " << name << "\n" << wm->Log();
        ASSERT_EQ(wm->Problems(), "") << "after " << name;
    }
    EXPECT_GT(index, 150);
    EXPECT_GE(sent, index / kShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, AuditRemoteFunctionsTest, ::testing::Range(0, kShards));

}  // namespace

// Signals sent to a running dar-od: orderly end, restart in place, and the
// crash path with its automatic restart and failure count.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/fifo.h"
#include "harness/xclient.h"

using harness::CountInLog;
using harness::FifoPath;
using harness::WmTest;

namespace {

class SignalsTest : public WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc);
        size_t p = text.find("\n" + key + " =");
        if (p != std::string::npos) {
            size_t end = text.find('\n', p + 1);
            text.replace(p + 1, end - p - 1, key + " = " + value);
        } else {
            text += "\n[Variables]\n" + key + " = " + value + "\n";
        }
        ASSERT_TRUE(harness::WriteFile(rc, text));
    }

    // Started, with the FIFO open (the last step before the main loop that
    // the signals rely on).
    // With dar-od's own programs where it looks for them, the signals travel
    // through duz-ezavez and the FIFO.
    void StartReady(const std::vector<std::string>& args = {}) {
        std::string tools = DUZ_EZAVEZ_BINARY;
        StartWm(args, {{"ZOR_BIN_DIR", tools.substr(0, tools.rfind('/'))}});
        fifo = FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(harness::WaitUntil([&] { return access(fifo.c_str(), F_OK) == 0; }))
            << wm->Log();
    }

    // Waits for the n-th restart line and for the new image to be ready.
    void WaitForRestart(size_t n) {
        ASSERT_TRUE(harness::WaitUntil([&] { return CountInLog(wm->Log(), "restart \"") >= n; },
                                       std::chrono::seconds(20)))
            << wm->Log();
        ASSERT_TRUE(harness::WaitUntil(
            [&] {
                return access(fifo.c_str(), F_OK) == 0 &&
                       harness::RootIsRedirected(xvfb->display());
            },
            std::chrono::seconds(20)))
            << wm->Log();
        // The new process reads the FIFO again once its loop runs.
        ASSERT_TRUE(harness::WaitUntil([&] {
            return harness::WriteFifo(fifo, "ZORWM_PING_" + std::to_string(n) + "\n") &&
                   wm->Log().find("invalid function name: 'ZORWM_PING_" + std::to_string(n)) !=
                       std::string::npos;
        })) << wm->Log();
    }

    std::string RestartLine(size_t n) {
        std::string log = wm->Log();
        size_t p = 0;
        for (size_t i = 0; i < n; ++i) {
            p = log.find("restart \"", i ? p + 1 : 0);
            if (p == std::string::npos) return "";
        }
        return log.substr(p, log.find('\n', p) - p);
    }

    std::string fifo;
};

TEST_F(SignalsTest, TerminationSignalsEndInOrder) {
    // Sent by another process, SIGILL and SIGABRT ask for an end like SIGTERM.
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGILL, SIGABRT}) {
        SCOPED_TRACE(strsignal(sig));
        StartReady();
        ASSERT_EQ(kill(wm->pid(), sig), 0);
        EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
        EXPECT_NE(access(fifo.c_str(), F_OK), 0) << "FIFO left behind";
        EXPECT_EQ(wm->Problems(), "") << wm->Log();
        EXPECT_EQ(wm->Log().find("Can't start duz-ezavez"), std::string::npos) << wm->Log();
        if (HasFailure()) break;
        // The server lets go of the old connection's redirection first.
        ASSERT_TRUE(
            harness::WaitUntil([&] { return !harness::RootIsRedirected(xvfb->display()); }));
        wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    }
    expectRunningAtEnd = false;
}

TEST_F(SignalsTest, HangUpRestartsTheSameProcess) {
    StartReady({"-q"});
    pid_t pid = wm->pid();
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    WaitForRestart(1);
    EXPECT_TRUE(wm->Alive());
    EXPECT_EQ(wm->pid(), pid);
    EXPECT_EQ(wm->Log().find("Can't start duz-ezavez"), std::string::npos) << wm->Log();
    std::string line = RestartLine(1);
    EXPECT_NE(line.find(" -q "), std::string::npos) << line;
    EXPECT_NE(line.find(" -r "), std::string::npos) << line;
    EXPECT_EQ(line.find(" -c "), std::string::npos) << line;
    // A second restart does not pile up the marker.
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    WaitForRestart(2);
    EXPECT_EQ(CountInLog(RestartLine(2), " -r "), 1u) << RestartLine(2);
}

// A session started with a program to run: the restart's own options go
// before the program's words, which the program gets unchanged.
TEST_F(SignalsTest, HangUpRestartOfAnExecSessionKeepsTheProgramsWords) {
    std::string record = tree->root() + "/exec-args";
    std::string program = tree->root() + "/record-args";
    ASSERT_TRUE(harness::WriteFile(program, "#!/bin/sh\necho \"$*\" >> " + record + "\n"));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    StartReady({"-q", "--exec", program, "one"});
    ASSERT_TRUE(harness::WaitUntil([&] { return access(record.c_str(), F_OK) == 0; })) << wm->Log();
    pid_t pid = wm->pid();
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    WaitForRestart(1);
    EXPECT_EQ(wm->pid(), pid);
    std::string line = RestartLine(1);
    size_t restartMark = line.find(" -r ");
    size_t exec = line.find(" --exec ");
    ASSERT_NE(restartMark, std::string::npos) << line;
    ASSERT_NE(exec, std::string::npos) << line;
    EXPECT_LT(restartMark, exec) << line;
    EXPECT_EQ(line.find(" -r ", exec), std::string::npos) << line;
    // Whenever the program runs, it gets its own words only.
    std::istringstream runs(harness::ReadFile(record));
    for (std::string words; std::getline(runs, words);) EXPECT_EQ(words, "one");
}

// A session killed outright leaves its semaphore; the next session asks
// the concurrent-session question once, goes on, and removes it at its end,
// so that the session after that is not asked again.
TEST_F(SignalsTest, SemaphoreLeftByAKillGoesAtTheNextOrderlyEnd) {
    const std::string semaphore = "/dev/shm/sem.user_" + std::to_string(getuid()) + "_label_" +
                                  tree->env("")["ZOR_MAC_LABEL"];
    StartReady();
    ASSERT_EQ(access(semaphore.c_str(), F_OK), 0) << semaphore;
    ASSERT_EQ(kill(wm->pid(), SIGKILL), 0);
    wm->WaitExit();
    ASSERT_EQ(access(semaphore.c_str(), F_OK), 0) << "the killed session's semaphore is gone";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
        StartReady();
        harness::XClient x(xvfb->display());
        ASSERT_TRUE(x.ok());
        if (run == 0) {
            // Asked once: going on.
            ASSERT_NE(harness::WaitDialog(x.dpy(), "Confirm").body, 0u) << wm->Log();
            ASSERT_TRUE(harness::SendKeys(xvfb->display(), {"Return"}));
        }
        ASSERT_TRUE(harness::WaitUntil([&] {
            return harness::WriteFifo(fifo, "ZORWM_READY\n") &&
                   wm->Log().find("invalid function name: 'ZORWM_READY'") != std::string::npos;
        })) << wm->Log();
        EXPECT_EQ(harness::FindDialog(x.dpy(), "").body, 0u) << "asked again";
        EXPECT_EQ(wm->Stop(), 0) << wm->Log();
        EXPECT_NE(access(semaphore.c_str(), F_OK), 0) << "semaphore left after an orderly end";
    }
    expectRunningAtEnd = false;
}

TEST_F(SignalsTest, CrashRestartsAndCountsFailures) {
    StartReady();
    pid_t pid = wm->pid();
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    WaitForRestart(1);
    EXPECT_EQ(wm->pid(), pid);
    std::string log = wm->Log();
    EXPECT_NE(log.find("dar-od: Segmentation fault"), std::string::npos) << log;
    EXPECT_NE(log.find("Automatically restarting..."), std::string::npos) << log;
    EXPECT_NE(RestartLine(1).find(" -r  -c  1 "), std::string::npos) << RestartLine(1);
    // The restarted image takes its own session's semaphore over instead of
    // asking whether to run a second session.
    ASSERT_TRUE(harness::WaitUntil([&] {
        return wm->Log().find("taken over by the restarted window manager") != std::string::npos;
    })) << wm->Log();
    EXPECT_EQ(wm->Log().find("concurrent session"), std::string::npos) << wm->Log();

    ASSERT_EQ(kill(pid, SIGBUS), 0);
    WaitForRestart(2);
    EXPECT_NE(wm->Log().find("dar-od: Bus error"), std::string::npos);
    EXPECT_NE(RestartLine(2).find(" -r  -c  2 "), std::string::npos) << RestartLine(2);

    ASSERT_EQ(kill(pid, SIGFPE), 0);
    WaitForRestart(3);
    EXPECT_NE(RestartLine(3).find(" -r  -c  3 "), std::string::npos) << RestartLine(3);

    // The count has reached MaxRestartOnFailureCount (3): the next crash ends.
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    EXPECT_EQ(wm->WaitExit(), 66) << wm->Log();
    EXPECT_NE(wm->Log().find("Failure count reaches maximum 3. Start dar-od again."),
              std::string::npos)
        << wm->Log();
    EXPECT_NE(access(fifo.c_str(), F_OK), 0) << "FIFO left behind";
    expectRunningAtEnd = false;
}

TEST_F(SignalsTest, CrashWithoutAutomaticRestartEndsWithOne) {
    SetSetting("MaxRestartOnFailureCount", "0");
    StartReady();
    ASSERT_EQ(kill(wm->pid(), SIGSEGV), 0);
    EXPECT_EQ(wm->WaitExit(), 1) << wm->Log();
    EXPECT_EQ(wm->Log().find("restart \""), std::string::npos);
    expectRunningAtEnd = false;
}

// A restarted image can come up before the server has dropped the old
// image's claim of the root: it waits for the claim to go instead of ending
// as if another window manager ran. Here another client holds the root until
// the new image has set its session marker, right before its claim.
TEST_F(SignalsTest, RestartedImageWaitsForTheOldClaimToGo) {
    harness::XClient old(xvfb->display());
    ASSERT_TRUE(old.ok());
    XSelectInput(old.dpy(), old.root(), SubstructureRedirectMask);
    old.Sync();
    ASSERT_TRUE(wm->Start({"-r"}));
    ASSERT_TRUE(old.WaitFor([&] { return old.GetString(old.root(), "ZOR_SESSION").has_value(); }))
        << wm->Log();
    XSelectInput(old.dpy(), old.root(), NoEventMask);
    old.Sync();
    EXPECT_TRUE(wm->WaitForRedirect()) << wm->Log();
    EXPECT_EQ(wm->Log().find("Another window manager is already running"), std::string::npos)
        << wm->Log();
}

TEST_F(SignalsTest, LosingTheDisplayEndsWithOne) {
    StartReady();
    xvfb.reset();
    EXPECT_EQ(wm->WaitExit(), 1) << wm->Log();
    EXPECT_NE(wm->Log().find("Fatal X I/O error catched!"), std::string::npos) << wm->Log();
    EXPECT_NE(access(fifo.c_str(), F_OK), 0) << "FIFO left behind";
    expectRunningAtEnd = false;
}

}  // namespace

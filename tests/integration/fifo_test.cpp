// The command FIFO of a running dar-od: where it lives, how lines are read,
// and the end of the window manager through duz-ezavez.
#include "harness/fifo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/xclient.h"

using harness::CountInLog;
using harness::FifoPath;
using harness::WmTest;
using harness::WriteFifo;

namespace {

class FifoTest : public WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc);
        size_t p = text.find("\n" + key + " =");
        if (p != std::string::npos) {
            size_t end = text.find('\n', p + 1);
            text.replace(p + 1, end - p - 1, key + " = " + value);
        } else {
            size_t vars = text.find("[Variables]\n");
            ASSERT_NE(vars, std::string::npos);
            text.insert(vars + 12, key + " = " + value + "\n");
        }
        ASSERT_TRUE(harness::WriteFile(rc, text));
    }

    // The exit asks nothing, so that ZORWM_EXIT ends the session at once.
    void NoExitQuestions() {
        SetSetting("UseExitDialog", "false");
        SetSetting("UseConfirmDialog", "false");
    }

    void StartWithFifo() {
        StartWm();
        fifo = FifoPath(*tree, xvfb->display());
        ASSERT_TRUE(harness::WaitUntil([&] {
            struct stat st;
            return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        })) << "no FIFO at "
            << fifo << "\n"
            << wm->Log();
    }

    // Sends the bytes and waits until the log shows the line expected.
    void Send(const std::string& bytes, const std::string& expectInLog) {
        size_t before = CountInLog(wm->Log(), expectInLog);
        ASSERT_TRUE(WriteFifo(fifo, bytes)) << fifo;
        EXPECT_TRUE(harness::WaitUntil([&] { return CountInLog(wm->Log(), expectInLog) > before; }))
            << "expected '" << expectInLog << "'\n"
            << wm->Log();
    }

    std::string fifo;
};

TEST_F(FifoTest, IsAPrivateFifoThatExistsOnlyWhileDarOdRuns) {
    std::string path = FifoPath(*tree, xvfb->display());
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    StartWithFifo();

    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
    std::string folder = fifo.substr(0, fifo.rfind('/'));
    EXPECT_EQ(folder.rfind(tree->run(), 0), 0u) << "FIFO outside the user's run folder";
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_NE(access(fifo.c_str(), F_OK), 0) << "FIFO left behind";
}

TEST_F(FifoTest, ReplacesWhatLiesAtItsPath) {
    // A stale FIFO or a file at the path from an earlier run is replaced.
    std::string path = FifoPath(*tree, xvfb->display());
    mkdir((tree->run() + "/dar-od").c_str(), 0700);
    ASSERT_TRUE(harness::WriteFile(path, "stale"));
    StartWithFifo();
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(FifoTest, LinesOfOneWriteRunInOrder) {
    StartWithFifo();
    Send("ZORWM_FIRST\nZORWM_NONE\nZORWM_SECOND\n", "invalid function name: 'ZORWM_SECOND'");
    std::string log = wm->Log();
    size_t first = log.find("invalid function name: 'ZORWM_FIRST'");
    size_t second = log.find("invalid function name: 'ZORWM_SECOND'");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(first, second);
}

TEST_F(FifoTest, BadLinesAreLoggedAndDropped) {
    StartWithFifo();
    struct Case {
        std::string bytes;
        std::string log;
    } cases[] = {
        {"\n", "invalid function name: ''"},
        {" ZORWM_LOCK\n", "invalid function name: ''"},
        {"zorwm_none\n", "invalid function name: 'zorwm_none'"},
        {"ZORWM_NONE\r\n", "invalid function name: 'ZORWM_NONE\r'"},
        {"ZORWM_MOVE xterm\n", "not supported command 'ZORWM_MOVE' as a remote command"},
        {"ZORWM_EXEC_ICON\n", "not supported command 'ZORWM_EXEC_ICON' as a remote command"},
        {"ZORWM_UPDATE_PAGER\n", "not supported command 'ZORWM_UPDATE_PAGER' as a remote command"},
        {"ZORWM_NONE", "too long remote command; command must be terminated by '\n'"},
        {std::string(4096, 'x'), "too long remote command; command must be terminated by '\n'"},
        {"ZORWM_HEAD\nZORWM_TA", "incomplete remote command is discarded"},
        // The tail of the dropped command arrives as a line of its own.
        {"IL\n", "invalid function name: 'IL'"},
    };
    for (const Case& c : cases) Send(c.bytes, c.log);
    EXPECT_NE(wm->Log().find("invalid function name: 'ZORWM_HEAD'"), std::string::npos);
    EXPECT_EQ(wm->Log().find("'ZORWM_TA'"), std::string::npos);
}

TEST_F(FifoTest, FunctionListGoesToStandardOutput) {
    StartWithFifo();
    Send("ZORWM_FUNC_LIST with an argument\n", "Available functions: ");
    ASSERT_TRUE(harness::WaitUntil(
        [&] { return wm->Out().find("ZORWM_TRAY_TOGGLE") != std::string::npos; }));
    std::istringstream out(wm->Out());
    std::string line;
    std::vector<std::string> names;
    while (std::getline(out, line))
        if (line.rfind("    ZORWM_", 0) == 0) names.push_back(line.substr(4));
    ASSERT_EQ(names.size(), 186u) << wm->Out();
    EXPECT_EQ(names.front(), "ZORWM_NONE");
    EXPECT_EQ(names[1], "ZORWM_SEPARATOR");
    EXPECT_EQ(names.back(), "ZORWM_TRAY_TOGGLE");
    EXPECT_EQ(wm->Log().find("ZORWM_TRAY_TOGGLE"), std::string::npos) << "names went to the log";
}

TEST_F(FifoTest, ExitThroughDuzEzavezEndsWithZeroAndRemovesTheFifo) {
    NoExitQuestions();
    StartWithFifo();

    // A client window; once dar-od frames windows it must be given back.
    harness::XClient client(xvfb->display());
    ASSERT_TRUE(client.ok());
    Window w = client.CreateWindow(50, 60, 200, 100, "fifo-exit");
    client.Map(w);
    client.Sync();
    // Framed, placed and shown: the geometry read below is the final one.
    ASSERT_TRUE(harness::WaitManaged(client, w)) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(client)) << wm->Log();

    // The client's size and its frame's outer corner.
    int x0 = 0, y0 = 0, fx = 0, fy = 0;
    unsigned w0 = 0, h0 = 0, fw = 0, fh = 0;
    ASSERT_TRUE(client.RootGeometry(w, &x0, &y0, &w0, &h0));
    ASSERT_TRUE(harness::LocalGeometry(client, harness::TopLevelOf(client, w), &fx, &fy, &fw, &fh));

    harness::RunResult r =
        harness::Run({DUZ_EZAVEZ_BINARY, "ZORWM_EXIT"}, tree->env(xvfb->display()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_NE(access(fifo.c_str(), F_OK), 0) << "FIFO left behind";
    EXPECT_TRUE(client.WaitFor([&] { return client.Parent(w) == client.root(); }))
        << "client window not given back to the root";
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0;
    ASSERT_TRUE(harness::LocalGeometry(client, w, &x, &y, &width, &height, &border));
    EXPECT_EQ(border, 1u) << "the client's own border is back";
    // The outer corner goes where the frame's was (NorthWest gravity).
    EXPECT_EQ(x, fx);
    EXPECT_EQ(y, fy);
    EXPECT_EQ(width, w0);
    EXPECT_EQ(height, h0);
}

// With the shipped settings the exit asks whether to leave the running
// applications; without a dialog the question takes the answer its
// countdown would give, and the session ends.
TEST_F(FifoTest, ExitWithTheShippedQuestionsTakesTheDefaultAnswer) {
    StartWithFifo();
    harness::XClient client(xvfb->display());
    ASSERT_TRUE(client.ok());
    Window w = client.CreateWindow(50, 60, 200, 100, "still-running");
    client.Map(w);
    ASSERT_TRUE(harness::WaitManaged(client, w)) << wm->Log();

    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_EXIT\n"));
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_NE(wm->Log().find("Some applications are still running.  Really exit? (no dialog "
                             "available, default answer 0)"),
              std::string::npos)
        << wm->Log();
    EXPECT_TRUE(client.WaitFor([&] { return client.Parent(w) == client.root(); }));
}

TEST_F(FifoTest, ExitRunsTheShutdownCommandAndKillAtExitCommand) {
    NoExitQuestions();
    std::string halted = tree->root() + "/halted";
    std::string killed = tree->root() + "/killed-";
    SetSetting("StopCmd", "\"touch " + halted + "\"");
    SetSetting("KillAtExitCmd", "\"touch " + killed + "%d\"");
    StartWithFifo();
    pid_t pid = wm->pid();
    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_SHUTDOWN\n"));
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    EXPECT_TRUE(harness::WaitUntil([&] { return access(halted.c_str(), F_OK) == 0; })) << wm->Log();
    std::string withPid = killed + std::to_string(pid);
    EXPECT_TRUE(harness::WaitUntil([&] { return access(withPid.c_str(), F_OK) == 0; }))
        << wm->Log();
}

}  // namespace

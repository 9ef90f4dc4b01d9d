// The command FIFO of a running dar-od: where it lives, how lines are read,
// and the end of the window manager through duz-ezavez.
#include "harness/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "harness/darod.h"
#include "harness/exit_dialog.h"
#include "harness/managed.h"
#include "harness/xclient.h"
#include "zorcore/command_fifo.h"

using harness::CountInLog;
using harness::FifoPath;
using harness::WmTest;
using harness::WriteFifo;

namespace {

class FifoTest : public WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        ASSERT_TRUE(harness::SetRcVariable(tree->system() + "/en.rar-orud", key, value));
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
    // The FIFO folder is the user's, shared by the tests running beside
    // this one: a dar-od killed by another test on an earlier server of
    // the same number may have left its FIFO at this path.
    std::string path = FifoPath(*tree, xvfb->display());
    unlink(path.c_str());
    StartWithFifo();

    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
    std::string folder = fifo.substr(0, fifo.rfind('/'));
    EXPECT_EQ(folder, harness::FifoFolder()) << "FIFO outside the user's FIFO folder";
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
    mkdir(harness::FifoFolder().c_str(), 0700);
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
    };
    for (const Case& c : cases) Send(c.bytes, c.log);
}

// A line may come in pieces: its start waits for the rest.
TEST_F(FifoTest, ALineSplitOverWritesRunsWhole) {
    StartWithFifo();
    Send("ZORWM_HEAD\nZORWM_TA", "invalid function name: 'ZORWM_HEAD'");
    Send("IL\n", "invalid function name: 'ZORWM_TAIL'");
    EXPECT_EQ(wm->Log().find("'ZORWM_TA'"), std::string::npos) << wm->Log();
    EXPECT_EQ(wm->Log().find("'IL'"), std::string::npos) << wm->Log();
}

// A long line is one line: no piece of it runs on its own. One over the
// limit is dropped whole with one log line; the line after it runs.
TEST_F(FifoTest, LongLinesNeverRunInPieces) {
    StartWithFifo();
    const std::string tooLong = "too long remote command";
    struct Case {
        size_t length;
        const char* after;
    } cases[] = {{5000, "ZORWM_AFTER_5000"}, {20000, "ZORWM_AFTER_20000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Whatever would begin a second read of the FIFO is a function name
        // of its own, and so are the bytes at every later read boundary.
        std::string line(4096, 'x');
        while (line.size() < c.length) {
            std::string piece = "ZORWM_PIECE_" + std::to_string(line.size() / 4096);
            line += piece + std::string(4096 - piece.size(), 'x');
        }
        line.resize(c.length);
        size_t dropsBefore = CountInLog(wm->Log(), tooLong);
        size_t namesBefore = CountInLog(wm->Log(), "invalid function name: 'x");
        Send(line + "\n" + c.after + "\n", std::string("invalid function name: '") + c.after + "'");
        std::string log = wm->Log();
        EXPECT_EQ(log.find("'ZORWM_PIECE_"), std::string::npos) << "a piece ran";
        size_t logged = (CountInLog(log, tooLong) - dropsBefore) +
                        (CountInLog(log, "invalid function name: 'x") - namesBefore);
        EXPECT_EQ(logged, 1u) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        if (c.length >= kCommandLineMax) {
            EXPECT_EQ(CountInLog(log, tooLong) - dropsBefore, 1u);
        }
    }
}

// Writers that fill the FIFO faster than it is read, each line in one write:
// every line runs, whole and once.
TEST_F(FifoTest, LinesOfConcurrentWritersRunWhole) {
    StartWithFifo();
    constexpr int kLines = 400;
    auto name = [](int writer, int i) {
        char text[64];
        std::snprintf(text, sizeof text, "ZORWM_W%d_%04d_", writer, i);
        return std::string(text) + std::string(80, 'p');
    };
    auto writeAll = [&](int writer) {
        int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = true;
        for (int i = 0; i < kLines && ok; ++i) {
            std::string line = name(writer, i) + "\n";
            ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        }
        close(fd);
        return ok;
    };
    size_t before = CountInLog(wm->Log(), "invalid function name: ");
    bool ok1 = false, ok2 = false;
    std::thread one([&] { ok1 = writeAll(1); });
    std::thread two([&] { ok2 = writeAll(2); });
    one.join();
    two.join();
    ASSERT_TRUE(ok1 && ok2);
    ASSERT_TRUE(harness::WaitUntil([&] {
        return CountInLog(wm->Log(), "invalid function name: ") >= before + 2 * kLines;
    })) << wm->Log().substr(wm->Log().size() > 4000 ? wm->Log().size() - 4000 : 0);
    std::string log = wm->Log();
    EXPECT_EQ(CountInLog(log, "invalid function name: "), before + 2 * kLines);
    for (int writer = 1; writer <= 2; ++writer)
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(CountInLog(log, "invalid function name: '" + name(writer, i) + "'"), 1u)
                << name(writer, i);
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
    SetSetting("DefaultConfirmDialogTimeout", "1");
    StartWithFifo();
    harness::XClient client(xvfb->display());
    ASSERT_TRUE(client.ok());
    Window w = client.CreateWindow(50, 60, 200, 100, "still-running");
    client.Map(w);
    ASSERT_TRUE(harness::WaitManaged(client, w)) << wm->Log();

    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_EXIT\n"));
    // The exit dialog offers logging out first: Return takes it.
    EXPECT_TRUE(harness::AnswerExitDialog(tree->env(xvfb->display()), {"Return"})) << wm->Log();
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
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

// The programs dar-od starts get the default signal state and none of its
// descriptors: the shutdown command (a launched program) and the command
// run last at exit (a shell line) both report theirs.
TEST_F(FifoTest, ProgramsStartWithDefaultSignalsAndNoInheritedDescriptors) {
    NoExitQuestions();
    std::string script = tree->root() + "/report-state";
    ASSERT_TRUE(harness::WriteFile(script,
                                   "#!/bin/sh\n"
                                   "grep -E '^Sig(Ign|Blk):' /proc/self/status > \"$1.tmp\"\n"
                                   "ls -l /proc/self/fd/ > \"$1.fds\"\n"
                                   "grep -c -E ' ([3-9]|[1-9][0-9]+) -> (socket|pipe):' "
                                   "\"$1.fds\" >> \"$1.tmp\"\n"
                                   "mv \"$1.tmp\" \"$1\"\n"));
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    std::string launched = tree->root() + "/launched";
    std::string shell = tree->root() + "/shell";
    SetSetting("StopCmd", "\"" + script + " " + launched + "\"");
    SetSetting("KillAtExitCmd", "\"" + script + " " + shell + " %d\"");
    StartWithFifo();
    ASSERT_TRUE(WriteFifo(fifo, "ZORWM_SHUTDOWN\n"));
    EXPECT_EQ(wm->WaitExit(), 0) << wm->Log();
    expectRunningAtEnd = false;
    for (const std::string& file : {launched, shell}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(harness::WaitUntil([&] { return access(file.c_str(), F_OK) == 0; }))
            << wm->Log();
        // Signals 1 to 31 only: the C library's own signals above them
        // cannot be reset and keep what the session inherited.
        unsigned long long blocked = ~0ULL, ignored = ~0ULL;
        int inherited = -1;
        ASSERT_EQ(sscanf(harness::ReadFile(file).c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx\n%d",
                         &blocked, &ignored, &inherited),
                  3)
            << harness::ReadFile(file);
        EXPECT_EQ(blocked & 0x7fffffffULL, 0u) << harness::ReadFile(file);
        EXPECT_EQ(ignored & 0x7fffffffULL, 0u) << harness::ReadFile(file);
        EXPECT_EQ(inherited, 0) << harness::ReadFile(file);
    }
}

}  // namespace

// What a started program gets from the window manager: a session of its
// own, /dev/null as input, default signals with nothing blocked, no
// descriptor of ours, its working folder, the launch environment with its
// own pid in the start-up identifier, and a text file without an
// interpreter line run by /bin/sh. Read from /proc of a real child.
#include "core/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/launch_record.h"
#include "harness/process.h"
#include "zorcore/dirs.h"

namespace {

// Returns the value of one line of the status file, or "" if the process or the key is not there.
// The leading newline ties the key to the start of a line, so the very first line cannot be looked
// up.
std::string ProcLine(pid_t pid, const char* key) {
    std::string status = harness::ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find(std::string("\n") + key + ":");
    if (at == std::string::npos) return "";
    // The + 2 steps over the newline and the colon: for SigBlk the search starts 8 characters
    // after at, on the tab before the value.
    size_t start = status.find_first_not_of(" \t", at + std::strlen(key) + 2);
    return status.substr(start, status.find('\n', start) - start);
}

// Splits the NUL-separated block into entries, keeping duplicates, so a caller can count them. The
// kernel shows the environment handed over at exec, not later changes by setenv.
std::vector<std::string> ProcEnviron(pid_t pid) {
    std::string all = harness::ReadFile("/proc/" + std::to_string(pid) + "/environ");
    std::vector<std::string> out;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\0', at);
        // The last entry may lack its NUL; it then runs to the end of the block.
        if (end == std::string::npos) end = all.size();
        out.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Lists open descriptors below 256 as "number=target", in rising order. Closed numbers are
// skipped, so an index in the result need not equal the descriptor, which is why the number is
// part of the entry.
std::vector<std::string> ProcFds(pid_t pid) {
    std::vector<std::string> out;
    for (int fd = 0; fd < 256; ++fd) {
        std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        char target[512];
        // readlink adds no terminator; one byte of the buffer is held back for it.
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n < 0) continue;
        target[n] = '\0';
        out.push_back(std::to_string(fd) + "=" + target);
    }
    return out;
}

std::string Cwd(pid_t pid) {
    char target[512];
    std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n < 0 ? "" : std::string(target, static_cast<size_t>(n));
}

// Puts the test process into a state that would leak into a carelessly started child, then offers
// the checks that it did not. Children noted in the list are killed and collected in TearDown,
// even after a failed assertion.
class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp / "home").c_str(), 0700);
        setenv("HOME", (tmp / "home").c_str(), 1);
        ResetZorDirs();
        // The space is deliberate input: the start-up identifier is expected to carry spawn_host
        // instead.
        std::snprintf(gHostName, sizeof gHostName, "spawn host");
        InitChildReaper();
        // What the window manager's own state looks like to a child that
        // was not prepared: handlers, ignored and blocked signals, and a
        // descriptor that is not close-on-exec.
        struct sigaction ignore {};
        // Unlike handlers, which exec resets to the default, an ignored signal stays ignored in
        // the new program. The same holds for the blocked mask below.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR1, &ignore, &oldUsr1);
        sigaction(SIGPIPE, &ignore, &oldPipe);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR2);
        sigprocmask(SIG_BLOCK, &block, &oldMask);
        // Opened without O_CLOEXEC, so it would survive the exec unless the child closes it.
        stray = open("/dev/zero", O_RDONLY);
    }
    void TearDown() override {
        for (pid_t pid : children) {
            // Only positive pids may be in the list: kill with -1 would signal every process the
            // user may reach. Whoever adds a pid checks it first.
            kill(pid, SIGKILL);
            int status;
            waitpid(pid, &status, 0);
        }
        PurgeLaunchRecords(0);
        close(stray);
        sigaction(SIGUSR1, &oldUsr1, nullptr);
        sigaction(SIGPIPE, &oldPipe, nullptr);
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    }
    // The child has executed sleep and sleep has set itself up (it opens
    // files of its own before): it waits in the sleep's system call.
    bool Sleeps(pid_t pid) {
        if (pid <= 0) return false;
        // Noted before the wait, so the child is cleaned up even if it never reaches its sleep.
        children.push_back(pid);
        const std::string proc = "/proc/" + std::to_string(pid);
        return harness::WaitUntil(
            [&] {
                // Until the exec the child still carries the name of the test program. The kernel
                // ends the name with a newline.
                if (harness::ReadFile(proc + "/comm") != "sleep\n") return false;
                // The file starts with the number of the system call the process is blocked in;
                // atol stops at the blank after it.
                const long call = std::atol(harness::ReadFile(proc + "/syscall").c_str());
#ifdef SYS_pause
                if (call == SYS_pause) return true;  // "infinity"
#endif
                return call == SYS_clock_nanosleep || call == SYS_nanosleep;
            },
            std::chrono::seconds(10));
    }
    // Every check of a prepared child.
    void ExpectPrepared(pid_t pid, const std::string& input = "/dev/null") {
        // A process whose session id equals its own pid is the leader of a session of its own.
        EXPECT_EQ(getsid(pid), pid);
        EXPECT_EQ(harness::MaskWithoutLibcSignals(ProcLine(pid, "SigIgn")), 0u)
            << ProcLine(pid, "SigIgn");
        EXPECT_EQ(ProcLine(pid, "SigBlk"), "0000000000000000");
        EXPECT_EQ(ProcLine(pid, "SigCgt"), "0000000000000000");
        std::vector<std::string> fds = ProcFds(pid);
        // Guards the access to fds[0]; a failure leaves this helper only, and the calling test
        // goes on.
        ASSERT_GE(fds.size(), 1u);
        EXPECT_EQ(fds[0], "0=" + input);
        // The first character is the descriptor's first digit, so 3= to 9= fail here. A number
        // such as 10 starts with 1 and is left to the count below, which allows no more than three
        // entries.
        for (const std::string& fd : fds) EXPECT_LE(fd[0], '2') << fd;
        EXPECT_LE(fds.size(), 3u);
    }
    harness::TempDir tmp;
    std::vector<pid_t> children;
    struct sigaction oldUsr1 {
    }, oldPipe{};
    sigset_t oldMask{};
    int stray = -1;
};

TEST_F(SpawnTest, ALaunchedProgramIsPreparedAndCarriesItsOwnPid) {
    gDisplayName = const_cast<char*>(":77");
    std::string work = tmp / "work";
    mkdir(work.c_str(), 0700);
    // The session's variables reach the child; ours and our folder
    // answers stay as they are.
    unsetenv("XDG_CURRENT_DESKTOP");
    const char* docs = GetZorDir(ZOR_DIR_DOCUMENTS);
    ASSERT_NE(docs, nullptr);
    // A copy is needed next to the pointer: the later comparison shows whether the launch changed
    // the text the pointer refers to.
    const std::string docsBefore = docs;
    std::string line = "sleep infinity";
    pid_t pid = ExecCommand(line.c_str(), work.c_str(), true, true);
    ASSERT_TRUE(Sleeps(pid));
    EXPECT_EQ(std::getenv("XDG_CURRENT_DESKTOP"), nullptr);
    EXPECT_EQ(std::string(docs), docsBefore);
    ExpectPrepared(pid);
    EXPECT_EQ(Cwd(pid), work);
    std::vector<std::string> env = ProcEnviron(pid);
    // The number is the child's own pid, which exists only after the fork, so the identifier
    // cannot be finished before it.
    const std::string id = "DESKTOP_STARTUP_ID=spawn_host-" + std::to_string(pid);
    // Counted rather than just searched for, because an environment can hold the same name twice
    // and programs may then read the older value.
    int ids = 0, displays = 0;
    for (const std::string& e : env) {
        // rfind with position 0 tests for a prefix without searching the rest of the entry.
        if (e.rfind("DESKTOP_STARTUP_ID=", 0) == 0) {
            ++ids;
            EXPECT_EQ(e, id);
        }
        if (e.rfind("DISPLAY=", 0) == 0) {
            ++displays;
            EXPECT_EQ(e, "DISPLAY=:77");
        }
    }
    EXPECT_EQ(ids, 1);
    EXPECT_EQ(displays, 1);
    for (const std::string& wanted :
         {std::string("XDG_CURRENT_DESKTOP=zor"), "USERDOCDIR=" + docsBefore})
        EXPECT_NE(std::find(env.begin(), env.end(), wanted), env.end()) << wanted;
    // The window manager's own record must hold the same identifier the child was given, or the
    // two could not be matched.
    LaunchRecord* record = FindLaunchRecordByPid(pid);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string("DESKTOP_STARTUP_ID=") + record->startupId, id);
    // Clears the pointer to the literal so that later tests do not see this display.
    gDisplayName = nullptr;
}

TEST_F(SpawnTest, AHelperIsPreparedAlikeAndGetsTheDescriptorsHandedToIt) {
    int in[2], out[2];
    // With close-on-exec the four originals vanish in the child; only the duplicates on 0 and 1
    // remain, and ExpectPrepared would fail on any other.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    // Builds the text /proc shows for a pipe descriptor, with the inode as its identity. Both ends
    // of a pipe share that inode.
    auto pipeName = [](int fd) {
        struct stat st;
        fstat(fd, &st);
        return "pipe:[" + std::to_string(st.st_ino) + "]";
    };
    const char* argv[] = {"sleep", "infinity", nullptr};
    ChildSetup setup;
    setup.stdinFd = in[0];
    setup.stdoutFd = out[1];
    pid_t pid = SpawnProgram(argv, setup);
    ASSERT_TRUE(Sleeps(pid));
    ExpectPrepared(pid, pipeName(in[0]));
    std::vector<std::string> fds = ProcFds(pid);
    ASSERT_GE(fds.size(), 2u);
    EXPECT_EQ(fds[1], "1=" + pipeName(out[1]));
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST_F(SpawnTest, ATextFileWithoutInterpreterLineRunsThroughTheShell) {
    std::string out = tmp / "out";
    std::string script = tmp / "plain script";
    // The script reports its first argument and the argument count, so "ran one 1" proves that the
    // arguments arrive unshifted. The blank in its file name shows that the path stays one word.
    harness::WriteFile(script, "echo \"ran $1 $#\" > '" + out + "'\n");
    chmod(script.c_str(), 0755);
    const char* argv[] = {script.c_str(), "one", nullptr};
    // Starts at -1 so that the 0 expected below must have been written by SpawnProgram.
    int error = -1;
    pid_t pid = SpawnProgram(argv, {}, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    children.push_back(pid);
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(out) == "ran one 1\n"; },
                                   std::chrono::seconds(10)))
        << harness::ReadFile(out);
    // Through the launcher, as a command line and as an argument vector.
    for (int round = 0; round < 2; ++round) {
        // Without this the second round would be satisfied at once by the first round's "ran two
        // 1".
        unlink(out.c_str());
        const char* words[] = {script.c_str(), "two", nullptr};
        // The command line needs quotes because of the blank in the path; the argument vector
        // passes it as it is.
        pid_t launched = round == 0
                             ? ExecCommand(("'" + script + "' two").c_str(), nullptr, true, false)
                             : ExecArgv(words, nullptr, true, false);
        ASSERT_GT(launched, 0) << round;
        children.push_back(launched);
        EXPECT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(out) == "ran two 1\n"; },
                                       std::chrono::seconds(10)))
            << round << ": " << harness::ReadFile(out);
    }
}

TEST_F(SpawnTest, AProgramThatCannotBeExecutedIsReportedAndReaped) {
    std::string plain = tmp / "plain";
    harness::WriteFile(plain, "#!/bin/sh\nexit 0\n");
    // Without an execute bit the exec is refused with EACCES, for root too, although the
    // interpreter line is fine.
    chmod(plain.c_str(), 0644);
    struct Case {
        const char* program;
        int error;
    } cases[] = {{plain.c_str(), EACCES},
                 {"/nonexistent/program", ENOENT},
                 {"no-such-program-anywhere", ENOENT}};
    for (const Case& c : cases) {
        const char* argv[] = {c.program, nullptr};
        int error = 0;
        EXPECT_EQ(SpawnProgram(argv, {}, &error), -1) << c.program;
        EXPECT_EQ(error, c.error) << c.program;
    }
    // Nothing is left for the reaper.
    siginfo_t info{};
    // waitid fails when the process has no children at all; with WNOHANG it would return 0 for one
    // still running. WNOWAIT leaves a finished child uncollected, so the check itself changes
    // nothing.
    EXPECT_NE(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), 0);
    // An argument vector without a program name must be turned down as well.
    const char* none[] = {nullptr};
    EXPECT_EQ(SpawnProgram(none), -1);
}

}  // namespace

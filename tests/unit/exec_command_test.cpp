// Launching programs: children, prefixes, field codes, launch scripts and
// the failures that must not count as started programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/command_prefix.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/launch_record.h"
#include "core/launch_script.h"
#include "core/timer.h"
#include "harness/process.h"
#include "zorcore/dirs.h"

namespace {

// Launches real scripts and system programs through ExecCommand and compares what the child
// reports with the returned pid, the launch record and gLastLaunchPid. A typical test writes a
// script with Recorder, starts it, reads its report through WaitOutput and ends with Reap, so that
// no child is left for the next test. Records, the last pid, the host name and the environment
// belong to the whole process, which is why SetUp puts them into a known state before each test.
// Other tests write launch scripts directly, drive the busy state by hand or call the small launch
// helpers.
class ExecCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp / "run").c_str(), 0700);
        mkdir((tmp / "home").c_str(), 0700);
        // Both variables are set before ResetZorDirs, so that folders looked up afterwards, such
        // as GetZorDir(1), lie under tmp and not in the run folder of the user who runs the tests.
        setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        setenv("HOME", (tmp / "home").c_str(), 1);
        ResetZorDirs();
        // A fixed host name makes startup ids predictable: a child with pid 4711 has the id
        // "testhost-4711".
        std::snprintf(gHostName, sizeof gHostName, "testhost");
        InitChildReaper();
        // Tests compare gLaunchRecords.count with exact numbers, so records left by an earlier
        // test would break them.
        PurgeLaunchRecords(0);
        gLastLaunchPid = 0;
    }
    void TearDown() override { PurgeLaunchRecords(0); }

    // A script that writes what it was given into out.
    std::string Recorder(const std::string& name) {
        // The report is written to a .tmp file and then renamed, so the .out file appears complete
        // and WaitOutput need only test that it exists. The session id is the sixth field of
        // /proc/PID/stat, counted by blanks. The second field there is the program's name and the
        // paths stand unquoted in the script, so the name given here must not contain a blank.
        std::string path = tmp / name;
        std::string out = tmp / (name + ".out");
        harness::WriteFile(path,
                           "#!/bin/sh\n{ echo \"sid=$(cut -d' ' -f6 /proc/$$/stat)\"; "
                           "echo \"pid=$$\"; echo \"id=$DESKTOP_STARTUP_ID\"; "
                           "for a in \"$@\"; do echo \"arg=$a\"; done; } > " +
                               out + ".tmp; mv " + out + ".tmp " + out + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    // Only the existence of the file is tested, so a report from an earlier run of the same script
    // would satisfy the wait at once. Tests that read a second report unlink the first one before
    // launching again.
    std::string WaitOutput(const std::string& name) {
        std::string out = tmp / (name + ".out");
        harness::WaitUntil([&] { return access(out.c_str(), F_OK) == 0; },
                           std::chrono::seconds(10));
        return harness::ReadFile(out);
    }
    // Lets the reaper collect the children until none is left.
    void Reap() {
        EXPECT_TRUE(harness::WaitUntil(
            [] {
                // The reaper collects what has ended, then waitid looks for children that remain.
                // WNOWAIT leaves an ended child collectable, so this check never takes one away
                // from the reaper. With children still running waitid returns 0; ECHILD means that
                // there are none at all.
                ReapFinishedChildren();
                siginfo_t info{};
                return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
            },
            std::chrono::seconds(10)))
            << "children left unreaped";
    }
    harness::TempDir tmp;
};

TEST_F(ExecCommandTest, StartsAChildInItsOwnSessionWithAStartupId) {
    std::string rec = Recorder("rec");
    pid_t pid = ExecCommand(rec.c_str(), nullptr, true, true);
    ASSERT_GT(pid, 0);
    std::string out = WaitOutput("rec");
    // The script prints its own $$, so equality shows that the returned pid is that of the program
    // itself and not of a shell in between.
    EXPECT_NE(out.find("pid=" + std::to_string(pid)), std::string::npos) << out;
    // A session id equal to the pid means that the child leads a session of its own.
    EXPECT_NE(out.find("sid=" + std::to_string(pid)), std::string::npos) << out;
    EXPECT_NE(out.find("id=testhost-" + std::to_string(pid)), std::string::npos) << out;
    LaunchRecord* r = FindLaunchRecordByPid(pid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->startupId), "testhost-" + std::to_string(pid));
    // Without a PAGE prefix the record holds the marker kNoLaunchPage, which differs from page
    // offset 0, a real position.
    EXPECT_EQ(r->pageX, kNoLaunchPage);
    EXPECT_EQ(gLastLaunchPid, pid);
    Reap();
}

TEST_F(ExecCommandTest, MissingAndUnexecutableProgramsAreFailures) {
    // Two kinds of failure are told apart: -1 for an empty command or a program that cannot be
    // found, 0 for a file that exists but lacks the execute bit. Neither may leave a record or a
    // last pid.
    EXPECT_EQ(ExecCommand("", nullptr, true, true), -1);
    EXPECT_EQ(ExecCommand("/nonexistent/prog", nullptr, true, true), -1);
    EXPECT_EQ(ExecCommand("no-such-program-anywhere", nullptr, true, true), -1);
    std::string plain = tmp / "plain";
    harness::WriteFile(plain, "#!/bin/sh\nexit 0\n");
    chmod(plain.c_str(), 0644);
    EXPECT_EQ(ExecCommand(plain.c_str(), nullptr, true, true), 0);
    EXPECT_EQ(gLaunchRecords.count, 0);
    EXPECT_EQ(gLastLaunchPid, 0);
    // Through the shell: its exit 126 right after the start undoes the launch.
    std::string line = plain + " \"$HOME\"";
    // The shell itself starts well, so a positive pid is possible here although the program cannot
    // run. The failure shows only in the exit status, which Reap lets the reaper see; the record
    // must be gone after that.
    pid_t pid = ExecCommand(line.c_str(), nullptr, true, true);
    Reap();
    if (pid > 0) {
        EXPECT_EQ(FindLaunchRecordByPid(pid), nullptr);
    }
    EXPECT_EQ(gLastLaunchPid, 0);
}

TEST_F(ExecCommandTest, PagePrefixes) {
    // Page numbers become pixel offsets by way of the desktop size: page 1,0 on a desktop of 1280
    // x 1024 gives pageX 1 * 1280 = 1280 and pageY 0.
    ZorDesktopWidth = 1280;
    ZorDesktopHeight = 1024;
    std::string rec = Recorder("page");
    pid_t pid = ExecCommand(("PAGE[1,0,Mail] " + rec).c_str(), nullptr, true, true);
    ASSERT_GT(pid, 0);
    LaunchRecord* r = FindLaunchRecordByPid(pid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pageX, 1280);
    EXPECT_EQ(r->pageY, 0);
    EXPECT_STREQ(r->program, "Mail");
    WaitOutput("page");
    // The blanks around the name inside the brackets are dropped, so " Term " is recorded as
    // "Term".
    pid = ExecCommand(("PAGECUR[ Term ] " + rec).c_str(), nullptr, true, true);
    ASSERT_GT(pid, 0);
    r = FindLaunchRecordByPid(pid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pageX, 0);
    EXPECT_STREQ(r->program, "Term");
    // The message names the first part found missing: empty brackets lack the first comma, while a
    // lone "1" is already reported as lacking the second. A name that merely begins with PAGE,
    // such as PAGEX, is an error too and is not run as a program.
    const struct {
        const char* command;
        const char* error;
    } bad[] = {
        {"PAGE[1] prog", "Syntax error: second ',' is missing"},
        {"PAGE[1,0] prog", "Syntax error: second ',' is missing"},
        {"PAGE[] prog", "Syntax error: first ',' is missing"},
        {"PAGE[1,0,] prog", "Syntax error: compare string is missing"},
        {"PAGE[1,0,Mail]", "Syntax error: external command is not specified"},
        {"PAGEX prog", "Syntax error: PAGEX prog"},
        {"PAGECUR[]  prog", "Syntax error: compare string is missing"},
    };
    for (const auto& c : bad) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ExecCommand(c.command, nullptr, true, true), -1) << c.command;
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("dar-od: ") + c.error + "\n"), std::string::npos) << log;
    }
    // The two valid launches account for both records; the seven refused commands have added none.
    EXPECT_EQ(gLaunchRecords.count, 2);
    Reap();
}

TEST_F(ExecCommandTest, FieldCodesTakeEachFileAsOneWord) {
    std::string rec = Recorder("codes");
    List<char> files;
    char a[] = "/tmp/a b";
    // The quote would end a single-quoted word and the substitution would then run touch. The file
    // it would create is looked for below, so a mistake in quoting shows even if the argument
    // looks right.
    char b[] = "/tmp/it's $(touch /tmp/darod-pwned)";
    files.InsertTail(a);
    files.InsertTail(b);
    // The plural code %F becomes one argument for each file, so the blank in the first name must
    // not split it into two.
    pid_t pid = ExecCommandWithFiles((rec + " %F").c_str(), nullptr, true, false, &files);
    ASSERT_GT(pid, 0);
    std::string out = WaitOutput("codes");
    EXPECT_NE(out.find("arg=/tmp/a b\n"), std::string::npos) << out;
    EXPECT_NE(out.find("arg=/tmp/it's $(touch /tmp/darod-pwned)\n"), std::string::npos) << out;
    EXPECT_NE(access("/tmp/darod-pwned", F_OK), 0);
    files.Clear(false, false);
    // Without a selection a code standing alone leaves the program alone.
    unlink((tmp / "codes.out").c_str());
    // No files are passed this time, so %u has to vanish altogether; an empty argument in its
    // place would still print an "arg=" line.
    pid = ExecCommand((rec + " %u").c_str(), nullptr, true, false);
    ASSERT_GT(pid, 0);
    out = WaitOutput("codes");
    EXPECT_EQ(out.find("arg="), std::string::npos) << out;
    Reap();
}

TEST_F(ExecCommandTest, UrisAndUnfilledCodes) {
    std::string rec = Recorder("uris");
    List<char> files;
    char a[] = "/tmp/a b";
    char b[] = "/tmp/c";
    files.InsertTail(a);
    files.InsertTail(b);
    // %U takes every file as a "file://" URI; %u only the first.
    ASSERT_GT(ExecCommandWithFiles((rec + " %U").c_str(), nullptr, true, false, &files), 0);
    std::string out = WaitOutput("uris");
    EXPECT_NE(out.find("arg=file:///tmp/a%20b\narg=file:///tmp/c\n"), std::string::npos) << out;
    unlink((tmp / "uris.out").c_str());
    ASSERT_GT(ExecCommandWithFiles((rec + " --new %u").c_str(), nullptr, true, false, &files), 0);
    out = WaitOutput("uris");
    EXPECT_NE(out.find("arg=--new\narg=file:///tmp/a%20b\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("/tmp/c"), std::string::npos) << out;
    files.Clear(false, false);

    // A code without a file goes together with the option before it, as "viewer --new %F" becomes
    // "viewer". The ooffice line keeps its option and the blank after it. In "x%u" the code is
    // only part of a word, so the text stays as it is, and a quoted program path is kept whole
    // despite its blank.
    const std::pair<std::string, std::string> unfilled[] = {
        {"viewer %u", "viewer"},
        {"viewer --new %F", "viewer"},
        {"\"/opt/my app/run\" %f", "\"/opt/my app/run\""},
        {"ooffice -writer %U", "ooffice -writer "},
        {"viewer x%u", "viewer x%u"},
        {"viewer", "viewer"},
    };
    for (const auto& [in, want] : unfilled) {
        std::string cmd = in;
        StripUnfilledCodes(&cmd);
        EXPECT_EQ(cmd, want) << in;
    }
    Reap();
}

TEST_F(ExecCommandTest, ChainRunsThroughAPrivateLaunchScript) {
    std::string a = tmp / "chain-a", b = tmp / "chain-b";
    std::string line = "touch " + a + "; touch " + b;
    pid_t pid = ExecCommand(line.c_str(), nullptr, true, false);
    ASSERT_GT(pid, 0);
    // The second file is the one to wait for: the commands of a chain run in order, so once b
    // exists, a must exist as well.
    EXPECT_TRUE(harness::WaitUntil([&] { return access(b.c_str(), F_OK) == 0; }));
    EXPECT_EQ(access(a.c_str(), F_OK), 0);
    // The script lies in the private run folder with mode 0700.
    std::string dir = GetZorDir(1);
    Reap();
    // Scripts are removed only after the children have ended, since a shell that had not yet
    // opened its script would find nothing to run.
    RemoveLaunchScripts();
    EXPECT_NE(dir.find(tmp.path()), std::string::npos);

    // A run folder whose name has a blank and a quote still serves.
    std::string odd = tmp / "run dir's";
    mkdir(odd.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", odd.c_str(), 1);
    ResetZorDirs();
    std::string c = tmp / "chain-c";
    line = "true; touch " + c;
    ASSERT_GT(ExecCommand(line.c_str(), nullptr, true, false), 0);
    EXPECT_TRUE(harness::WaitUntil([&] { return access(c.c_str(), F_OK) == 0; }));
    Reap();
    RemoveLaunchScripts();
}

TEST_F(ExecCommandTest, LengthLimit) {
    // "/bin/true" has 9 characters, so the padding brings the command to exactly 16378, the
    // longest one accepted. One more blank makes 16379 and is refused.
    std::string ok = "/bin/true" + std::string(16378 - 9, ' ');
    std::string tooLong = ok + " ";
    EXPECT_GT(ExecCommand(ok.c_str(), nullptr, true, false), 0);
    EXPECT_EQ(ExecCommand(tooLong.c_str(), nullptr, true, false), -1);
    Reap();
}

TEST_F(ExecCommandTest, ScriptsAreCreatedExclusivelyUnderUnusedNames) {
    // A link planted where a script would go is never followed.
    std::string victim = tmp / "victim";
    harness::WriteFile(victim, "keep\n");
    std::string run = GetZorDir(1);
    for (int i = 0; i < 10; ++i) {
        // The planted names have to match those that WriteLaunchScript tries, including the
        // replacements for a null user or display name; otherwise the links are in nobody's way
        // and the test proves nothing.
        std::string name = run + "/zor-" + std::string(gUserName ? gUserName : "user") + "-" +
                           std::string(gDisplayName ? gDisplayName : "") + "-tmp" +
                           std::to_string(i) + ".sh";
        symlink(victim.c_str(), name.c_str());
    }
    char first[4096], second[4096];
    ASSERT_TRUE(WriteLaunchScript("echo one; echo two", first, sizeof first));
    ASSERT_TRUE(WriteLaunchScript("echo three; echo four", second, sizeof second));
    EXPECT_STRNE(first, second);
    EXPECT_EQ(harness::ReadFile(victim), "keep\n");
    struct stat st;
    // lstat is needed here, because stat would follow a link and report the regular file behind
    // it.
    ASSERT_EQ(lstat(first, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(harness::ReadFile(first), "#!/bin/sh\n\necho one; echo two\n");
    EXPECT_EQ(harness::ReadFile(second), "#!/bin/sh\n\necho three; echo four\n");
    // Ten chains that still run hold ten names; the next one takes another.
    std::vector<std::string> held = {first, second};
    // Nine more scripts make eleven with the first two, so a scheme with only ten names would have
    // to fail or reuse one that is still held.
    for (int i = 0; i < 9; ++i) {
        char path[4096];
        ASSERT_TRUE(WriteLaunchScript("true; true", path, sizeof path));
        for (const auto& h : held) EXPECT_NE(h, path);
        held.push_back(path);
    }
    RemoveLaunchScripts();
    // Every script made here must be gone, yet the file behind the planted links has to survive
    // the clean-up.
    for (const auto& h : held) EXPECT_NE(access(h.c_str(), F_OK), 0) << h;
    EXPECT_EQ(harness::ReadFile(victim), "keep\n");
}

TEST_F(ExecCommandTest, BusyStateEndsByTimerChildEndOrItsWindow) {
    Timer timer;
    // The global points to a timer on this test's stack, so it is set back to null before the test
    // ends.
    gTimer = &timer;
    HourGlassTime = 1000;
    std::string rec = Recorder("busy");
    pid_t pid = ExecCommand(rec.c_str(), nullptr, true, true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(gLastLaunchPid, pid);
    EXPECT_EQ(timer.Count(), 2);  // the busy time-out and the child poll
    // A window of an unrelated process leaves the busy state alone; one of
    // the launched program ends it.
    CheckBusyPid(getpid());
    CheckBusyPid(1);
    EXPECT_EQ(gLastLaunchPid, pid);
    CheckBusyPid(pid);
    EXPECT_EQ(gLastLaunchPid, 0);
    // The poll sees a child that has ended.
    pid = ExecCommand(rec.c_str(), nullptr, true, true);
    ASSERT_GT(pid, 0);
    WaitOutput("busy");
    // The report appears before the script's shell has exited, so WaitOutput alone does not prove
    // that the child has ended. WNOWAIT leaves the ended child in place for PollBusyChild to find.
    harness::WaitUntil([&] {
        siginfo_t info{};
        // With WNOHANG waitid also returns 0 while the child still runs. The zeroed info then
        // keeps si_pid at 0, which is why the pid is compared as well.
        return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    });
    PollBusyChild();
    EXPECT_EQ(gLastLaunchPid, 0);
    // A program that announces nothing leaves no state behind.
    EXPECT_GT(ExecCommand("/bin/true", nullptr, true, false), 0);
    EXPECT_EQ(gLastLaunchPid, 0);
    Reap();
    gTimer = nullptr;
}

TEST_F(ExecCommandTest, LaunchHelpers) {
    std::snprintf(gHostName, sizeof gHostName, "box");
    const std::pair<const char*, bool> displays[] = {
        {nullptr, true}, {"plain", true},       {":0", true},
        {":1.0", true},  {"localhost:2", true}, {"127.0.0.1:0", true},
        {"box:3", true}, {"other:0", false},    {":x", false},
    };
    for (const auto& [name, local] : displays)
        EXPECT_EQ(IsDisplayLocal(name), local) << (name ? name : "null");

    std::string deep = tmp / "a b/c'd/e";
    struct stat st;
    // Neither "a b" nor "c'd" exists yet, so the parents must be created too. The second call
    // finds the folder in place, which is a success, and accepts a null stat buffer.
    EXPECT_EQ(MakeDirectory(deep.c_str(), &st, 0700), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(MakeDirectory(deep.c_str(), nullptr, 0700), 0);

    std::string file = tmp / "it's $(x).txt";
    harness::WriteFile(file, "x");
    // The file was written a moment ago, and st_mtime counts whole seconds, so a fresh touch might
    // not show. Setting the time back to second 1000 makes any real touch visible.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, file.c_str(), old, 0);
    TouchFileLater(file.c_str(), 0);
    EXPECT_TRUE(harness::WaitUntil([&] {
        struct stat now;
        return stat(file.c_str(), &now) == 0 && now.st_mtime > 1000;
    }));
    Reap();
}

}  // namespace

// duz-ezavez as a user runs it: the usage text, the line that arrives in the
// window manager's command FIFO (made here, where dar-od would make it), the
// refusals and their messages, and the device queries on a private Xvfb.
// The platform's message box is replaced by a recorder found first in PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/process.h"
#include "harness/xvfb.h"

using harness::Env;
using harness::ReadFile;
using harness::RunResult;
using harness::TempDir;
using harness::TestTree;
using harness::WriteFile;
using harness::Xvfb;

namespace {

// A display that no server answers.
// No server runs there, and no other test process uses the name.
const std::string kDeadDisplay = harness::UnusedDisplay();

const std::string kPad(48, ' ');
const std::string kUsage =
    "Формат: duz-ezavez [args]\n"
    " agrs:\n"
    "  -h, --help - показать эту справку\n"
    "  ZORWM_...  - имя команды для dar-od\n"
    " Примеры:\n"
    "  duz-ezavez ZORWM_LOCK - блокировка экрана\n"
    "  duz-ezavez ZORWM_UPDATE_VAL TaskbarHeight 64 - сделать толщину панели задач 64 пикс.\n"
    "  duz-ezavez ZORWM_FUNC_LIST - выдать список команд в stderr dar-od, обычно в файл "
    "$HOME/.xsession-errors\n"
    "  duz-ezavez ZORWM_GET_INPUT_DEVICES type - список всех устройств типа, где type - "
    "битовая маска\n" +
    kPad + "0x1 - touchscreen\n" + kPad + "0x2 - touchpad\n" + kPad + "0x4 - pen (tablet)\n" +
    kPad + "0x8 - eraser (tablet)\n" + kPad + "0xF - все вышеперечисленные\n" + kPad +
    "напрмер 0x5 - touchscreen и pen\n"
    "  duz-ezavez ZORWM_GET_TOUCHSCREEN - найти первое из устройств типа тачскрин\n"
    "  duz-ezavez ZORWM_GET_TOUCHSCREENS - список всех устройств типа тачскрин\n";

std::string NoServer(const std::string& display) {
    return "duz-ezavez: Нет связи с Х сервером '" + display + "'\n";
}

std::string NoFifo(const std::string& path) {
    return "Нет связи с dar-od через fifo-файл " + path +
           ".\nПроверьте ваши права на его создание-запись.";
}

const std::string kTooLong = "Слишком длинная (>16384) команда для dar-od";

// The argument vector the message box gets before its text.
const std::string kBoxArgs = "-c\nUTF-8\n-t\nВнимание\n-0\nok\n-d\n1\n-i\ncritical\n";

class DuzEzavez : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb = std::make_unique<Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        mkdir(fakeBin.path().c_str(), 0755);
        // Records each message box (its arguments, one a line) and closes it.
        ASSERT_TRUE(WriteFile(fakeBin / "zor-qmsg",
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                                  (fakeBin / "boxes") + "\n"));
        chmod((fakeBin / "zor-qmsg").c_str(), 0755);
    }
    void TearDown() override {
        if (reader >= 0) close(reader);
        // The FIFO folder is the user's, shared with other tests.
        unlink(FifoPath(kDeadDisplay).c_str());
        unlink(FifoPath(xvfb->display()).c_str());
    }

    // Environment of a program of the session on `display` ("" : no DISPLAY).
    Env SessionEnv(const std::string& display) const {
        Env env = tree.env(display);
        env["PATH"] = fakeBin.path() + ":" + env["PATH"];
        return env;
    }

    // Where dar-od keeps the FIFO of the display: the user's FIFO folder.
    static std::string FifoPath(const std::string& display) { return harness::FifoPath(display); }

    // Makes the FIFO as dar-od does and holds it open for reading.
    void ListenOn(const std::string& display) {
        mkdir(harness::FifoFolder().c_str(), 0700);
        std::string path = FifoPath(display);
        unlink(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }

    // Everything written into the FIFO so far.
    std::string Received() const {
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = read(reader, buf, sizeof(buf))) > 0) got.append(buf, n);
        return got;
    }

    RunResult Duz(const std::vector<std::string>& args, const std::string& display) const {
        std::vector<std::string> argv = {DUZ_EZAVEZ_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::Run(argv, SessionEnv(display), "", std::chrono::seconds(30));
    }

    std::string Boxes() const { return ReadFile(fakeBin / "boxes"); }

    void ExpectClean(const RunResult& r) const {
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }

    std::unique_ptr<Xvfb> xvfb;
    TestTree tree;
    TempDir fakeBin;
    int reader = -1;
};

// Alone, with "-h" or with "--help": the usage text, byte for byte, exit 1,
// nothing sent; an argument that only begins like an option is sent.
TEST_F(DuzEzavez, HelpPrintsTheUsage) {
    ListenOn(xvfb->display());
    const std::vector<std::vector<std::string>> helps = {
        {}, {"-h"}, {"--help"}, {"-h", "x"}, {"--help", "ZORWM_LOCK"}};
    for (const auto& args : helps) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        RunResult r = Duz(args, xvfb->display());
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, kUsage);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(kUsage.size(), 1274u);
    EXPECT_EQ(Received(), "");
    EXPECT_EQ(Boxes(), "");
    RunResult r = Duz({"-hx"}, xvfb->display());
    EXPECT_EQ(r.code, 0);
    r = Duz({"--helpme", "please"}, xvfb->display());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Received(), "-hx\n--helpme please\n");
}

// The arguments arrive as one line: joined with single blanks, nothing
// quoted, a newline at the end; with or without a reachable X server.
TEST_F(DuzEzavez, SendsTheArgumentsAsOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"ZORWM_UPDATE_VAL", "TaskbarHeight", "64"}, "ZORWM_UPDATE_VAL TaskbarHeight 64\n"},
        {{"ZORWM_LOCK"}, "ZORWM_LOCK\n"},
        {{"a", "b c"}, "a b c\n"},
        {{"ZORWM_RUN", "'$HOME' \"x\";\\n"}, "ZORWM_RUN '$HOME' \"x\";\\n\n"},
        {{"ZORWM_X", ""}, "ZORWM_X \n"},
    };
    for (const std::string& display : {xvfb->display(), std::string(kDeadDisplay)}) {
        SCOPED_TRACE(display);
        ListenOn(display);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            RunResult r = Duz(c.args, display);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, display == kDeadDisplay ? NoServer(display) : "");
            EXPECT_EQ(Received(), c.line);
        }
        close(reader);
        reader = -1;
    }
    EXPECT_EQ(Boxes(), "");
}

// No window manager listening: exit 3 with the message on stderr, and a
// message box when the X server is there.
TEST_F(DuzEzavez, WindowManagerNotRunningExitsThree) {
    std::string path = FifoPath(xvfb->display());
    RunResult r = Duz({"ZORWM_LOCK"}, xvfb->display());
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, NoFifo(path));
    EXPECT_EQ(Boxes(), kBoxArgs + "Нет доступа к FIFO файлу " + path +
                           ".\nПроверьте ваши права на его создание-запись. Если их "
                           "недостаточно,\nпопросите администратора удалить этот файл и "
                           "перезапустите сессию\n");

    // Without an X server only stderr tells.
    std::string deadPath = FifoPath(kDeadDisplay);
    r = Duz({"ZORWM_LOCK"}, kDeadDisplay);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, NoServer(kDeadDisplay) + NoFifo(deadPath));

    // A FIFO left behind with nobody reading it is not reachable either, and
    // the program does not hang on it.
    ListenOn(kDeadDisplay);
    close(reader);
    reader = -1;
    r = Duz({"ZORWM_LOCK"}, kDeadDisplay);
    EXPECT_EQ(r.code, 3);
    ExpectClean(r);
}

// Only a FIFO of the user at the exact path is written to: a link to a
// listening FIFO, a plain file or another user's FIFO are refused.
TEST_F(DuzEzavez, WritesOnlyToTheUsersOwnFifo) {
    const std::string display = kDeadDisplay;
    const std::string path = FifoPath(display);
    mkdir(harness::FifoFolder().c_str(), 0700);

    // A link to a FIFO somebody listens on.
    TempDir elsewhere;
    ASSERT_EQ(mkfifo((elsewhere / "fifo").c_str(), 0600), 0);
    reader = open((elsewhere / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink((elsewhere / "fifo").c_str(), path.c_str()), 0);
    RunResult r = Duz({"ZORWM_EXIT"}, display);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(Received(), "");
    unlink(path.c_str());

    // A plain file stays as it was.
    ASSERT_TRUE(WriteFile(path, "keep\n"));
    r = Duz({"ZORWM_EXIT"}, display);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(ReadFile(path), "keep\n");
    unlink(path.c_str());
    close(reader);
    reader = -1;

    // A FIFO that belongs to someone else.
    if (geteuid() == 0) {
        ListenOn(display);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        r = Duz({"ZORWM_EXIT"}, display);
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(Received(), "");
    }
}

// The longest line that is sent has 16382 bytes before its newline; one
// byte more is refused with exit 4 and a message, and nothing is sent.
TEST_F(DuzEzavez, TooLongLineExitsFour) {
    for (const std::string& display : {xvfb->display(), std::string(kDeadDisplay)}) {
        SCOPED_TRACE(display);
        ListenOn(display);
        std::string noServer = display == kDeadDisplay ? NoServer(display) : "";
        RunResult r = Duz({std::string(16382, 'x')}, display);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(Received(), std::string(16382, 'x') + "\n");
        r = Duz({"a", std::string(16380, 'y')}, display);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(Received(), "a " + std::string(16380, 'y') + "\n");

        r = Duz({std::string(16383, 'x')}, display);
        EXPECT_EQ(r.code, 4);
        r = Duz({"ZORWM_UPDATE_VAL", "Name", std::string(20000, 'z')}, display);
        EXPECT_EQ(r.code, 4);
        EXPECT_EQ(Received(), "");
        if (display == kDeadDisplay) {
            EXPECT_EQ(r.err, noServer + "duz-ezavez: " + kTooLong + "\n");
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(Boxes(), kBoxArgs + kTooLong + "\n" + kBoxArgs + kTooLong + "\n");
        }
        close(reader);
        reader = -1;
    }
}

// The device queries answer from the X server's input devices: Xvfb has no
// touch or tablet device; a missing or unreadable mask is a usage error;
// without an X server every query ends with 2.
TEST_F(DuzEzavez, DeviceQueries) {
    struct Case {
        std::vector<std::string> args;
        bool withServer;
        int code;
        bool usage;
    };
    const std::vector<Case> cases = {
        {{"ZORWM_GET_INPUT_DEVICES", "F"}, true, 4, false},
        {{"ZORWM_GET_INPUT_DEVICES", "0x5"}, true, 4, false},
        {{"ZORWM_GET_TOUCHSCREEN"}, true, 4, false},
        {{"ZORWM_GET_TOUCHSCREENS", "ignored"}, true, 4, false},
        {{"ZORWM_GET_INPUT_DEVICES"}, true, 1, true},
        {{"ZORWM_GET_INPUT_DEVICES", "zz"}, true, 1, true},
        {{"ZORWM_GET_INPUT_DEVICES", "zz"}, false, 2, false},
        {{"ZORWM_GET_INPUT_DEVICES"}, false, 2, false},
        {{"ZORWM_GET_TOUCHSCREEN"}, false, 2, false},
        {{"ZORWM_GET_TOUCHSCREENS"}, false, 2, false},
    };
    ListenOn(xvfb->display());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") +
                     (c.withServer ? " on Xvfb" : " without X"));
        std::string display = c.withServer ? xvfb->display() : std::string(kDeadDisplay);
        RunResult r = Duz(c.args, display);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        std::string err = c.usage ? kUsage : "";
        if (!c.withServer) err = NoServer(display);
        EXPECT_EQ(r.err, err);
    }
    // Queries are answered here, never sent.
    EXPECT_EQ(Received(), "");
}

// Devices that are there are listed "id<TAB>name", one a line, in the
// server's order. Each new master device brings an XTEST slave pointer with
// the master's name in its own, which the listing sorts by that name.
TEST_F(DuzEzavez, ListsTouchAndTabletDevices) {
    auto xinput = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xinput"};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::Run(argv, {{"DISPLAY", xvfb->display()}});
    };
    if (xinput({"--version"}).code != 0) GTEST_SKIP() << "xinput is missing";
    const std::vector<std::string> masters = {"ELAN touchscreen", "Wacom tablet",
                                              "Second touchscreen"};
    std::vector<std::string> lines;
    for (const auto& m : masters) {
        ASSERT_EQ(xinput({"create-master", m}).code, 0);
        std::string slave = m + " XTEST pointer";
        RunResult id = xinput({"list", "--id-only", slave});
        ASSERT_EQ(id.code, 0) << id.err;
        while (!id.out.empty() && id.out.back() == '\n') id.out.pop_back();
        lines.push_back(id.out + "\t" + slave + "\n");
    }
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int code;
    };
    const std::vector<Case> cases = {
        {{"ZORWM_GET_INPUT_DEVICES", "5"}, lines[0] + lines[1] + lines[2], 0},
        {{"ZORWM_GET_INPUT_DEVICES", "0xF"}, lines[0] + lines[1] + lines[2], 0},
        {{"ZORWM_GET_INPUT_DEVICES", "1"}, lines[0] + lines[2], 0},
        {{"ZORWM_GET_INPUT_DEVICES", "4"}, lines[1], 0},
        {{"ZORWM_GET_INPUT_DEVICES", "2"}, "", 4},
        {{"ZORWM_GET_INPUT_DEVICES", "8"}, "", 4},
        {{"ZORWM_GET_TOUCHSCREEN"}, lines[0], 0},
        {{"ZORWM_GET_TOUCHSCREENS"}, lines[0] + lines[2], 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        RunResult r = Duz(c.args, xvfb->display());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// With the real window manager running, the line reaches it through the
// FIFO it made itself: an argument that merely begins like "-h" is sent and
// refused there as a function name.
class DuzEzavezWithWm : public harness::WmTest {};

TEST_F(DuzEzavezWithWm, LineReachesTheRunningWindowManager) {
    StartWm();
    std::string fifo = harness::FifoPath(xvfb->display());
    struct stat st;
    ASSERT_TRUE(harness::WaitUntil([&] { return stat(fifo.c_str(), &st) == 0; }));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const char* arg : {"--helpme", "ZORWM_NO_SUCH_FUNCTION"}) {
        SCOPED_TRACE(arg);
        RunResult r = harness::Run({DUZ_EZAVEZ_BINARY, arg}, tree->env(xvfb->display()));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(wm->WaitForLog("invalid function name: '" + std::string(arg) + "'"))
            << wm->Log();
    }
}

// The FIFO is found from the user and the display alone: a program of the
// user run from cron, su or an ssh login has no or another XDG_RUNTIME_DIR.
TEST_F(DuzEzavezWithWm, LineReachesTheWindowManagerWhateverTheRuntimeFolder) {
    StartWm();
    ASSERT_TRUE(harness::WaitUntil([&] {
        return access(harness::FifoPath(xvfb->display()).c_str(), F_OK) == 0;
    })) << wm->Log();
    harness::TempDir other;
    for (const std::string& runtime : {std::string(), other.path()}) {
        SCOPED_TRACE("XDG_RUNTIME_DIR=" + runtime);
        harness::Env env = tree->env(xvfb->display());
        if (runtime.empty())
            env.erase("XDG_RUNTIME_DIR");
        else
            env["XDG_RUNTIME_DIR"] = runtime;
        std::string name = "ZORWM_FROM_ELSEWHERE_" + std::to_string(runtime.size());
        RunResult r = harness::Run({DUZ_EZAVEZ_BINARY, name}, env);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(wm->WaitForLog("invalid function name: '" + name + "'")) << wm->Log();
    }
}

}  // namespace

// dar-od as the session manager: XSMP clients of our own (and xterm) register
// through the authenticated socket, save in the cycles of a checkpoint and a
// logout, die at the end of the session and come back at the next login with
// their windows where they were.
#include <X11/Xatom.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/exit_dialog.h"
#include "harness/fifo.h"
#include "harness/private_run.h"
#include "harness/process.h"
#include "harness/xclient.h"

using harness::Env;
using harness::ReadFile;
using harness::RunResult;
using harness::WaitUntil;
using harness::WriteFile;

namespace {

class SessionTest : public harness::WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        ASSERT_TRUE(harness::SetRcVariable(tree->system() + "/en.rar-orud", key, value));
    }
    void NoQuestions() {
        SetSetting("UseExitDialog", "false");
        SetSetting("UseConfirmDialog", "false");
    }
    std::string Zor() const { return tree->home() + "/.zor"; }
    std::string SessionsFile() const { return Zor() + "/sessions"; }
    std::string AddressFile() const {
        std::string d = xvfb->display();
        for (char& c : d)
            if (c == ':' || c == '/') c = '_';
        return tree->run() + "/dar-od/SMServer_" + d;
    }
    // The server's address as a client finds it: the address file's first line.
    std::string Address() {
        std::string text;
        WaitUntil([&] {
            text = ReadFile(AddressFile());
            return text.find('\n') != std::string::npos;
        });
        return text.substr(0, text.find('\n'));
    }
    Env ClientEnv() {
        Env e = tree->env(xvfb->display());
        e["SESSION_MANAGER"] = Address();
        return e;
    }
    std::string LogPath(const std::string& name) const {
        return tree->root() + "/" + name + ".log";
    }
    // Starts our XSMP client with the options; its log is <name>.log.
    pid_t Client(const std::string& name, std::vector<std::string> args, Env extra = {}) {
        Env e = ClientEnv();
        for (auto& [k, v] : extra) e[k] = v;
        args.insert(args.begin(), {SM_CLIENT_BINARY, "--log", LogPath(name)});
        pid_t pid = harness::Spawn(args, e, "", tree->root() + "/" + name + ".err");
        pids.push_back(pid);
        return pid;
    }
    bool WaitClientLog(const std::string& name, const std::string& text,
                       std::chrono::milliseconds t = std::chrono::seconds(10)) {
        return WaitUntil([&] { return ReadFile(LogPath(name)).find(text) != std::string::npos; },
                         t);
    }
    std::string ClientId(const std::string& name) {
        std::string log = ReadFile(LogPath(name));
        size_t p = log.find("registered ");
        if (p == std::string::npos) return "";
        return log.substr(p + 11, log.find('\n', p) - p - 11);
    }
    RunResult Duz(const std::string& function) {
        std::string fifo = harness::FifoPath(*tree, xvfb->display());
        WaitUntil([&] {
            struct stat st;
            return lstat(fifo.c_str(), &st) == 0;
        });
        return harness::Run({DUZ_EZAVEZ_BINARY, function}, tree->env(xvfb->display()));
    }
    RunResult IceAuth() { return harness::Run({"iceauth", "list"}, tree->env(xvfb->display())); }
    void ExpectEndedCleanly(std::chrono::milliseconds t = std::chrono::seconds(20)) {
        EXPECT_EQ(wm->WaitExit(t), 0) << wm->Log();
        expectRunningAtEnd = false;
    }
    void TearDown() override {
        for (pid_t p : pids)
            if (p > 0) kill(p, SIGKILL);
        harness::WmTest::TearDown();
    }
    std::vector<pid_t> pids;
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// The socket, the cookies and the peers that are served or refused.
TEST_F(SessionTest, RegistersAuthenticatedClientsOnly) {
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    std::string address = Address();
    // Only the file-system socket listens, and it is the user's alone.
    EXPECT_EQ(address.rfind("unix/", 0), 0u) << address;
    EXPECT_EQ(address.find(','), std::string::npos) << address;
    std::string socket = address.substr(address.find(":/") + 1);
    struct stat st;
    ASSERT_EQ(stat(socket.c_str(), &st), 0) << socket;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    RunResult auth = IceAuth();
    EXPECT_EQ(Count(auth.out, "MIT-MAGIC-COOKIE-1"), 2) << auth.out << auth.err;
    EXPECT_NE(auth.out.find("ICE \"\" " + address), std::string::npos) << auth.out;
    EXPECT_NE(auth.out.find("XSMP \"\" " + address), std::string::npos) << auth.out;

    Client("a", {"--program", "/usr/bin/sm-a", "--restart", "/usr/bin/sm-a"});
    ASSERT_TRUE(WaitClientLog("a", "complete")) << ReadFile(LogPath("a")) << wm->Log();
    EXPECT_TRUE(std::regex_match(ClientId("a"), std::regex("^1[0-9a-f]+[0-9]{27}$")))
        << ClientId("a");
    EXPECT_NE(ReadFile(LogPath("a")).find("save type=1 shutdown=0 style=0 fast=0\ncomplete"),
              std::string::npos)
        << ReadFile(LogPath("a"));

    // Without the cookies the server refuses the client.
    std::string empty = tree->root() + "/empty-iceauth";
    ASSERT_TRUE(WriteFile(empty, ""));
    pid_t nocookie = Client("nocookie", {}, {{"ICEAUTHORITY", empty}});
    EXPECT_EQ(harness::WaitExit(nocookie, std::chrono::seconds(10)), 3);
    EXPECT_NE(ReadFile(LogPath("nocookie")).find("refused"), std::string::npos);
    // Another user cannot even reach the socket.
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0) {
        Env e = ClientEnv();
        e["ICEAUTHORITY"] = tree->run() + "/ICEauthority";
        RunResult other = harness::Run(
            {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", SM_CLIENT_BINARY}, e,
            "", std::chrono::seconds(10));
        EXPECT_EQ(other.code, 3) << other.out << other.err;
    }
    EXPECT_TRUE(wm->Alive());
    EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    expectRunningAtEnd = false;
    // The entries and the address file go with the server.
    EXPECT_EQ(Count(IceAuth().out, "MIT-MAGIC-COOKIE-1"), 0) << IceAuth().out;
    EXPECT_NE(access(AddressFile().c_str(), F_OK), 0);
}

// A logout with LoginMode restorePreviousLogout stores the session; the next
// login starts each saved client once, and its window comes back where it was.
TEST_F(SessionTest, LogoutStoresTheSessionAndTheNextLoginRestoresIt) {
    NoQuestions();
    SetSetting("LoginMode", "\"restorePreviousLogout\"");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    // One after the other, so that they are stored in this order.
    const std::vector<std::pair<const char*, std::vector<std::string>>> clients = {
        {"kept",
         {"--program", "/usr/bin/sm-kept", "--restart-self", "--phase2", "--window",
          "200x150+40+60"}},
        {"never", {"--program", "/usr/bin/sm-never", "--restart", "/bin/false", "--hint", "3"}},
        {"nameless", {"--program-list", "--program", "/usr/bin/sm-x"}},
        {"twice",
         {"--program", "/x/dar-od", "--program-twice", "/x/dar-odx", "--restart", "/x/dar-odx"}},
    };
    for (const auto& [c, args] : clients) {
        Client(c, args);
        ASSERT_TRUE(WaitClientLog(c, "complete")) << c << ReadFile(LogPath(c));
    }
    std::string id = ClientId("kept");
    ASSERT_TRUE(WaitClientLog("kept", "window 0x"));
    harness::XClient x(xvfb->display());
    Window win = std::stoul(
        ReadFile(LogPath("kept")).substr(ReadFile(LogPath("kept")).find("window 0x") + 7), nullptr,
        16);
    ASSERT_TRUE(x.WaitFor([&] { return x.Parent(win) != x.root(); })) << "not managed";
    ASSERT_EQ(harness::Run({"xdotool", "windowmove", std::to_string(win), "300", "200"},
                           tree->env(xvfb->display()))
                  .code,
              0);
    int bx = 0, by = 0;
    unsigned bw = 0, bh = 0;
    ASSERT_TRUE(
        x.WaitFor([&] { return x.RootGeometry(win, &bx, &by, &bw, &bh) && bx != 40 && by != 60; }));

    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    for (const char* c : {"kept", "never", "nameless", "twice"}) {
        EXPECT_TRUE(WaitClientLog(c, "save type=2 shutdown=1 style=2 fast=0"))
            << c << ReadFile(LogPath(c));
        EXPECT_TRUE(WaitClientLog(c, "die")) << c;
    }
    EXPECT_TRUE(WaitClientLog("kept", "phase2"));
    ExpectEndedCleanly();

    std::string s = ReadFile(SessionsFile());
    EXPECT_NE(s.find("[Session: saved at previous logout]"), std::string::npos) << s;
    EXPECT_NE(s.find("[LegacySession: saved at previous logout]"), std::string::npos) << s;
    EXPECT_NE(s.find("wasWm1 = true"), std::string::npos) << s;
    EXPECT_NE(s.find("clientId2 = " + id), std::string::npos) << s;
    EXPECT_NE(s.find("program2 = /usr/bin/sm-kept"), std::string::npos) << s;
    // The client named dar-od first and dar-odx last: dar-odx is no window manager.
    EXPECT_NE(s.find("program3 = /x/dar-odx"), std::string::npos) << s;
    EXPECT_NE(s.find("wasWm3 = false"), std::string::npos) << s;
    EXPECT_NE(s.find("count = 3"), std::string::npos) << s;
    EXPECT_EQ(s.find("sm-never"), std::string::npos) << "RestartNever is not stored\n" << s;
    EXPECT_NE(wm->Log().find("has flag RestartNever (3)"), std::string::npos);
    EXPECT_NE(wm->Log().find("has neither 'program' nor 'restartCommand'"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(SessionsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next login: the saved client starts again, once, with its window
    // where the user left it; dar-od is not started a second time.
    for (pid_t p : pids) harness::WaitExit(p, std::chrono::seconds(5));
    unlink(LogPath("kept").c_str());
    wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    expectRunningAtEnd = true;
    StartWm();
    ASSERT_TRUE(WaitClientLog("kept", "registered " + id, std::chrono::seconds(15)))
        << ReadFile(LogPath("kept")) << wm->Log();
    ASSERT_TRUE(WaitClientLog("kept", "window 0x"));
    std::string log = ReadFile(LogPath("kept"));
    Window again = std::stoul(log.substr(log.find("window 0x") + 7), nullptr, 16);
    int ax = 0, ay = 0;
    unsigned aw = 0, ah = 0;
    EXPECT_TRUE(x.WaitFor([&] {
        return x.Parent(again) != x.root() && x.RootGeometry(again, &ax, &ay, &aw, &ah) &&
               ax == bx && ay == by;
    })) << ax
        << "," << ay << " not " << bx << "," << by;
    EXPECT_EQ(aw, 200u);
    EXPECT_EQ(ah, 150u);
    // The restore has ended: a shutdown is no longer postponed.
    ASSERT_TRUE(WaitUntil([&] { return Count(ReadFile(LogPath("kept")), "registered") == 1; }));
    EXPECT_EQ(Count(ReadFile(LogPath("kept")), "registered"), 1);
}

// A peer that connects and never finishes its connection setup holds only
// its own connection: clients that come after it register meanwhile, and it
// is dropped once its time for the setup has run out.
// That time (30 s) is the session manager's own: this test alone waits it
// out.
TEST_F(SessionTest, ASilentPeerHoldsOnlyItsOwnConnection) {
    NoQuestions();
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    const std::string address = Address();
    const std::string path = address.substr(address.find(':') + 1);
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    // Still connected: what dar-od sent is read, no end of the stream.
    auto Open = [&] {
        char buffer[256];
        for (;;) {
            const ssize_t n = recv(silent, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    };
    Client("later", {"--program", "/usr/bin/later", "--restart", "/usr/bin/later"});
    EXPECT_TRUE(WaitClientLog("later", "complete", std::chrono::seconds(30)))
        << ReadFile(LogPath("later")) << wm->Log();
    EXPECT_TRUE(Open()) << "the silent peer was dropped before the next client was served";
    EXPECT_TRUE(WaitUntil([&] { return !Open(); }, std::chrono::seconds(45))) << wm->Log();
    EXPECT_NE(wm->Log().find("IO error opening ICE Connection!"), std::string::npos);
    close(silent);
    EXPECT_TRUE(wm->Alive());
}

// An interaction asked for in a shutdown waits its turn; cancelled, it ends
// the shutdown for everyone and the session goes on. A checkpoint stores the
// session as "saved by user".
TEST_F(SessionTest, CancelledInteractionKeepsTheSession) {
    NoQuestions();
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Client("asker", {"--program", "/usr/bin/asker", "--restart", "/usr/bin/asker", "--interact",
                     "--cancel"});
    Client("other", {"--program", "/usr/bin/other", "--restart", "/usr/bin/other", "--discard",
                     "/bin/true"});
    ASSERT_TRUE(WaitClientLog("asker", "complete")) << ReadFile(LogPath("asker")) << wm->Log();
    ASSERT_TRUE(WaitClientLog("other", "complete")) << ReadFile(LogPath("other")) << wm->Log();
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    EXPECT_TRUE(WaitClientLog("asker", "interact")) << ReadFile(LogPath("asker"));
    EXPECT_TRUE(WaitClientLog("other", "cancelled")) << ReadFile(LogPath("other"));
    EXPECT_TRUE(WaitClientLog("asker", "cancelled"));
    EXPECT_EQ(ReadFile(LogPath("other")).find("die"), std::string::npos);
    EXPECT_TRUE(wm->Alive());

    // A client's own local save: it alone is asked, with its style.
    Client("own",
           {"--program", "/usr/bin/own", "--restart", "/usr/bin/own", "--request-local-save"});
    EXPECT_TRUE(WaitClientLog("own", "save type=1 shutdown=0 style=2 fast=0\ncomplete"))
        << ReadFile(LogPath("own"));
    ASSERT_EQ(Duz("ZORWM_SAVE_SESSION").code, 0);
    EXPECT_TRUE(WaitUntil([&] {
        return ReadFile(SessionsFile()).find("[Session: saved by user]") != std::string::npos;
    })) << wm->Log();
    EXPECT_NE(ReadFile(SessionsFile()).find("/usr/bin/other"), std::string::npos);
    EXPECT_TRUE(WaitClientLog("other", "save type=1 shutdown=0 style=0 fast=0\ncomplete\n"));
    EXPECT_TRUE(wm->Alive());
}

// A client that answers no save holds the logout for the protection time,
// and then Die is sent to it anyway; one that answers the save but not Die
// holds the end for the kill time, and then the session ends anyway. Both
// times (10 s each) are the session manager's own: each case waits out one.
struct Silence {
    const char* name;
    const char* option;   // what the client leaves unanswered
    const char* timeout;  // dar-od's line when the time has run out
    bool killedAfterDie;  // so that it does not hold the end as well
};

class SilentClientTest : public SessionTest, public ::testing::WithParamInterface<Silence> {};

TEST_P(SilentClientTest, HoldsTheLogoutTenSecondsAtMost) {
    const Silence s = GetParam();
    NoQuestions();
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    const pid_t mute =
        Client("mute", {"--program", "/usr/bin/mute", "--restart", "/usr/bin/mute", s.option});
    ASSERT_TRUE(WaitClientLog("mute", "registered"));
    std::string id = ClientId("mute");
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    EXPECT_TRUE(wm->WaitForLog(std::string(s.timeout) + " for client: /usr/bin/mute " + id,
                               std::chrono::seconds(15)))
        << wm->Log();
    EXPECT_TRUE(WaitClientLog("mute", "die")) << ReadFile(LogPath("mute"));
    if (s.killedAfterDie) kill(mute, SIGKILL);
    ExpectEndedCleanly(std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(
    Unanswered, SilentClientTest,
    ::testing::Values(Silence{"Save", "--silent", "protectionTimeout 10 sec", true},
                      Silence{"Die", "--ignore-die", "SmsDie timeout (10sec)", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Reboot and halt: the configured command runs after the end of the
// session; without one (and no display manager or logind here) a reboot is
// a plain logout. A client's fast shutdown request halts without a dialog.
TEST_F(SessionTest, RebootAndHaltCommandsRunAfterTheSession) {
    std::string mark = tree->root() + "/halted";
    SetSetting("UseConfirmDialog", "false");
    SetSetting("StopCmd", "\"touch " + mark + "\"");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Client("fast", {"--program", "/usr/bin/fast", "--restart", "/usr/bin/fast",
                    "--request-shutdown", "--fast"});
    EXPECT_TRUE(WaitClientLog("fast", "die")) << ReadFile(LogPath("fast")) << wm->Log();
    ExpectEndedCleanly();
    EXPECT_TRUE(WaitUntil([&] { return access(mark.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_EQ(ReadFile(LogPath("fast")).find("cancelled"), std::string::npos);

    wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    expectRunningAtEnd = true;
    NoQuestions();
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    ASSERT_EQ(Duz("ZORWM_REBOOT").code, 0);
    ExpectEndedCleanly();
    EXPECT_NE(wm->Log().find("not available"), std::string::npos) << wm->Log();
}

// Windows that speak only WM_SAVE_YOURSELF get the message; a silent one
// holds the save four seconds at most; both are stored in the legacy section.
TEST_F(SessionTest, LegacyWindowsAreAskedAndStored) {
    NoQuestions();
    SetSetting("LoginMode", "\"restorePreviousLogout\"");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Client("answers", {"--legacy", "/usr/lib/firefox/firefox-bin"});
    Client("mute", {"--silent", "--legacy", "/usr/bin/mute-legacy", "-a"});
    ASSERT_TRUE(WaitClientLog("answers", "window 0x"));
    ASSERT_TRUE(WaitClientLog("mute", "window 0x"));
    harness::XClient x(xvfb->display());
    for (const char* c : {"answers", "mute"}) {
        std::string log = ReadFile(LogPath(c));
        Window w = std::stoul(log.substr(log.find("window 0x") + 7), nullptr, 16);
        ASSERT_TRUE(x.WaitFor([&] { return x.Parent(w) != x.root(); })) << c;
    }
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    EXPECT_TRUE(WaitClientLog("answers", "save yourself"));
    EXPECT_TRUE(WaitClientLog("mute", "save yourself"));
    ExpectEndedCleanly();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    std::string s = ReadFile(SessionsFile());
    EXPECT_NE(s.find(" = firefox\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" = /usr/bin/mute-legacy;-a\n"), std::string::npos) << s;
    EXPECT_NE(s.find("clientMachine1 = localhost"), std::string::npos) << s;
}

// The exit dialog asks the server's question: Escape keeps the session and
// saves nothing; the arrows move the choice past a reboot item that cannot
// work here; Return on a command item logs out and runs the command after
// the end; the choice is remembered for the next time.
TEST_F(SessionTest, ExitDialogChoosesHowToLeave) {
    std::string mark = tree->root() + "/left";
    // A 16 x 16 red picture file: shown at its own size at (17, 17).
    const std::string icon = tree->root() + "/red.xpm";
    std::string xpm = "/* XPM */\nstatic char* red[] = {\"16 16 1 1\", \"r c #ff0000\",\n";
    for (int i = 0; i < 16; ++i) xpm += std::string("\"") + std::string(16, 'r') + "\",\n";
    xpm += "};\n";
    ASSERT_TRUE(WriteFile(icon, xpm));
    SetSetting("UseExitDialog", "true");
    SetSetting("UseConfirmDialog", "false");
    std::string rc = tree->system() + "/en.rar-orud";
    ASSERT_TRUE(WriteFile(rc, ReadFile(rc) +
                                  "\n[ExitDialog]\n"
                                  "RadioButton \"Exit\" \"\" ZORWM_LOGOUT\n"
                                  "RadioButton \"Reboot\" \"\" ZORWM_REBOOT\n"
                                  "RadioButton \"Leave\" \"\" \"touch " +
                                  mark +
                                  "\"\n"
                                  "Bogus \"x\" \"\"\n"
                                  "IconImage \"" +
                                  icon +
                                  "\" \"\"\n"
                                  "IconImage \"/nonexistent/icon.png\" \"\"\n"
                                  "OKButton \"Ok\" \"\"\n"
                                  "CancelButton \"Cancel\" \"\"\n"));
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Env env = tree->env(xvfb->display());
    Client("c", {"--program", "/usr/bin/c", "--restart", "/usr/bin/c"});
    ASSERT_TRUE(WaitClientLog("c", "complete"));

    ASSERT_EQ(Duz("ZORWM_EXIT").code, 0);
    std::string id = harness::WaitForExitDialog(env);
    ASSERT_FALSE(id.empty()) << wm->Log();
    RunResult info = harness::Run({"xwininfo", "-id", id}, env);
    EXPECT_NE(info.out.find("Width: 350\n"), std::string::npos) << info.out;
    EXPECT_NE(wm->Log().find("Type 'Bogus' is invalid"), std::string::npos) << wm->Log();
    {
        harness::XClient x(xvfb->display());
        const Window dialog = std::stoul(id);
        ASSERT_TRUE(x.WaitFor([&] {
            XImage* img = XGetImage(x.dpy(), dialog, 17 + 8, 17 + 8, 1, 1, AllPlanes, ZPixmap);
            if (!img) return false;
            const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
            XDestroyImage(img);
            return p == 0xFF0000;
        })) << "the icon item";
    }
    ASSERT_EQ(harness::Run({"xdotool", "key", "Escape"}, env).code, 0);
    EXPECT_TRUE(WaitUntil([&] {
        return harness::Run({"xdotool", "search", "--onlyvisible", "--name", "^Exit$"}, env).code !=
               0;
    }));
    EXPECT_TRUE(wm->Alive());
    // Nothing was saved: the client saw only its registration save.
    EXPECT_EQ(Count(ReadFile(LogPath("c")), "save type"), 1) << ReadFile(LogPath("c"));

    ASSERT_EQ(Duz("ZORWM_EXIT").code, 0);
    ASSERT_TRUE(harness::AnswerExitDialog(env, {"Down", "Tab", "Up", "Return"})) << wm->Log();
    EXPECT_TRUE(WaitClientLog("c", "die")) << ReadFile(LogPath("c"));
    ExpectEndedCleanly();
    EXPECT_TRUE(WaitUntil([&] { return access(mark.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_NE(ReadFile(Zor() + "/sessrc").find("DefaultExitItem = 2"), std::string::npos)
        << ReadFile(Zor() + "/sessrc");
}

// Real peers: xterm's own session support and smproxy register, save and
// die at the logout; at the next login xterm comes back from its restart
// command, where the user had moved it.
TEST_F(SessionTest, XtermAndSmproxyComeBackAtTheNextLogin) {
    if (access("/usr/bin/smproxy", X_OK) != 0) GTEST_SKIP() << "smproxy is not installed";
    NoQuestions();
    SetSetting("LoginMode", "\"restorePreviousLogout\"");
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Env env = ClientEnv();
    pids.push_back(
        harness::Spawn({"xterm", "-sm", "-geometry", "80x20+100+100", "-title", "smxterm"}, env, "",
                       tree->root() + "/xterm.err"));
    pids.push_back(harness::Spawn({"smproxy"}, env, "", tree->root() + "/smproxy.err"));
    auto find = [&]() -> std::string {
        RunResult r =
            harness::Run({"xdotool", "search", "--onlyvisible", "--name", "^smxterm$"}, env);
        return r.code == 0 ? r.out.substr(0, r.out.find('\n')) : "";
    };
    std::string id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = find()).empty(); })) << wm->Log();
    harness::XClient x(xvfb->display());
    Window win = std::stoul(id);
    ASSERT_TRUE(x.WaitFor([&] { return x.Parent(win) != x.root(); }));
    ASSERT_EQ(harness::Run({"xdotool", "windowmove", id, "300", "250"}, env).code, 0);
    int bx = 0, by = 0;
    unsigned bw = 0, bh = 0;
    ASSERT_TRUE(x.WaitFor([&] { return x.RootGeometry(win, &bx, &by, &bw, &bh) && bx > 200; }));
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    ExpectEndedCleanly();
    std::string s = ReadFile(SessionsFile());
    EXPECT_TRUE(std::regex_search(s, std::regex("program[23] = /usr/bin/xterm\n"))) << s;
    EXPECT_NE(s.find("smproxy;-clientId;"), std::string::npos) << s;
    for (pid_t p : pids) EXPECT_GE(harness::WaitExit(p, std::chrono::seconds(10)), 0);

    wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    expectRunningAtEnd = true;
    StartWm();
    ASSERT_TRUE(WaitUntil([&] { return !(id = find()).empty(); }, std::chrono::seconds(20)))
        << wm->Log();
    win = std::stoul(id);
    int ax = 0, ay = 0;
    unsigned aw = 0, ah = 0;
    EXPECT_TRUE(x.WaitFor([&] {
        return x.Parent(win) != x.root() && x.RootGeometry(win, &ax, &ay, &aw, &ah) && ax == bx &&
               ay == by;
    })) << ax
        << "," << ay << " not " << bx << "," << by << "\n"
        << wm->Log();
    EXPECT_EQ(aw, bw);
}

// A broken session file at the login: what is valid starts, the rest is
// skipped, and a count far beyond the keys does not hold the start. A client
// id that would name a file elsewhere is refused for a fresh one.
TEST_F(SessionTest, BrokenSessionFileAndClientIdAreSurvived) {
    SetSetting("LoginMode", "\"restorePreviousLogout\"");
    mkdir(Zor().c_str(), 0700);
    std::string mark = tree->root() + "/restored";
    std::string binary(300, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
    ASSERT_TRUE(
        WriteFile(SessionsFile(),
                  "[Session: saved at previous logout]\n"
                  "count = 2147483647\n"
                  "program1 = /x/dar-od\nrestartCommand1 = /bin/sh;-c;exit 1\nwasWm1 = true\n"
                  "restartCommand2 = touch;" +
                      mark +
                      "\nclientId2 = \n"
                      "restartCommand3 = " +
                      std::string(9000, 'y') +
                      "\n"
                      "restartCommand4\n"
                      "[LegacySession: saved at previous logout]\ncount = -7\n" +
                      binary + "\n[Session: cut"));
    StartWm({"--clientId", "../../escape"});
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    EXPECT_NE(wm->Log().find("is refused; a new one is used"), std::string::npos) << wm->Log();
    EXPECT_TRUE(WaitUntil([&] { return access(mark.c_str(), F_OK) == 0; })) << wm->Log();
    // The start went on: the FIFO answers.
    EXPECT_EQ(Duz("ZORWM_NONE").code, 0);
    EXPECT_NE(access((tree->home() + "/escape.ini").c_str(), F_OK), 0);
    EXPECT_NE(access((tree->root() + "/escape.ini").c_str(), F_OK), 0);
    EXPECT_TRUE(wm->Alive());
}

// A server whose start fails after it listened leaves nothing behind, and
// the session client then does not wait on it: the logout ends at once.
TEST_F(SessionTest, FailedStartLeavesNoServerBehind) {
    NoQuestions();
    StartWm({}, {{"SM_SAVE_DIR", tree->root() + "/no/such/folder"}});
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    EXPECT_NE(wm->Log().find("SMSERVER: authentication setup failed."), std::string::npos);
    EXPECT_NE(wm->Log().find("Failed to start session management server part"), std::string::npos);
    EXPECT_NE(access(AddressFile().c_str(), F_OK), 0);
    EXPECT_EQ(Count(IceAuth().out, "MIT-MAGIC-COOKIE-1"), 0);
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    ExpectEndedCleanly();
}

// Without the session manager the exit dialog carries its choice out itself.
TEST_F(SessionTest, ExitDialogWithoutTheServerActsItself) {
    SetSetting("UseSM", "false");
    SetSetting("UseExitDialog", "true");
    SetSetting("UseConfirmDialog", "false");
    StartWm();
    ASSERT_EQ(Duz("ZORWM_EXIT").code, 0);
    ASSERT_TRUE(harness::AnswerExitDialog(tree->env(xvfb->display()), {"Return"})) << wm->Log();
    ExpectEndedCleanly();
    EXPECT_EQ(ReadFile(SessionsFile()), "");
}

// With the option "clientId" the window records of that identifier are read
// before the first save rewrites them: a window with the saved role gets the
// saved place and size, and the file then holds the running windows.
TEST_F(SessionTest, ClientIdOptionGivesWindowsTheirSavedPlaces) {
    mkdir(Zor().c_str(), 0700);
    std::string state = Zor() + "/1abc.ini";
    ASSERT_TRUE(WriteFile(state,
                          "0,wOrig=1\n0,frame=2\n0,role=probe-role\n0,class=Probe\n"
                          "0,rname=probe\n0,name=first=title\n0,pos=333,222\n0,size=123,77\n"
                          "0,flags=127\n"));
    StartWm({"--clientId", "1abc"});
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    // The first save has rewritten the file with no windows yet.
    EXPECT_EQ(ReadFile(state).find("probe-role"), std::string::npos);
    harness::XClient x(xvfb->display());
    Window w = x.CreateWindow(10, 10, 50, 50, "other title", "probe", "Probe");
    const char* role = "probe-role";
    XChangeProperty(x.dpy(), w, x.atom("WM_WINDOW_ROLE"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(role), static_cast<int>(strlen(role)));
    x.Map(w);
    int px = 0, py = 0;
    unsigned pw = 0, ph = 0;
    EXPECT_TRUE(x.WaitFor([&] {
        return x.Parent(w) != x.root() && x.RootGeometry(w, &px, &py, &pw, &ph) && pw == 123 &&
               ph == 77;
    })) << px
        << "," << py << " " << pw << "x" << ph;
    // The saved place is the window's reference point: the frame's corner.
    Window frame = w;
    while (x.Parent(frame) && x.Parent(frame) != x.root()) frame = x.Parent(frame);
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0;
    ASSERT_TRUE(x.RootGeometry(frame, &fx, &fy, &fw, &fh));
    EXPECT_EQ(fx, 333);
    EXPECT_EQ(fy, 222);
    // A checkpoint writes the running window's record.
    ASSERT_EQ(Duz("ZORWM_SAVE_SESSION").code, 0);
    EXPECT_TRUE(WaitUntil([&] {
        std::string t = ReadFile(state);
        return t.find(",role=probe-role\n") != std::string::npos &&
               t.find(",pos=333,222\n") != std::string::npos &&
               t.find(",name=other title\n") != std::string::npos;
    })) << ReadFile(state);
    // A minimised window is saved to come back minimised.
    ASSERT_EQ(
        harness::Run({"xdotool", "windowminimize", std::to_string(w)}, tree->env(xvfb->display()))
            .code,
        0);
    ASSERT_TRUE(x.WaitFor([&] {
        auto s = x.GetCardinals(w, "WM_STATE");
        return s && !s->empty() && (*s)[0] == IconicState;
    }));
    ASSERT_EQ(Duz("ZORWM_SAVE_SESSION").code, 0);
    EXPECT_TRUE(WaitUntil([&] {
        std::string t = ReadFile(state);
        size_t p = t.find(",flags=");
        if (p == std::string::npos) return false;
        unsigned long long f = std::strtoull(t.c_str() + p + 7, nullptr, 10);
        return (f & 0xC0000) == 0x80000;
    })) << ReadFile(state);
}

// A program without session support, brought back by its command, gets the
// place and size its window record holds.
TEST_F(SessionTest, LegacyWindowComesBackAtItsSavedPlace) {
    mkdir(Zor().c_str(), 0700);
    std::string state = Zor() + "/1abc.ini";
    ASSERT_TRUE(WriteFile(state,
                          "0,wOrig=1\n0,frame=2\n0,class=Legacy\n0,rname=legacy\n"
                          "0,name=notes - editor\n0,pos=504,324\n0,size=300,200\n"
                          "0,flags=0\n"));
    StartWm({"--clientId", "1abc"});
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    harness::XClient x(xvfb->display());
    Window w = x.CreateWindow(10, 10, 50, 50, "notes - editor", "legacy", "Legacy");
    x.Map(w);
    Window frame = 0;
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0, cw = 0, ch = 0;
    int cx = 0, cy = 0;
    EXPECT_TRUE(x.WaitFor([&] {
        if (x.Parent(w) == x.root()) return false;
        frame = w;
        while (x.Parent(frame) && x.Parent(frame) != x.root()) frame = x.Parent(frame);
        return x.RootGeometry(frame, &fx, &fy, &fw, &fh) && x.RootGeometry(w, &cx, &cy, &cw, &ch) &&
               fx == 504 && fy == 324 && cw == 300 && ch == 200;
    })) << fx
        << "," << fy << " client " << cw << "x" << ch;
}

// A logout asked while a restore waits for a saved client follows once the
// restore has ended.
TEST_F(SessionTest, LogoutDuringARestoreWaitsForIt) {
    NoQuestions();
    SetSetting("LoginMode", "\"restorePreviousLogout\"");
    mkdir(Zor().c_str(), 0700);
    std::string mark = tree->root() + "/started";
    ASSERT_TRUE(WriteFile(SessionsFile(),
                          "[Session: saved at previous logout]\ncount = 1\n"
                          "clientId1 = 1never\nrestartCommand1 = touch;" +
                              mark + "\n"));
    StartWm();
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return access(mark.c_str(), F_OK) == 0; })) << wm->Log();
    ExpectEndedCleanly();
    // The saved client was awaited for two seconds before the logout went on.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
}

// A session file that cannot be replaced stays whole: the store logs and
// the session still ends.
TEST_F(SessionTest, SessionFileThatCannotBeReplacedStaysWhole) {
    if (!harness::PrivateNamespacesAvailable()) GTEST_SKIP() << "no mount namespaces here";
    NoQuestions();
    SetSetting("LoginMode", "\"restorePreviousLogout\"");
    mkdir(Zor().c_str(), 0700);
    const std::string old = "[Session: saved by user]\ncount = 1\nrestartCommand1 = keep;me\n";
    ASSERT_TRUE(WriteFile(SessionsFile(), old));
    // A read-only bind mount of the file, seen by dar-od alone.
    wm->SetLauncher({"unshare", "-m", "sh", "-c",
                     "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 97; "
                     "shift; exec \"$@\"",
                     "sh", SessionsFile()});
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    ExpectEndedCleanly();
    EXPECT_NE(wm->Log().find("Can't save session file"), std::string::npos) << wm->Log();
    EXPECT_EQ(ReadFile(SessionsFile()), old);
    EXPECT_TRUE(harness::Run({"sh", "-c", "ls -A " + Zor() + " | grep -c zor-tmp"}).out == "0\n");
}

// Saved states are discarded when nobody names them any more: a stale
// discard command of the stored section runs at the next store of it; a
// logout that does not store, after the user's session was restored, keeps
// the state of clients the section names and discards the others'.
TEST_F(SessionTest, StaleAndUnnamedSavedStatesAreDiscarded) {
    NoQuestions();
    mkdir(Zor().c_str(), 0700);
    std::string stale = tree->root() + "/stale", named = tree->root() + "/named",
                unnamed = tree->root() + "/unnamed";
    ASSERT_TRUE(WriteFile(SessionsFile(),
                          "[Session: saved by user]\ncount = 2\n"
                          "discardCommand1 = touch;" +
                              stale +
                              "\n"
                              "discardCommand2 = touch;" +
                              named + "\n"));
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Client("named", {"--program", "/usr/bin/named", "--restart", "/usr/bin/named", "--discard",
                     "touch", "--discard", named, "--discard-later"});
    ASSERT_TRUE(WaitClientLog("named", "complete"));
    // The restore of the user's session makes its section the current one.
    ASSERT_EQ(Duz("ZORWM_RESTORE_SESSION").code, 0);
    ASSERT_EQ(Duz("ZORWM_NONE").code, 0);
    Client("unnamed", {"--program", "/usr/bin/unnamed", "--restart", "/usr/bin/unnamed",
                       "--discard", "touch", "--discard", unnamed, "--discard-later"});
    ASSERT_TRUE(WaitClientLog("unnamed", "complete"));
    ASSERT_EQ(Duz("ZORWM_LOGOUT").code, 0);
    ExpectEndedCleanly();
    EXPECT_TRUE(WaitUntil([&] { return access(unnamed.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_NE(access(named.c_str(), F_OK), 0) << wm->Log();
    EXPECT_NE(access(stale.c_str(), F_OK), 0) << "a logout that does not store runs no stale one";

    // The next store of the section runs the stale command, not the named one.
    wm = std::make_unique<harness::DarOd>(*tree, xvfb->display());
    expectRunningAtEnd = true;
    ASSERT_TRUE(WriteFile(SessionsFile(),
                          "[Session: saved by user]\ncount = 2\n"
                          "discardCommand1 = touch;" +
                              stale +
                              "\n"
                              "discardCommand2 = touch;" +
                              named + "\n"));
    StartWm();
    ASSERT_TRUE(wm->WaitForLog("Session management started")) << wm->Log();
    Client("named2", {"--program", "/usr/bin/named", "--restart", "/usr/bin/named", "--discard",
                      "touch", "--discard", named, "--discard-later"});
    ASSERT_TRUE(WaitClientLog("named2", "complete"));
    ASSERT_EQ(Duz("ZORWM_SAVE_SESSION").code, 0);
    EXPECT_TRUE(WaitUntil([&] { return access(stale.c_str(), F_OK) == 0; })) << wm->Log();
    EXPECT_TRUE(WaitClientLog("named2", "save type=1 shutdown=0 style=0 fast=0\ncomplete\nsave"));
    EXPECT_NE(access(named.c_str(), F_OK), 0);
}

}  // namespace

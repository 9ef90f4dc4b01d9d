#include "harness/darod.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "harness/managed.h"
#include "harness/process.h"

namespace harness {

namespace {
// The shipped main rc file without the taskbar and the pager (unless a test
// turns them on: the work areas, placements and stacking most tests check
// are those of the whole screen), without the on-screen page and sleep
// notices (they would cover the pixels tests look at), without the shipped
// tray indicators (the tray holds what a test docks or configures), without
// the screen lock's bus service (a test that wants it gives a bus) and,
// unless keepTheme, without the decoration theme.
std::string TestRc(bool keepTheme) {
    std::string text = ReadFile(std::string(DAROD_SOURCE_DIR) + "/data/en.rar-orud"), kept;
    bool indicators = false;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        e = e == std::string::npos ? text.size() : e + 1;
        if (text[p] == '[') indicators = text.compare(p, 12, "[Indicators]") == 0;
        if (indicators) {
            p = e;
            continue;
        }
        if (text.compare(p, 10, "UseTaskbar") == 0)
            kept += "UseTaskbar = false\n";
        else if (text.compare(p, 8, "UsePager") == 0)
            kept += "UsePager = false\n";
        else if (text.compare(p, 15, "ScreenSaverDBUS") == 0)
            // The lock's bus service only where a test gives a bus.
            kept += "ScreenSaverDBUS = false\n";
        else if (text.compare(p, 10, "XOSDisplay") == 0)
            // A blank is a command of no words (an empty value would keep
            // the built-in command).
            kept += text.substr(p, text.find(' ', p) - p) + " = \" \"\n";
        else if (keepTheme || text.compare(p, 10, "DecorTheme") != 0)
            kept += text.substr(p, e - p);
        p = e;
    }
    return kept;
}
}  // namespace

TestTree::TestTree() {
    mkdir(home().c_str(), 0700);
    mkdir(run().c_str(), 0700);
    CopyTree(std::string(DAROD_SOURCE_DIR) + "/data", system());
    // Frames without a decoration theme unless a test asks for the shipped
    // one: the frame sizes most tests check are the theme-less ones.
    WriteFile(system() + "/en.rar-orud", TestRc(false));
    // Nor the wallpaper that a new user's first start chooses: the root's
    // plain background is what the tests look at.
    unlink((system() + "/wallpapers/zor-default.png").c_str());
}

void TestTree::UseShippedTheme() { WriteFile(system() + "/en.rar-orud", TestRc(true)); }

TestTree::~TestTree() {
    // Launched programs outlive dar-od (as they outlive a window manager
    // that ends); the environment they inherited names the tree.
    const std::string entry = "HOME=" + home();
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (pid <= 1 || *end || pid == getpid()) continue;
        std::string vars = ReadFile(std::string("/proc/") + e->d_name + "/environ");
        for (size_t p = 0; p < vars.size();) {
            size_t z = vars.find('\0', p);
            if (z == std::string::npos) z = vars.size();
            if (vars.compare(p, z - p, entry) == 0) {
                kill(static_cast<pid_t>(pid), SIGKILL);
                break;
            }
            p = z + 1;
        }
    }
    closedir(proc);
    // A dar-od that crashed keeps its session's semaphore; the session was
    // the tree's own.
    unlink(("/dev/shm/sem.user_" + std::to_string(getuid()) + "_label_" + env("")["ZOR_MAC_LABEL"])
               .c_str());
}

Env TestTree::env(const std::string& display) const {
    Env e;
    e["DISPLAY"] = display;
    e["HOME"] = home();
    e["XDG_RUNTIME_DIR"] = run();
    e["XDG_CONFIG_HOME"] = home() + "/.config";
    e["XDG_DATA_HOME"] = home() + "/.local/share";
    // The host's autostart programs are not the test's: the system
    // configuration folders are the tree's own (empty unless a test fills them).
    e["XDG_CONFIG_DIRS"] = root() + "/xdg";
    e["ZOR_SYSTEM_DIR"] = system();
    // dar-od's own programs (duz-ezavez) live beside the test binary's copy.
    std::string duz = DUZ_EZAVEZ_BINARY;
    e["ZOR_BIN_DIR"] = duz.substr(0, duz.rfind('/'));
    std::string path =
        e["ZOR_BIN_DIR"] + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    if (firstStartProgram_) path = std::string(DAROD_BUILD_DIR) + "/platform-bin:" + path;
    e["PATH"] = path;
    e["LANG"] = "C";
    e["ASAN_OPTIONS"] =
        "detect_leaks=1:abort_on_error=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    e["UBSAN_OPTIONS"] = "print_stacktrace=1";
    e["SESSION_MANAGER"] = "";
    // No session bus unless a test starts its own: the shipped screen lock
    // offers its bus service, and a missing address would start a bus.
    e["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + root() + "/no-session-bus";
    e["DESKTOP_LOCKED"] = "";
    // Each tree is its own session: the per-user semaphore is named by the
    // session's label, so parallel tests do not see each other.
    e["ZOR_MAC_LABEL"] = "test" + root().substr(root().rfind('-') + 1);
    return e;
}

DarOd::DarOd(const TestTree& tree, const std::string& display) : tree_(tree), display_(display) {
    static int seq = 0;
    ++seq;
    logFile_ = tree.root() + "/darod-" + std::to_string(seq) + ".log";
    outFile_ = tree.root() + "/darod-" + std::to_string(seq) + ".out";
}

DarOd::~DarOd() {
    if (pid_ > 0 && exitCode_ == -1) Stop();
}

bool DarOd::Start(const std::vector<std::string>& args, const Env& extraEnv) {
    Env env = tree_.env(display_);
    for (const auto& [k, v] : extraEnv) env[k] = v;
    std::vector<std::string> argv = launcher_;
    argv.push_back(binary_.empty() ? std::string(DAROD_BINARY) : binary_);
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = Spawn(argv, env, outFile_, logFile_);
    exitCode_ = -1;
    return pid_ > 0;
}

bool DarOd::Alive() {
    if (pid_ <= 0 || exitCode_ != -1) return false;
    int code = harness::WaitExit(pid_, std::chrono::milliseconds(0));
    if (code != -1) {
        exitCode_ = code;
        return false;
    }
    return true;
}

bool DarOd::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeout);
}

bool DarOd::WaitForRedirect(std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return Alive() && RootIsRedirected(display_); }, timeout);
}

int DarOd::WaitExit(std::chrono::milliseconds timeout) {
    if (exitCode_ != -1) return exitCode_;
    if (pid_ <= 0) return -1;
    exitCode_ = harness::WaitExit(pid_, timeout);
    return exitCode_;
}

int DarOd::Stop(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    if (exitCode_ != -1) return exitCode_;
    kill(pid_, SIGTERM);
    int code = harness::WaitExit(pid_, timeout);
    if (code == -1) {
        kill(pid_, SIGKILL);
        harness::WaitExit(pid_, std::chrono::seconds(5));
    }
    // Children dar-od started in its own process group are not ours to
    // kill; the group of dar-od itself is.
    kill(-pid_, SIGKILL);
    exitCode_ = code;
    return code;
}

std::string DarOd::Log() const { return ReadFile(logFile_); }
std::string DarOd::Out() const { return ReadFile(outFile_); }

bool SetRcVariable(const std::string& file, const std::string& key, const std::string& value) {
    std::string text = ReadFile(file);
    const std::string line = key + " = " + value;
    const size_t p = text.find("\n" + key + " =");
    if (p != std::string::npos) {
        text.replace(p + 1, text.find('\n', p + 1) - p - 1, line);
    } else {
        const size_t vars = text.find("[Variables]\n");
        if (vars == std::string::npos) return false;
        text.insert(vars + 12, line + "\n");
    }
    return WriteFile(file, text);
}

bool IsXErrorLine(const std::string& line) {
    // dar-od's X error handler: the request's name from the X error
    // database (or its fallback), the resource id and the error text.
    static const std::regex kLine(
        R"(^dar-od: (X_[A-Za-z0-9_]+|Unknown_Code_[0-9]+) \(0x[0-9a-f]+\): .*)");
    return std::regex_match(line, kLine);
}

std::string DarOd::Problems() const {
    std::string log = Log();
    for (const char* bad : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                            "runtime error:", "X Error of failed request", "Assertion failed"}) {
        size_t p = log.find(bad);
        if (p != std::string::npos) return log.substr(p, 2000);
    }
    for (size_t p = 0; p < log.size();) {
        size_t end = log.find('\n', p);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(p, end - p);
        if (IsXErrorLine(line)) return line;
        p = end + 1;
    }
    return "";
}

// Reads the union of every client's event mask on the root: taking the
// redirection for a probe would race with a window manager that starts.
bool RootIsRedirected(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XWindowAttributes attr;
    bool busy = XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &attr) &&
                (attr.all_event_masks & SubstructureRedirectMask);
    XCloseDisplay(dpy);
    return busy;
}

void WmTest::SetUp() {
    xvfb = std::make_unique<Xvfb>(XvfbArgs());
    ASSERT_TRUE(xvfb->ok()) << "Xvfb did not start";
    tree = std::make_unique<TestTree>();
    wm = std::make_unique<DarOd>(*tree, xvfb->display());
}

void WmTest::StartWm(const std::vector<std::string>& args, const Env& extraEnv) {
    // A dar-od that ended before may still hold the root until the server
    // has closed its connection: the new one would be refused, and its claim
    // could not be told from the old one.
    ASSERT_TRUE(
        WaitUntil([&] { return !RootIsRedirected(xvfb->display()); }, std::chrono::seconds(20)))
        << "the root window is still held by another client";
    ASSERT_TRUE(wm->Start(args, extraEnv));
    ASSERT_TRUE(wm->WaitForRedirect()) << "dar-od did not claim the root window\n" << wm->Log();
}

void WmTest::ExpectCleanLog() {
    if (!wm) return;
    EXPECT_EQ(wm->Problems(), "") << wm->Log();
}

void WmTest::TearDown() {
    if (!wm) return;
    if (expectRunningAtEnd && wm->pid() > 0) {
        EXPECT_TRUE(wm->Alive()) << "dar-od died during the test\n" << wm->Log();
        EXPECT_EQ(wm->Stop(), 0) << wm->Log();
    } else if (wm->pid() > 0) {
        wm->Stop();
    }
    ExpectCleanLog();
    wm.reset();
    tree.reset();
    xvfb.reset();
}

namespace {
// Whether dar-od (pid) has a child of the given command name.
bool HasChildNamed(pid_t parent, const char* comm) {
    DIR* d = opendir("/proc");
    if (!d) return false;
    bool found = false;
    while (struct dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::ifstream in("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && line.substr(open + 1, close - open - 1) == comm) found = true;
    }
    closedir(d);
    return found;
}
}  // namespace

// Start-up applies the keyboard layout with setxkbmap: keys sent while the
// new keymap is loaded may be lost, so key-driven tests wait for it.
void WmTest::WaitKeymapApplied(XClient& x) {
    // The line is written before the main loop, which StartWm waits for.
    if (wm->Log().find("'setxkbmap' called") == std::string::npos) return;
    // The child may not have reached setxkbmap yet: a fork not yet executed
    // carries dar-od's name, a shell line the shell's.
    EXPECT_TRUE(WaitUntil([&] {
        return !HasChildNamed(wm->pid(), "setxkbmap") && !HasChildNamed(wm->pid(), "dar-od") &&
               !HasChildNamed(wm->pid(), "sh");
    })) << wm->Log();
    // dar-od has taken the new keymap's MappingNotify (and grabbed its keys
    // again) once it answers.
    EXPECT_TRUE(harness::WaitIdle(x));
}

}  // namespace harness

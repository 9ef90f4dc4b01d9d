/*
 * Provides the setup that the benchmarks share: a private X server, a throwaway configuration
 * tree, and a window manager started on them. A benchmark usually starts Xvfb, opens its own
 * connection, builds a DarodTree and edits its configuration, then passes the tree's environment
 * to StartDarod and ends with Stop. Settings must be written before the start to be in the file
 * the window manager reads. The waiting helpers poll with a deadline, sleeping on the X connection
 * in between, so a missing event cannot hang a run.
 */
#include "bench_setup.h"

#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Flushed at once, so the line is not lost in the buffer if the benchmark dies later.
void Report(const char* name, double value, const char* unit) {
    std::printf("BENCH %s %.4f %s\n", name, value, unit);
    std::fflush(stdout);
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

namespace {
// Sleeps until the connection has input or `us` microseconds passed.
void Doze(Display* d, long us) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    // The whole wait goes into the microseconds field, so it must stay below one second; the
    // callers pass 1000 and 20000.
    struct timeval tv = {0, us};
    // XPending flushes and takes in what the library already read from the
    // socket while writing: such events no longer wake the select.
    if (XPending(d)) return;
    // The result is not needed: after input, timeout or a signal alike, the caller checks its
    // condition again.
    select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
}
}  // namespace

bool WaitEvent(Display* d, Window w, int type, XEvent* out) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    XEvent ev;
    while (Clock::now() < end) {
        // Takes only an event of this type on this window out of the queue; others stay there for
        // later calls.
        if (XCheckTypedWindowEvent(d, w, type, &ev)) {
            if (out) *out = ev;
            return true;
        }
        Doze(d, 20000);
    }
    return false;
}

// Events that pred leaves in the queue make Doze return at once, which turns the wait into a busy
// loop; pred should therefore take them out.
bool WaitOn(Display* d, const std::function<bool()>& pred, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (pred()) return true;
        Doze(d, 1000);
    }
    // One last test, so that a condition met during the final doze still counts.
    return pred();
}

// A missing property leaves the type at None, and so does a failed call, because the variable
// starts that way. The value itself is not looked at.
bool WmReady(Display* d) {
    Atom type = None;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                       0, 1, False, AnyPropertyType, &type, &fmt, &n, &after, &data);
    if (data) XFree(data);
    return type != None;
}

std::unique_ptr<harness::Xvfb> StartXvfb(const std::string& size, bool forProxy) {
    // Xvfb wants width, height and depth in one word: "1280x1024" becomes "1280x1024x24".
    std::vector<std::string> args = {"-screen", "0", size + "x24"};
    if (forProxy) args.insert(args.end(), {"-extension", "MIT-SHM"});
    auto xvfb = std::make_unique<harness::Xvfb>(args);
    if (xvfb->ok()) return xvfb;
    std::fprintf(stderr, "bench: Xvfb did not start\n");
    return nullptr;
}

// Skips the leading colon, so the name must start with one. The conversion stops at the first
// non-digit: ":12.0" gives 12 too.
int DisplayNumber(const std::string& display) { return std::atoi(display.c_str() + 1); }

// Relies on tmp_ being declared before dir_: members are initialised in that order, and dir_ takes
// its path from the folder that tmp_ has just made.
DarodTree::DarodTree() : tmp_(std::make_unique<harness::TempDir>()), dir_(tmp_->path()) { Fill(); }

DarodTree::DarodTree(const std::string& dir) : dir_(dir) { Fill(); }

void DarodTree::Fill() {
    // Each tree gets its own instance label (its command FIFO).
    static int trees = 0;
    // Process id and counter together keep trees apart, within one benchmark and between several
    // running at once: "bench4711-1", "bench4711-2".
    label_ = "bench" + std::to_string(getpid()) + "-" + std::to_string(++trees);
    for (const char* sub : {"home", "run", "xdg"}) mkdir((dir_ + "/" + sub).c_str(), 0700);
    // The target must not exist yet: into an existing system folder, cp -r would place the copy
    // one level deeper, as system/data.
    harness::Run({"cp", "-r", std::string(DAROD_SOURCE_DIR) + "/data", dir_ + "/system"});
}

void DarodTree::Set(const std::string& name, const std::string& value) {
    std::string rc = harness::ReadFile(RcPath());
    const std::string line = name + " = " + value;
    // The newline before and the space after make the match exact: "IconSize" finds neither
    // "MenuIconSize" nor "IconSizeSmall". Only the first such line is replaced.
    const size_t at = rc.find("\n" + name + " ");
    if (at != std::string::npos) {
        const size_t end = rc.find('\n', at + 1);
        // Replaces the text between the two newlines and keeps both. For "\nIconSize = 16\n", at
        // is 0 and end is 14, so 13 characters from position 1 go.
        rc.replace(at + 1, (end == std::string::npos ? rc.size() : end) - at - 1, line);
    } else {
        rc += "\n[Variables]\n" + line + "\n";
    }
    harness::WriteFile(RcPath(), rc);
}

void DarodTree::Append(const std::string& text) {
    // The newline in front keeps the text from running into a last line that has none.
    harness::WriteFile(RcPath(), harness::ReadFile(RcPath()) + "\n" + text);
}

harness::Env DarodTree::Env(const std::string& display) const {
    return {{"DISPLAY", display},
            {"HOME", dir_ + "/home"},
            {"XDG_RUNTIME_DIR", dir_ + "/run"},
            {"XDG_CONFIG_HOME", dir_ + "/home/.config"},
            {"XDG_DATA_HOME", dir_ + "/home/.local/share"},
            {"XDG_CONFIG_DIRS", dir_ + "/xdg"},
            {"ZOR_SYSTEM_DIR", dir_ + "/system"},
            {"ZOR_BIN_DIR", std::string(DAROD_BUILD_DIR) + "/bin"},
            {"ZOR_MAC_LABEL", label_},
            {"SESSION_MANAGER", ""}};
}

// The root window must not carry the announcement of an earlier window manager, or WmReady holds
// at once and the wait proves nothing.
pid_t StartWm(Display* d, const std::vector<std::string>& argv, const harness::Env& env,
              const std::string& log, std::chrono::seconds timeout) {
    pid_t wm = harness::Spawn(argv, env, log + ".out", log);
    if (harness::WaitUntil([&] { return WmReady(d); }, timeout)) return wm;
    std::fprintf(stderr, "bench: %s did not start\n%s", argv[0].c_str(),
                 harness::ReadFile(log).c_str());
    // Killed outright, since a process that hangs in its start may not react to SIGTERM; the wait
    // then collects it.
    kill(wm, SIGKILL);
    harness::WaitExit(wm, std::chrono::seconds(5));
    return -1;
}

pid_t StartDarod(Display* d, const harness::Env& env, const std::string& log,
                 std::chrono::seconds timeout) {
    pid_t wm = StartWm(d, {DarodBinary()}, env, log, timeout);
    // The wallpaper may be built after the WM check is set: what a bench
    // measures after the start must not pay for it. Its root property ends
    // the start-up (a desktop without one waits out the bound).
    if (wm > 0) {
        const Atom root = XInternAtom(d, "_XROOTPMAP_ID", False);
        // The outcome is ignored on purpose: without a wallpaper the wait ends after 5 seconds and
        // the started process is still returned.
        harness::WaitUntil(
            [&] {
                Atom type = None;
                int fmt;
                unsigned long n, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(d, DefaultRootWindow(d), root, 0, 1, False, AnyPropertyType,
                                   &type, &fmt, &n, &after, &data);
                if (data) XFree(data);
                return type != None;
            },
            std::chrono::seconds(5));
    }
    return wm;
}

std::string DarodBinary() {
    const char* binary = std::getenv("DAROD_BENCH_BINARY");
    return binary && *binary ? binary : DAROD_BINARY;
}

// The guard matters because a failed start gives -1, and kill with -1 would signal every process
// this user may signal; 0 would hit the benchmark's own process group.
void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    harness::WaitExit(pid, std::chrono::seconds(10));
}

std::string DuzEzavez() { return std::string(DAROD_BUILD_DIR) + "/bin/duz-ezavez"; }

// Writes the .jwmrc that jwm looks for in its home. The returned environment holds only HOME, so
// the caller adds the display.
harness::Env JwmHome(const std::string& dir, bool tray) {
    mkdir((dir + "/home").c_str(), 0700);
    std::string rc = "<?xml version=\"1.0\"?>\n<JWM>\n<Desktops width=\"1\" height=\"1\"/>\n";
    if (tray)
        rc +=
            "<Tray x=\"0\" y=\"-1\" height=\"51\" autohide=\"off\">\n"
            "<TrayButton label=\"Start\">root:1</TrayButton>\n<TaskList maxwidth=\"160\"/>\n"
            "<Dock/>\n</Tray>\n";
    rc += "</JWM>\n";
    harness::WriteFile(dir + "/home/.jwmrc", rc);
    return {{"HOME", dir + "/home"}};
}

// The shell's own lookup decides: "command -v" exits with 0 when it finds the name. The name goes
// unquoted into the command line, so it must be a plain word.
bool OnPath(const char* program) {
    return harness::Run({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}).code ==
           0;
}

}  // namespace bench

// What the benchmarks share: a private Xvfb, dar-od's throwaway tree (a
// home and a copy of the shipped system tree), dar-od started on it, and
// the small helpers every benchmark needs.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/xvfb.h"

namespace bench {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d);

// An X error handler that ignores every error (windows of the benchmark
// come and go under the window manager).
int IgnoreErrors(Display*, XErrorEvent*);

// Waits up to 10 s for the next event of the type on the window (a
// benchmark's client sees only its own windows' events); out gets it.
bool WaitEvent(Display* d, Window w, int type, XEvent* out = nullptr);
// Waits on the connection until pred holds (pred handles the events).
bool WaitOn(Display* d, const std::function<bool()>& pred, int seconds = 10);

// A window manager has announced itself on the root window.
bool WmReady(Display* d);

// A private Xvfb with one screen of `size` ("1280x1024"), 24 bits deep.
// forProxy: without MIT-SHM, whose segments travel beside the bytes, which
// the counting proxy does not forward. Null (and a line on stderr) when it
// did not start.
std::unique_ptr<harness::Xvfb> StartXvfb(const std::string& size, bool forProxy);
// The display number of a display name (":12" gives 12).
int DisplayNumber(const std::string& display);

// dar-od's tree below a folder: home/, run/, xdg/ (no autostart programs of
// the host) and system/, a copy of the shipped system tree.
class DarodTree {
public:
    // In a temporary folder removed at the end.
    DarodTree();
    // In `dir`, which exists and stays.
    explicit DarodTree(const std::string& dir);
    DarodTree(const DarodTree&) = delete;
    DarodTree& operator=(const DarodTree&) = delete;
    const std::string& dir() const { return dir_; }
    std::string operator/(const std::string& name) const { return dir_ + "/" + name; }
    // The system configuration file.
    std::string RcPath() const { return dir_ + "/system/en.rar-orud"; }
    // Sets a variable of the system configuration: replaced where it
    // stands, otherwise added in a [Variables] section at the end.
    void Set(const std::string& name, const std::string& value);
    // Adds text (sections) at the end of the system configuration.
    void Append(const std::string& text);
    // The environment dar-od and duz-ezavez run with on `display`.
    harness::Env Env(const std::string& display) const;

private:
    void Fill();
    std::unique_ptr<harness::TempDir> tmp_;
    std::string dir_;
    std::string label_;
};

// Starts the window manager of `argv` with `env` (its output in log +
// ".out", its errors in log) and waits until it has announced itself on
// `d`. -1, with the log on stderr, when it did not within `timeout`.
pid_t StartWm(Display* d, const std::vector<std::string>& argv, const harness::Env& env,
              const std::string& log, std::chrono::seconds timeout = std::chrono::seconds(30));
// Starts dar-od with `env` (its output in log + ".out", its errors in log)
// and waits until it has announced itself on `d`. -1, with the log on
// stderr, when it did not within `timeout`.
pid_t StartDarod(Display* d, const harness::Env& env, const std::string& log,
                 std::chrono::seconds timeout = std::chrono::seconds(60));
// Asks a window manager to end and waits for it.
void Stop(pid_t pid);

// The dar-od binary benchmarks start: DAROD_BENCH_BINARY when set (another
// build, for A/B runs of one bench), else this build's.
std::string DarodBinary();

// The benchmark's one machine-readable line, "BENCH <name> <value> <unit>":
// its main figure, lower is better. scripts/run-bench.sh compares it with
// the same line of a run against a baseline build.
void Report(const char* name, double value, const char* unit);

// duz-ezavez of this build.
std::string DuzEzavez();

// A home for jwm below `dir` (one page; with `tray` a 51-pixel tray at the
// bottom holding a start button, a task list and a dock) and the
// environment that points jwm at it.
harness::Env JwmHome(const std::string& dir, bool tray);

// Whether a program is on PATH.
bool OnPath(const char* program);

}  // namespace bench

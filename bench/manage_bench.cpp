// Managing windows: the time from a client's map request until it sees its
// window mapped inside the frame, one window after another and 200 at once,
// the time to release them, the X requests and round trips dar-od spends per
// managed window, and dar-od's resident memory with 200 windows. Each time
// is also given as a ratio to the same run without a window manager.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/xvfb.h"
#include "request_names.h"
#include "xproxy.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSerial = 100;
constexpr int kBatch = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Waits for the next event of the type on the window (a test client sees
// only its own windows' events).
bool WaitEvent(Display* d, Window w, int type, XEvent* out = nullptr) {
    auto end = Clock::now() + std::chrono::seconds(10);
    XEvent ev;
    while (Clock::now() < end) {
        if (XCheckTypedWindowEvent(d, w, type, &ev)) {
            if (out) *out = ev;
            return true;
        }
        struct timeval tv = {0, 20000};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        XFlush(d);
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
    }
    return false;
}

// Set for the run whose windows carry a typical _NET_WM_ICON.
bool gWithIcons = false;

// Icons of 16, 32, 48 and 256 pixels, as a toolkit sets them.
const std::vector<long>& TypicalIcons() {
    static std::vector<long> v;
    if (v.empty())
        for (long s : {16L, 32L, 48L, 256L}) {
            v.push_back(s);
            v.push_back(s);
            v.insert(v.end(), static_cast<size_t>(s * s), 0xff3a6ea5L);
        }
    return v;
}

Window NewWindow(Display* d, int i) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 + i % 50, 10 + i % 40, 200, 120, 1,
                                   0, 0xffffff);
    XSelectInput(d, w, StructureNotifyMask);
    XStoreName(d, w, "bench");
    if (gWithIcons) {
        const std::vector<long>& icons = TypicalIcons();
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(icons.data()),
                        static_cast<int>(icons.size()));
    }
    return w;
}

// Maps and waits until the client sees its window mapped (inside a frame
// when a window manager runs: the reparent comes first).
struct Times {
    double serialPerWindow = 0;
    double batch = 0;
    double release = 0;
};

unsigned RootChildren(Display* d) {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &p, &kids, &n);
    if (kids) XFree(kids);
    return n;
}

// With a proxy given, dar-od's traffic for one window of the serial run is
// traced: from its map until the next window is mapped.
Times Measure(Display* d, bool managed, XProxy* trace = nullptr) {
    Times t;
    const unsigned baseline = RootChildren(d);
    std::vector<Window> ws;
    auto start = Clock::now();
    for (int i = 0; i < kSerial; ++i) {
        Window w = NewWindow(d, i);
        if (trace && i == kSerial / 2) {
            XSync(d, False);
            trace->Trace(true);
        }
        if (trace && i == kSerial / 2 + 1) {
            usleep(50000);  // dar-od finishes the window after the client saw it mapped
            trace->Trace(false);
        }
        XMapWindow(d, w);
        if (managed) WaitEvent(d, w, ReparentNotify);
        WaitEvent(d, w, MapNotify);
        ws.push_back(w);
    }
    t.serialPerWindow = Ms(Clock::now() - start) / kSerial;
    if (trace) {
        // And the release of one window.
        XSync(d, False);
        usleep(50000);
        trace->Trace(true);
        XDestroyWindow(d, ws.back());
        ws.pop_back();
        XSync(d, False);
        usleep(50000);
        trace->Trace(false);
    }
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    ws.clear();
    // The batch starts once the window manager has released these (else it
    // would be measured with the rest of their release).
    if (managed)
        harness::WaitUntil([&] { return RootChildren(d) <= baseline; }, std::chrono::seconds(10));

    for (int i = 0; i < kBatch; ++i) ws.push_back(NewWindow(d, i));
    XSync(d, False);
    start = Clock::now();
    for (Window w : ws) XMapWindow(d, w);
    for (Window w : ws) WaitEvent(d, w, MapNotify);
    t.batch = Ms(Clock::now() - start);

    start = Clock::now();
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    if (managed) {
        // Released when the frames are gone from the root again.
        harness::WaitUntil([&] { return RootChildren(d) <= baseline; }, std::chrono::seconds(10));
    }
    t.release = Ms(Clock::now() - start);
    return t;
}

long RssKb(pid_t pid) {
    std::string s = harness::ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t p = s.find("VmRSS:");
    return p == std::string::npos ? -1 : std::atol(s.c_str() + p + 6);
}

// With DAROD_BENCH_DETAIL set: dar-od's requests of the first run by
// opcode, per managed window, most frequent first.
void PrintRequestBreakdown(const XProxy& proxy, int windows) {
    std::printf("requests per managed window, by opcode:\n");
    std::vector<std::pair<long, int>> counts;
    for (int op = 0; op < 256; ++op)
        if (long n = proxy.requestsOf(op)) counts.push_back({n, op});
    std::sort(counts.rbegin(), counts.rend());
    for (auto [n, op] : counts) {
        std::printf("  %-32s %8.2f\n", RequestName(op).c_str(), static_cast<double>(n) / windows);
    }
    std::printf("events and errors per managed window, by type:\n");
    counts.clear();
    for (int code = 0; code < 128; ++code)
        if (long n = proxy.eventsOf(code)) counts.push_back({n, code});
    std::sort(counts.rbegin(), counts.rend());
    for (auto [n, code] : counts)
        std::printf("  %-32s %8.2f\n", EventName(code).c_str(), static_cast<double>(n) / windows);
}

// With DAROD_BENCH_TRACE set: what dar-od sends and receives while it
// manages one window and releases another, in order (one line per read of
// the proxy). The tracing waits make the times of that run meaningless.
void PrintTrace(Display* d, const std::vector<int>& trace) {
    std::printf("trace of one window (> requests, < events and replies):\n");
    std::string line;
    for (int t : trace) {
        if (t >= XProxy::kTracedAtom) {
            char* name = XGetAtomName(d, static_cast<Atom>(t - XProxy::kTracedAtom));
            line += std::string("(") + (name ? name : "?") + ") ";
            if (name) XFree(name);
        } else if (t == XProxy::kTracedRead || t == -XProxy::kTracedRead) {
            std::printf("%s %s\n", t > 0 ? ">" : "<", line.c_str());
            line.clear();
        } else {
            line += (t > 0 ? RequestName(t) : t == -1 ? std::string("Reply") : EventName(-t)) + " ";
        }
    }
}

bool WmReady(Display* d) {
    Atom a = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), a, 0, 1, False, AnyPropertyType, &type, &fmt, &n,
                       &after, &data);
    if (data) XFree(data);
    return type != None;
}

}  // namespace

int main() {
    // Without MIT-SHM: its segments travel as file descriptors beside the
    // bytes, which the counting proxy does not forward (Imlib2's rendering
    // would wait for them forever).
    harness::Xvfb xvfb({"-screen", "0", "1280x1024x24", "-extension", "MIT-SHM"});
    if (!xvfb.ok()) {
        std::fprintf(stderr, "bench: Xvfb did not start\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb.display().c_str());
    if (!d) return 1;
    Times bare = Measure(d, false);

    int target = std::atoi(xvfb.display().c_str() + 1);
    XProxy proxy(target, target + 500);
    if (!proxy.ok()) {
        std::fprintf(stderr, "bench: proxy did not start\n");
        return 1;
    }
    harness::TempDir tmp;
    mkdir((tmp / "home").c_str(), 0700);
    mkdir((tmp / "run").c_str(), 0700);
    // The shipped configuration, with the map effect off: it takes its
    // frames (10 steps of 10 ms) by design and would be measured instead of
    // the manage path.
    harness::Run({"cp", "-r", std::string(DAROD_SOURCE_DIR) + "/data", tmp / "system"});
    {
        std::string rc = harness::ReadFile(tmp / "system/en.rar-orud");
        size_t p = rc.find("GradWindowMapSpeed = ");
        if (p != std::string::npos) rc.replace(p, rc.find('\n', p) - p, "GradWindowMapSpeed = 0");
        // Settings of a variant run ("Name = value" separated by ';'), such
        // as thumbnails on: BENCH_SETTINGS="UseComposite = true;ThumbSize = 250".
        // A setting the file has is replaced where it stands.
        if (const char* extra = std::getenv("BENCH_SETTINGS")) {
            std::string rest = extra, appended;
            while (!rest.empty()) {
                const size_t end = rest.find(';');
                const std::string line = rest.substr(0, end);
                rest = end == std::string::npos ? "" : rest.substr(end + 1);
                const std::string name = line.substr(0, line.find(' '));
                const size_t at = rc.find("\n" + name + " ");
                if (name.empty()) continue;
                if (at != std::string::npos)
                    rc.replace(at + 1, rc.find('\n', at + 1) - at - 1, line);
                else
                    appended += line + "\n";
            }
            if (!appended.empty()) rc += "\n[Variables]\n" + appended;
        }
        harness::WriteFile(tmp / "system/en.rar-orud", rc);
    }
    harness::Env env = {{"DISPLAY", proxy.display()},
                        {"HOME", tmp / "home"},
                        {"XDG_RUNTIME_DIR", tmp / "run"},
                        {"XDG_CONFIG_HOME", tmp / "home/.config"},
                        {"ZOR_SYSTEM_DIR", tmp / "system"},
                        {"ZOR_BIN_DIR", std::string(DAROD_BUILD_DIR) + "/bin"},
                        {"ZOR_MAC_LABEL", "bench" + std::to_string(getpid())},
                        {"SESSION_MANAGER", ""}};
    pid_t wm = harness::Spawn({DAROD_BINARY}, env, tmp / "out", tmp / "log");
    if (!harness::WaitUntil([&] { return WmReady(d); }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "bench: dar-od did not start\n%s",
                     harness::ReadFile(tmp / "log").c_str());
        kill(wm, SIGKILL);
        return 1;
    }
    proxy.Reset();
    const bool tracing = std::getenv("DAROD_BENCH_TRACE") != nullptr;
    Times run1 = Measure(d, true, tracing ? &proxy : nullptr);
    if (tracing) PrintTrace(d, proxy.TakeTrace());
    long requests = proxy.requests(), replies = proxy.replies();
    if (std::getenv("DAROD_BENCH_DETAIL")) PrintRequestBreakdown(proxy, kSerial + kBatch);
    long rss1 = RssKb(wm);
    Times run2 = Measure(d, true);
    long rss2 = RssKb(wm);
    // The same with windows that carry icons: what reading them adds.
    proxy.Reset();
    gWithIcons = true;
    Times run3 = Measure(d, true);
    gWithIcons = false;
    long iconRequests = proxy.requests(), iconReplies = proxy.replies();
    int windows = 3 * (kSerial + kBatch);

    std::printf("%-38s %12s %12s %8s\n", "", "dar-od", "no WM", "ratio");
    std::printf("%-38s %10.3f ms %10.3f ms %8.1f\n", "map, one after another (per window)",
                run1.serialPerWindow, bare.serialPerWindow,
                run1.serialPerWindow / bare.serialPerWindow);
    std::printf("%-38s %10.3f ms %10.3f ms %8.1f\n", "map, 200 at once", run1.batch, bare.batch,
                run1.batch / bare.batch);
    std::printf("%-38s %10.3f ms %10.3f ms %8.1f\n", "release 200", run1.release, bare.release,
                run1.release / bare.release);
    std::printf("%-38s %10.1f\n", "X requests per managed window",
                static_cast<double>(requests) / (kSerial + kBatch));
    std::printf("%-38s %10.1f\n", "round trips per managed window",
                static_cast<double>(replies) / (kSerial + kBatch));
    std::printf("%-38s %10ld kB (second run %ld kB)\n", "resident memory with 200 windows", rss1,
                rss2);
    std::printf("second run: %.3f ms per window, %.3f ms for 200 (%d windows managed)\n",
                run2.serialPerWindow, run2.batch, windows);
    std::printf("with _NET_WM_ICON of 16, 32, 48, 256 px: %.3f ms per window, %.3f ms for 200\n",
                run3.serialPerWindow, run3.batch);
    std::printf("%-38s %10.1f (%+.1f)\n", "  X requests per managed window",
                static_cast<double>(iconRequests) / (kSerial + kBatch),
                static_cast<double>(iconRequests - requests) / (kSerial + kBatch));
    std::printf("%-38s %10.1f (%+.1f)\n", "  round trips per managed window",
                static_cast<double>(iconReplies) / (kSerial + kBatch),
                static_cast<double>(iconReplies - replies) / (kSerial + kBatch));
    bool ok = run1.serialPerWindow <= 1.0 && run1.batch <= 100.0 && rss2 <= rss1 + rss1 / 20 &&
              run3.serialPerWindow <= 1.0 && run3.batch <= 100.0;
    std::printf("targets (<= 1 ms per window, <= 100 ms for 200, memory stable): %s\n",
                ok ? "met" : "NOT met");
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    XCloseDisplay(d);
    return 0;
}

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

#include "bench_setup.h"
#include "proxy_trace.h"
#include "request_names.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
using bench::WaitEvent;
constexpr int kSerial = 100;
constexpr int kBatch = 200;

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

// Requests and events by code, taken from the proxy at the edges of the
// phases: the serial maps and the batch's maps.
struct Counts {
    long requests[256] = {};
    long events[128] = {};
};
Counts Take(const XProxy& p) {
    Counts c;
    for (int i = 0; i < 256; ++i) c.requests[i] = p.requestsOf(i);
    for (int i = 0; i < 128; ++i) c.events[i] = p.eventsOf(i);
    return c;
}
Counts gSerialStart, gSerialEnd, gBatchStart, gBatchEnd;

// The root's children that are not in `before`, listed on stderr: what a
// release left behind.
void ListNewChildren(Display* d, const std::vector<Window>& before) {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &p, &kids, &n);
    for (unsigned i = 0; i < n; ++i) {
        if (std::find(before.begin(), before.end(), kids[i]) != before.end()) continue;
        XWindowAttributes a{};
        XGetWindowAttributes(d, kids[i], &a);
        char* name = nullptr;
        XFetchName(d, kids[i], &name);
        std::string owns;
        for (const char* sel :
             {"CLIPBOARD_MANAGER", "_XSETTINGS_S0", "WM_S0", "_NET_SYSTEM_TRAY_S0"})
            if (XGetSelectionOwner(d, XInternAtom(d, sel, False)) == kids[i])
                owns += std::string(" owns ") + sel;
        std::fprintf(stderr, "bench: left on the root: 0x%lx %dx%d+%d+%d %s \"%s\"%s\n", kids[i],
                     a.width, a.height, a.x, a.y,
                     a.map_state == IsViewable ? "viewable" : "unmapped", name ? name : "",
                     owns.c_str());
        if (name) XFree(name);
    }
    if (kids) XFree(kids);
}

std::vector<Window> Children(Display* d);

// The root's child that holds w (its frame under a window manager).
Window TopLevelOf(Display* d, Window w) {
    for (;;) {
        Window r, p, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &p, &kids, &n)) return None;
        if (kids) XFree(kids);
        if (p == r || p == None) return w;
        w = p;
    }
}

// Waits until none of `frames` is a child of the root any more: the window
// manager has released their clients. The services dar-od starts once it
// runs (the XSETTINGS and clipboard managers) add root children of their
// own, so the count of children is no measure. On a timeout, what is left
// is listed.
void WaitFramesGone(Display* d, const std::vector<Window>& frames,
                    const std::vector<Window>& before) {
    auto left = [&] {
        for (Window c : Children(d))
            if (std::find(frames.begin(), frames.end(), c) != frames.end()) return true;
        return false;
    };
    if (!harness::WaitUntil([&] { return !left(); }, std::chrono::seconds(10)))
        ListNewChildren(d, before);
}

std::vector<Window> Children(Display* d) {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &p, &kids, &n);
    std::vector<Window> v(kids, kids + n);
    if (kids) XFree(kids);
    return v;
}

// With a proxy given, dar-od's traffic for one window of the serial run is
// traced: from its map until the next window is mapped. With `counts`
// given, the proxy's counts are taken at the edges of the map phases.
Times Measure(Display* d, bool managed, XProxy* trace = nullptr, const XProxy* counts = nullptr) {
    Times t;
    const std::vector<Window> before = Children(d);
    std::vector<Window> ws;
    if (counts) gSerialStart = Take(*counts);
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
    if (counts) {
        usleep(50000);  // what dar-od does after the last map
        gSerialEnd = Take(*counts);
    }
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
    std::vector<Window> frames;
    if (managed)
        for (Window w : ws) frames.push_back(TopLevelOf(d, w));
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    ws.clear();
    // The batch starts once the window manager has released these (else it
    // would be measured with the rest of their release).
    if (managed) WaitFramesGone(d, frames, before);

    for (int i = 0; i < kBatch; ++i) ws.push_back(NewWindow(d, i));
    XSync(d, False);
    if (counts) gBatchStart = Take(*counts);
    start = Clock::now();
    for (Window w : ws) XMapWindow(d, w);
    for (Window w : ws) WaitEvent(d, w, MapNotify);
    t.batch = Ms(Clock::now() - start);
    if (counts) {
        usleep(50000);
        gBatchEnd = Take(*counts);
    }

    frames.clear();
    if (managed)
        for (Window w : ws) frames.push_back(TopLevelOf(d, w));
    start = Clock::now();
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    // Released when the frames are gone from the root again.
    if (managed) WaitFramesGone(d, frames, before);
    t.release = Ms(Clock::now() - start);
    return t;
}

long RssKb(pid_t pid) {
    std::string s = harness::ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t p = s.find("VmRSS:");
    return p == std::string::npos ? -1 : std::atol(s.c_str() + p + 6);
}

// With DAROD_BENCH_DETAIL set: dar-od's requests of the first run by
// opcode, per managed window, most frequent first: over the whole run, in
// the serial maps and in the batch's maps (each until 50 ms after the last
// map).
void PrintRequestBreakdown(const XProxy& proxy, int windows) {
    auto per = [](long n, int w) { return static_cast<double>(n) / w; };
    std::printf("%-34s %8s %8s %8s\n", "requests per managed window, by opcode:", "all", "serial",
                "batch");
    std::vector<std::pair<long, int>> counts;
    for (int op = 0; op < 256; ++op)
        if (long n = proxy.requestsOf(op)) counts.push_back({n, op});
    std::sort(counts.rbegin(), counts.rend());
    for (auto [n, op] : counts)
        std::printf("  %-32s %8.2f %8.2f %8.2f\n", RequestName(op).c_str(), per(n, windows),
                    per(gSerialEnd.requests[op] - gSerialStart.requests[op], kSerial),
                    per(gBatchEnd.requests[op] - gBatchStart.requests[op], kBatch));
    std::printf("events and errors per managed window, by type:\n");
    counts.clear();
    for (int code = 0; code < 128; ++code)
        if (long n = proxy.eventsOf(code)) counts.push_back({n, code});
    std::sort(counts.rbegin(), counts.rend());
    for (auto [n, code] : counts)
        std::printf("  %-32s %8.2f %8.2f %8.2f\n", EventName(code).c_str(), per(n, windows),
                    per(gSerialEnd.events[code] - gSerialStart.events[code], kSerial),
                    per(gBatchEnd.events[code] - gBatchStart.events[code], kBatch));
}

// With DAROD_BENCH_TRACE set: what dar-od sends and receives while it
// manages one window and releases another, in order (one line per read of
// the proxy). The tracing waits make the times of that run meaningless.
void PrintTrace(Display* d, const std::vector<int>& trace) {
    std::printf("trace of one window (> requests, < events and replies):\n");
    PrintProxyTrace(d, trace, false);
}

// Requests dar-od makes for one more window when `n` are managed already,
// for n = 10, 50 and 200: the windows are mapped one after another, and
// around each mark the requests from a window's map until dar-od is idle
// again (60 ms after the client saw it mapped) are counted; the median of
// three windows. Each mark is split in two phases: until the client sees
// its window mapped, and what follows (focus, the frame's and the task
// buttons' drawing, the layout of the bar).
struct AtCount {
    double total = 0, untilMapped = 0;
    Counts byOpcode;  // of the median window, over both phases
};
std::vector<AtCount> RequestsAtCounts(Display* d, XProxy& proxy, const std::vector<int>& marks) {
    std::vector<AtCount> out;
    const std::vector<Window> before = Children(d);
    std::vector<Window> ws;
    size_t next = 0;
    struct Sample {
        long total, untilMapped;
        Counts counts;
    };
    std::vector<Sample> samples;
    const int last = marks.back() + 1;
    for (int i = 0; i <= last && next < marks.size(); ++i) {
        Window w = NewWindow(d, i);
        XSync(d, False);
        const bool counted = i >= marks[next] - 1 && i <= marks[next] + 1;
        if (counted) {
            usleep(60000);
            proxy.Reset();
        }
        XMapWindow(d, w);
        WaitEvent(d, w, ReparentNotify);
        WaitEvent(d, w, MapNotify);
        ws.push_back(w);
        if (counted) {
            const long mapped = proxy.requests();
            usleep(60000);
            samples.push_back({proxy.requests(), mapped, Take(proxy)});
        }
        if (i == marks[next] + 1) {
            std::sort(samples.begin(), samples.end(),
                      [](const Sample& a, const Sample& b) { return a.total < b.total; });
            const Sample& m = samples[samples.size() / 2];
            out.push_back(
                {static_cast<double>(m.total), static_cast<double>(m.untilMapped), m.counts});
            samples.clear();
            ++next;
        }
    }
    std::vector<Window> frames;
    for (Window w : ws) frames.push_back(TopLevelOf(d, w));
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    WaitFramesGone(d, frames, before);
    return out;
}

// The requests of one more window at each mark by opcode, most frequent
// first (the opcodes that make up at least one request at some mark).
void PrintAtCountsByOpcode(const std::vector<int>& marks, const std::vector<AtCount>& at) {
    std::vector<std::pair<long, int>> order;
    for (int op = 0; op < 256; ++op) {
        long most = 0;
        for (const AtCount& a : at) most = std::max(most, a.byOpcode.requests[op]);
        if (most > 0) order.push_back({most, op});
    }
    std::sort(order.rbegin(), order.rend());
    std::printf("  %-30s", "by opcode, with");
    for (int m : marks) std::printf(" %6d", m);
    std::printf("\n");
    for (auto [most, op] : order) {
        std::printf("    %-28s", RequestName(op).c_str());
        for (const AtCount& a : at) std::printf(" %6ld", a.byOpcode.requests[op]);
        std::printf("\n");
    }
}

}  // namespace

int main() {
    // Without MIT-SHM: its segments travel as file descriptors beside the
    // bytes, which the counting proxy does not forward (Imlib2's rendering
    // would wait for them forever).
    auto xvfb = bench::StartXvfb("1280x1024", true);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    Times bare = Measure(d, false);

    int target = bench::DisplayNumber(xvfb->display());
    XProxy proxy(target, target + 500);
    if (!proxy.ok()) {
        std::fprintf(stderr, "bench: proxy did not start\n");
        return 1;
    }
    // The shipped configuration, with the map effect off: it takes its
    // frames (10 steps of 10 ms) by design and would be measured instead of
    // the manage path.
    bench::DarodTree tree;
    tree.Set("GradWindowMapSpeed", "0");
    // Settings of a variant run ("Name = value" separated by ';'), such
    // as thumbnails on: BENCH_SETTINGS="UseComposite = true;ThumbSize = 250".
    // A setting the file has is replaced where it stands.
    if (const char* extra = std::getenv("BENCH_SETTINGS")) {
        std::string rest = extra;
        while (!rest.empty()) {
            const size_t end = rest.find(';');
            const std::string line = rest.substr(0, end);
            rest = end == std::string::npos ? "" : rest.substr(end + 1);
            const size_t eq = line.find(" = ");
            if (eq == std::string::npos || eq == 0) continue;
            tree.Set(line.substr(0, eq), line.substr(eq + 3));
        }
    }
    pid_t wm =
        bench::StartDarod(d, tree.Env(proxy.display()), tree / "log", std::chrono::seconds(20));
    if (wm < 0) return 1;
    proxy.Reset();
    const bool tracing = std::getenv("DAROD_BENCH_TRACE") != nullptr;
    const bool detail = std::getenv("DAROD_BENCH_DETAIL") != nullptr;
    Times run1 = Measure(d, true, tracing ? &proxy : nullptr, detail ? &proxy : nullptr);
    if (tracing) PrintTrace(d, proxy.TakeTrace());
    long requests = proxy.requests(), replies = proxy.replies();
    if (detail) PrintRequestBreakdown(proxy, kSerial + kBatch);
    long rss1 = RssKb(wm);
    const std::vector<int> marks = {10, 50, 200};
    const std::vector<AtCount> atCounts = RequestsAtCounts(d, proxy, marks);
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
    std::printf("X requests for one more window, with");
    for (size_t i = 0; i < marks.size() && i < atCounts.size(); ++i)
        std::printf(" %d: %.0f%s", marks[i], atCounts[i].total, i + 1 < marks.size() ? "," : "\n");
    std::printf("  until the client sees it mapped     ");
    for (const AtCount& a : atCounts) std::printf(" %6.0f", a.untilMapped);
    std::printf("\n  after (focus, drawing, the bar)      ");
    for (const AtCount& a : atCounts) std::printf(" %6.0f", a.total - a.untilMapped);
    std::printf("\n");
    PrintAtCountsByOpcode(marks, atCounts);
    double fewest = 1e9, most = 0;
    for (const AtCount& a : atCounts)
        fewest = std::min(fewest, a.total), most = std::max(most, a.total);
    const bool flat = atCounts.size() == marks.size() && most <= fewest * 1.1;
    constexpr double kMostRequests = 100;
    const bool few = atCounts.size() == marks.size() && most <= kMostRequests;
    std::printf("  spread %.0f %% (target: within 10 %%): %s\n",
                fewest > 0 ? (most - fewest) * 100 / fewest : 0.0, flat ? "met" : "NOT met");
    std::printf("  most %.0f (target: <= %.0f): %s\n", most, kMostRequests,
                few ? "met" : "NOT met");
    constexpr double kMostSerialRatio = 4;
    const double serialRatio = run1.serialPerWindow / bare.serialPerWindow;
    const bool nearFloor = serialRatio <= kMostSerialRatio;
    std::printf("serial map %.1fx the floor (target: <= %.0fx): %s\n", serialRatio,
                kMostSerialRatio, nearFloor ? "met" : "NOT met");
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
    bool ok = flat && few && nearFloor && run1.serialPerWindow <= 1.0 && run1.batch <= 100.0 &&
              rss2 <= rss1 + rss1 / 20 && run3.serialPerWindow <= 1.0 && run3.batch <= 100.0;
    std::printf(
        "targets (<= 1 ms and <= 4x the floor per window, <= 100 ms for 200, memory stable, "
        "<= 100 requests per window and flat): %s\n",
        ok ? "met" : "NOT met");
    bench::Stop(wm);
    XCloseDisplay(d);
    return ok ? 0 : 2;
}

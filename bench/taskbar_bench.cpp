// The taskbar's cost: 200 windows with a title and a 16 + 48 pixel
// _NET_WM_ICON mapped one after another and at once, then one of them
// renamed 1000 times with all 200 on the bar, ended by an in-order marker
// (a _NET_ACTIVE_WINDOW request, waited for on the root). For each run the
// window manager's requests by opcode, its round trips and the time, for
// dar-od with its taskbar, dar-od with UseTaskbar off, and jwm with and
// without its tray and task list when it is installed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "request_names.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
using bench::WaitEvent;
using bench::WmReady;
// Even, because Measure splits the serial run into two halves of 100 to compare their request
// counts. The printed texts spell out 200 and 100 themselves, so they have to change along with
// this number.
constexpr int kWindows = 200;
constexpr int kRenames = 1000;

// Built on the first call and reused, so filling it costs nothing for later windows. Each image is
// width, height, then its pixels: 2 + 256 for 16 x 16 and 2 + 2304 for 48 x 48, 2564 items in all.
// The items are long because Xlib takes format 32 data as an array of long, even where long has 64
// bits.
const std::vector<long>& Icons() {
    static std::vector<long> v;
    if (v.empty())
        for (long s : {16L, 48L}) {
            v.push_back(s);
            v.push_back(s);
            v.insert(v.end(), static_cast<size_t>(s * s), 0xff3a6ea5L);
        }
    return v;
}

// Each call changes two properties, WM_NAME and _NET_WM_NAME, so one rename can reach the window
// manager as two PropertyNotify events.
void SetTitle(Display* d, Window w, const std::string& t) {
    XStoreName(d, w, t.c_str());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
}

// Leaves the window unmapped, so that the caller decides when mapping starts and can keep creation
// out of the time. StructureNotifyMask has to be selected before the mapping, or the
// ReparentNotify and MapNotify that Measure waits for would not be reported.
Window NewWindow(Display* d, int i) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 + i % 50, 10 + i % 40, 200, 120, 1,
                                   0, 0xffffff);
    XSelectInput(d, w, StructureNotifyMask);
    SetTitle(d, w, "window " + std::to_string(i));
    const std::vector<long>& icons = Icons();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icons.data()),
                    static_cast<int>(icons.size()));
    return w;
}

// Counts the direct children of the root, which include a window manager's frames and its own
// windows. It gives 0 when the query fails, as n then keeps its start value.
unsigned RootChildren(Display* d) {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &p, &kids, &n);
    if (kids) XFree(kids);
    return n;
}

// Returns 0 when the property is absent, has another type or is empty. Xlib hands format 32 data
// back as longs, the size of a Window, which is why the cast reads the whole id.
Window ActiveWindow(Display* d) {
    Atom type;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    Window w = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &fmt, &n, &after, &data) == Success &&
        data && n == 1)
        w = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return w;
}

// Asks for the window to be activated and waits for the root to say so.
bool Activate(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  // a pager: no focus stealing rules
    // Sent to the root with both substructure masks, the event reaches the client that holds
    // SubstructureRedirect there, which is the window manager.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XFlush(d);
    // After 1000 renames the window manager may still be working through them.
    return harness::WaitUntil([&] { return ActiveWindow(d) == w; }, std::chrono::seconds(120));
}

// A copy of the proxy's counters at one moment, needed because Measure resets the proxy between
// its phases. The replies are round trips, not single replies, and opcodes is indexed by major
// opcode.
struct Counts {
    long requests = 0, replies = 0;
    std::array<long, 256> opcodes{};
    void Take(const XProxy& p) {
        requests = p.requests();
        replies = p.replies();
        for (int op = 0; op < 256; ++op) opcodes[op] = p.requestsOf(op);
    }
};

// serialPerWindow and renamePer are milliseconds per item, batch is the total for all windows. A
// default Result has ran false, which is how RunWm reports a window manager that could not be
// measured.
struct Result {
    bool ran = false;
    double serialPerWindow = 0, batch = 0, renamePer = 0;
    Counts firstHalf, secondHalf, batchCounts, renames;
    bool renameEnded = false;
};

// The runs of one window manager (none when proxy is null).
Result Measure(Display* d, XProxy* proxy, bool managed) {
    Result r;
    r.ran = true;
    // Taken before the first test window, so it holds only what the window manager keeps on the
    // root itself. Later waits compare against it to see that the frames are gone.
    const unsigned baseline = RootChildren(d);
    std::vector<Window> ws;
    if (proxy) proxy->Reset();
    auto start = Clock::now();
    for (int i = 0; i < kWindows; ++i) {
        // Reached before window 101 is created. The pause lets requests still under way for the
        // first 100 be counted there, before the reset starts the second half at zero.
        if (proxy && i == kWindows / 2) {
            usleep(50000);
            r.firstHalf.Take(*proxy);
            proxy->Reset();
        }
        Window w = NewWindow(d, i);
        XMapWindow(d, w);
        // A bare server never reparents, so waiting for this without a window manager could only
        // time out.
        if (managed) WaitEvent(d, w, ReparentNotify);
        WaitEvent(d, w, MapNotify);
        ws.push_back(w);
    }
    r.serialPerWindow = Ms(Clock::now() - start) / kWindows;
    std::fprintf(stderr, "bench: serial %.1f ms per window\n", r.serialPerWindow);
    if (proxy) {
        usleep(50000);
        r.secondHalf.Take(*proxy);
    }
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    ws.clear();
    if (managed)
        harness::WaitUntil([&] { return RootChildren(d) <= baseline; }, std::chrono::seconds(10));

    // All windows, titles and icons are created and synced before the clock starts, so the batch
    // time covers only the mapping.
    for (int i = 0; i < kWindows; ++i) ws.push_back(NewWindow(d, i));
    XSync(d, False);
    if (proxy) {
        usleep(50000);
        proxy->Reset();
    }
    start = Clock::now();
    for (Window w : ws) XMapWindow(d, w);
    for (Window w : ws) WaitEvent(d, w, MapNotify);
    r.batch = Ms(Clock::now() - start);
    std::fprintf(stderr, "bench: 200 at once %.1f ms\n", r.batch);
    if (proxy) {
        usleep(100000);
        r.batchCounts.Take(*proxy);
    }

    // The bare run skips this part: without a window manager nobody would answer the activation
    // request.
    if (managed && proxy) {
        // One window renames itself with all 200 on the bar; the in-order
        // marker is the activation of another window.
        Activate(d, ws[1]);
        // Lets the work for activating ws[1] end before the counters are cleared, so it is not
        // charged to the renames.
        usleep(50000);
        proxy->Reset();
        start = Clock::now();
        for (int i = 0; i < kRenames; ++i) SetTitle(d, ws[0], "renamed " + std::to_string(i));
        // The request follows the renames on the same connection, so the window manager receives
        // it after their events. As ws[1] was made active before, seeing ws[0] active cannot be a
        // leftover state. The marker's own time and requests are in the figures, spread over 1000
        // renames.
        r.renameEnded = Activate(d, ws[0]);
        r.renamePer = Ms(Clock::now() - start) / kRenames;
        std::fprintf(stderr, "bench: renames %.3f ms each%s\n", r.renamePer,
                     r.renameEnded ? "" : ", marker not seen");
        r.renames.Take(*proxy);
    }
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    if (managed)
        harness::WaitUntil([&] { return RootChildren(d) <= baseline; }, std::chrono::seconds(10));
    return r;
}

// The next run polls the same server with WmReady, so the old window manager must be gone first or
// it could pass for the new one.
bool WaitNoWm(Display* d) {
    return harness::WaitUntil([&] { return !WmReady(d); }, std::chrono::seconds(10));
}

// One window manager through a fresh counting proxy on display offset.
Result RunWm(Display* d, int target, int offset, const std::vector<std::string>& argv,
             const harness::Env& extra, const std::string& label) {
    // A new proxy for each run, since only the first connection a proxy accepts is counted. The
    // bench itself talks to the real server through d, so its own requests stay out of the counts.
    XProxy proxy(target, target + offset);
    if (!proxy.ok()) {
        std::fprintf(stderr, "bench: proxy for %s did not start\n", label.c_str());
        return {};
    }
    harness::TempDir tmp;
    harness::Env env = extra;
    // Replaces any DISPLAY in extra; DarOdTree passes an empty one and relies on this.
    env["DISPLAY"] = proxy.display();
    pid_t pid = harness::Spawn(argv, env, tmp / "out", tmp / "log");
    if (!harness::WaitUntil([&] { return WmReady(d); }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "bench: %s did not start\n%s", label.c_str(),
                     harness::ReadFile(tmp / "log").c_str());
        kill(pid, SIGKILL);
        harness::WaitExit(pid, std::chrono::seconds(5));
        return {};
    }
    usleep(300000);  // start-up work done
    std::fprintf(stderr, "bench: %s\n", label.c_str());
    Result r = Measure(d, &proxy, true);
    kill(pid, SIGTERM);
    harness::WaitExit(pid, std::chrono::seconds(10));
    WaitNoWm(d);
    return r;
}

// dar-od's tree with the shipped configuration, the map effect and the
// taskbar's auto-hide off, with or without the taskbar.
harness::Env DarOdTree(bench::DarodTree& tree, bool taskbar) {
    // The two dar-od runs differ only in UseTaskbar, so the difference of their counts is the
    // taskbar's share.
    tree.Set("GradWindowMapSpeed", "0");
    tree.Set("TaskbarAutoHide", "false");
    tree.Set("UseTaskbar", taskbar ? "true" : "false");
    return tree.Env("");
}

double Per(long n, int count) { return static_cast<double>(n) / count; }

// Sorted by the larger of the two counts, highest first, leaving out opcodes neither run used.
// With 3000 and 1000 requests over 1000 renames a line shows 3.000 and 1.000.
void PrintOpcodes(const char* title, const Counts& with, const Counts& without, int count) {
    std::printf("%s (with taskbar / UseTaskbar off):\n", title);
    std::vector<std::pair<long, int>> order;
    for (int op = 0; op < 256; ++op)
        if (with.opcodes[op] || without.opcodes[op])
            order.push_back({std::max(with.opcodes[op], without.opcodes[op]), op});
    std::sort(order.rbegin(), order.rend());
    for (auto [n, op] : order)
        std::printf("  %-28s %9.3f %9.3f\n", RequestName(op).c_str(), Per(with.opcodes[op], count),
                    Per(without.opcodes[op], count));
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1280x1024", true);
    if (!xvfb) return 1;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    const int target = bench::DisplayNumber(xvfb->display());
    // Has to come before any window manager starts: it gives the server's own cost as a floor.
    const Result bare = Measure(d, nullptr, false);

    struct Run {
        std::string label;
        Result r;
    };
    // The order matters: the report and the targets below take entry 0 as dar-od with the taskbar
    // and entry 1 as dar-od without it. The jwm runs are only printed.
    std::vector<Run> runs;
    {
        bench::DarodTree a;
        runs.push_back({"dar-od, taskbar", RunWm(d, target, 500, {bench::DarodBinary()},
                                                 DarOdTree(a, true), "dar-od")});
    }
    {
        bench::DarodTree b;
        runs.push_back({"dar-od, UseTaskbar off", RunWm(d, target, 501, {bench::DarodBinary()},
                                                        DarOdTree(b, false), "dar-od")});
    }
    if (bench::OnPath("jwm")) {
        harness::TempDir c, e;
        runs.push_back({"jwm, tray and task list",
                        RunWm(d, target, 502, {"jwm"}, bench::JwmHome(c.path(), true), "jwm")});
        runs.push_back({"jwm, no tray",
                        RunWm(d, target, 503, {"jwm"}, bench::JwmHome(e.path(), false), "jwm")});
    } else {
        std::printf("jwm is not installed: no peer run\n");
    }

    std::printf("%-26s %10s %10s %9s %9s %9s %10s %9s %8s\n", "", "ms/window", "200 at once",
                "req/win", "req/win", "rt/win", "ms/rename", "req/ren", "rt/ren");
    std::printf("%-26s %10s %10s %9s %9s %9s %10s %9s %8s\n", "", "serial", "ms", "1st 100",
                "2nd 100", "at once", "", "", "");
    std::printf("%-26s %10.3f %10.1f\n", "no window manager", bare.serialPerWindow, bare.batch);
    for (const Run& run : runs) {
        const Result& r = run.r;
        if (!r.ran) {
            std::printf("%-26s (did not run)\n", run.label.c_str());
            continue;
        }
        std::printf("%-26s %10.3f %10.1f %9.1f %9.1f %9.2f %10.4f %9.2f %8.3f%s\n",
                    run.label.c_str(), r.serialPerWindow, r.batch,
                    Per(r.firstHalf.requests, kWindows / 2),
                    Per(r.secondHalf.requests, kWindows / 2), Per(r.batchCounts.replies, kWindows),
                    r.renamePer, Per(r.renames.requests, kRenames),
                    Per(r.renames.replies, kRenames), r.renameEnded ? "" : " (marker not seen)");
    }
    if (!runs.empty() && runs[0].r.ran) bench::Report("taskbar", runs[0].r.serialPerWindow, "ms");
    bool met = false;
    if (runs.size() >= 2 && runs[0].r.ran && runs[1].r.ran) {
        const Result& t = runs[0].r;
        const Result& n = runs[1].r;
        PrintOpcodes("requests per rename by opcode", t.renames, n.renames, kRenames);
        PrintOpcodes("requests per window mapped at once by opcode", t.batchCounts, n.batchCounts,
                     kWindows);
        // Opcode 12 is ConfigureWindow. Subtracting the run without a taskbar cancels what a
        // rename costs anyway. The limit of 0.01 allows fewer than 10 extra requests in 1000
        // renames, so a few from the marker do not fail the target.
        const double extraConfigure = Per(t.renames.opcodes[12] - n.renames.opcodes[12], kRenames);
        const double extraRoundTrips = Per(t.renames.replies - n.renames.replies, kRenames);
        const bool renameOk = extraConfigure < 0.01 && extraRoundTrips <= 1.0;
        const bool batchOk = t.batch <= 2 * n.batch;
        // Both halves cover 100 windows, so the totals compare directly, with 10 percent of slack.
        // The product is formed before the division: 1005 requests give 11055 / 10, cut to 1105.
        const bool flatOk = t.secondHalf.requests <= t.firstHalf.requests * 11 / 10;
        std::printf(
            "targets: rename adds no ConfigureWindow (%+.3f) and at most one round trip "
            "(%+.3f): %s; 200 at once within twice UseTaskbar off (%.1f / %.1f ms): %s; "
            "requests per window flat (%ld / %ld): %s\n",
            extraConfigure, extraRoundTrips, renameOk ? "met" : "NOT met", t.batch, n.batch,
            batchOk ? "met" : "NOT met", t.secondHalf.requests, t.firstHalf.requests,
            flatOk ? "met" : "NOT met");
        met = renameOk && batchOk && flatOk;
    }
    XCloseDisplay(d);
    // 2 means a missed target or a dar-od run that did not take place; 1 is returned earlier when
    // there is no X server to measure on.
    return met ? 0 : 2;
}

// The decoration theme rebuilt by name (ZORWM_UPDATE_VAL DecorTheme with
// its current name) over 200 managed windows, the server grab included:
// timed from the command to the end of a following command that rewrites
// _NET_SUPPORTED on the root (the FIFO runs commands in order), against
// the time dar-od took to manage the 200 windows in the same run. Targets:
// at most 1 ms per window, and at most twice the managing time. Also shown:
// the CPU time of dar-od and of the X server, the requests and round trips
// of one rebuild, and a switch between the theme and the built-in look
// (every frame changes its shape), which has no target.
// With DAROD_BENCH_DETAIL set, the requests of a rebuild by opcode.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench_setup.h"
#include "request_names.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::Ms;
constexpr int kWindows = 200;

long CardinalCount(Display* d, Window w, const char* name) {
    Atom a = XInternAtom(d, name, False), type;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, a, 0, 100000, False, AnyPropertyType, &type, &fmt, &n, &after,
                           &data) != Success)
        return -1;
    if (data) XFree(data);
    return type == None ? -1 : static_cast<long>(n);
}

// User and system CPU time of a process so far, in ms.
double CpuMs(pid_t pid) {
    const std::string s = harness::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t p = s.rfind(')');
    if (p == std::string::npos) return 0;
    unsigned long user = 0, system = 0;
    std::sscanf(s.c_str() + p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                &system);
    return 1000.0 * static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1920x1080", true);
    if (!xvfb) return 1;
    XSetErrorHandler(bench::IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    const int target = bench::DisplayNumber(xvfb->display());
    XProxy proxy(target, target + 500);
    if (!proxy.ok()) {
        std::fprintf(stderr, "bench: proxy did not start\n");
        return 1;
    }
    bench::DarodTree tree;
    const harness::Env env = tree.Env(proxy.display());
    const pid_t wm = bench::StartDarod(d, env, tree / "log");
    if (wm < 0) return 1;
    const Window root = DefaultRootWindow(d);
    // 200 titled windows mapped at once; managed once all are listed.
    const auto manageStart = Clock::now();
    for (int i = 0; i < kWindows; ++i) {
        Window w = XCreateSimpleWindow(d, root, 20 + (i % 20) * 40, 20 + (i / 20) * 40, 300, 200, 0,
                                       0, 0xffffff);
        const std::string name = "window " + std::to_string(i);
        XStoreName(d, w, name.c_str());
        XMapWindow(d, w);
    }
    XFlush(d);
    if (!harness::WaitUntil([&] { return CardinalCount(d, root, "_NET_CLIENT_LIST") >= kWindows; },
                            std::chrono::seconds(120))) {
        std::fprintf(stderr, "bench: the windows were not managed\n");
        bench::Stop(wm);
        return 1;
    }
    const double manage = Ms(Clock::now() - manageStart);

    const std::string duz = bench::DuzEzavez();
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    XSelectInput(d, root, PropertyChangeMask);
    auto timed = [&](std::vector<std::string> words) {
        XSync(d, False);
        XEvent ev;
        while (XCheckMaskEvent(d, PropertyChangeMask, &ev)) {
        }
        const auto start = Clock::now();
        words.insert(words.begin(), duz);
        harness::Run(words, env);
        harness::Run({duz, "ZORWM_UPDATE_WINPROP"}, env);
        for (;;) {
            XNextEvent(d, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.atom == supported) break;
        }
        return Ms(Clock::now() - start);
    };
    constexpr int kRuns = 5;
    double marker = 1e18, rebuild = 1e18, toggle = 1e18;
    for (int run = 0; run < 3; ++run) marker = std::min(marker, timed({"ZORWM_NONE"}));
    proxy.Reset();
    const double wmCpu0 = CpuMs(wm), serverCpu0 = CpuMs(xvfb->pid());
    for (int run = 0; run < kRuns; ++run)
        rebuild = std::min(rebuild, timed({"ZORWM_UPDATE_VAL", "DecorTheme", "slate"}));
    const double wmCpu = (CpuMs(wm) - wmCpu0) / kRuns;
    const double serverCpu = (CpuMs(xvfb->pid()) - serverCpu0) / kRuns;
    const double requests = static_cast<double>(proxy.requests()) / kRuns;
    const double replies = static_cast<double>(proxy.replies()) / kRuns;
    std::vector<std::pair<long, int>> byOpcode;
    for (int op = 0; op < 256; ++op)
        if (long n = proxy.requestsOf(op)) byOpcode.push_back({n, op});
    // To the built-in look and back: every frame is reshaped.
    for (int run = 0; run < 2; ++run) {
        const double plain = timed({"ZORWM_UPDATE_VAL", "DecorTheme", ""});
        toggle = std::min(toggle, (plain + timed({"ZORWM_UPDATE_VAL", "DecorTheme", "slate"})) / 2);
    }
    const double net = std::max(0.0, rebuild - marker);
    const double netToggle = std::max(0.0, toggle - marker);
    const bool alive = kill(wm, 0) == 0;
    bench::Stop(wm);
    const bool perWindow = net <= kWindows * 1.0, twice = net <= 2 * manage;
    std::printf("decor theme bench: %d managed windows, theme \"slate\"\n", kWindows);
    std::printf("  managing them                 %8.1f ms\n", manage);
    std::printf("  the marker commands alone     %8.1f ms\n", marker);
    std::printf("  DecorTheme rebuild (net)      %8.1f ms, %.3f ms per window\n", net,
                net / kWindows);
    std::printf(
        "  one rebuild: dar-od CPU %.1f ms, X server CPU %.1f ms, %.0f requests, %.0f "
        "round trips\n",
        wmCpu, serverCpu, requests, replies);
    std::printf("  switch to the built-in look or back (net) %8.1f ms, %.3f ms per window\n",
                netToggle, netToggle / kWindows);
    std::printf("  at most 1 ms per window: %s; at most twice the managing time: %s\n",
                perWindow ? "met" : "MISSED", twice ? "met" : "MISSED");
    if (std::getenv("DAROD_BENCH_DETAIL")) {
        std::printf("requests of one rebuild per window, by opcode:\n");
        std::sort(byOpcode.rbegin(), byOpcode.rend());
        for (auto [n, op] : byOpcode)
            std::printf("  %-32s %8.2f\n", RequestName(op).c_str(),
                        static_cast<double>(n) / kRuns / kWindows);
    }
    if (!alive) std::printf("  dar-od died during the run\n");
    bench::Report("decor_theme", net, "ms");
    XCloseDisplay(d);
    // A missed target is reported, not failed, so that the other benchmarks run.
    return alive ? 0 : 1;
}

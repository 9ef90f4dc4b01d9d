// Alt+Tab: the time from the Tab press (Alt held, through XTest) until the
// window switcher is mapped, with six windows managed, dar-od with the
// shipped configuration (the screen dimmed behind the switcher) against
// openbox (its focus-cycle popup) in the same run. The switcher is the
// first override-redirect window mapped that is smaller than the screen
// (dar-od's dimming window, mapped before it, covers the screen). Median
// and worst of 15 rounds each. With DAROD_BENCH_TRACE set, dar-od runs
// behind a counting proxy and what it sends and receives in the last round
// is printed in order.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "proxy_trace.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
using bench::WaitOn;
constexpr int kWindows = 6;
constexpr int kRounds = 15;

struct Row {
    double median = 0, worst = 0;
    int failed = 0;
    bool ok = false;
};

void Key(Display* d, KeySym sym, bool press) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), press, CurrentTime);
    XFlush(d);
}

// Waits for the next override-redirect window smaller than the screen to
// be mapped (true) or unmapped (false); its window in *w.
bool WaitSwitcher(Display* observer, bool mapped, Window* w) {
    const int sw = DisplayWidth(observer, DefaultScreen(observer));
    return WaitOn(
        observer,
        [&] {
            XEvent ev;
            while (XPending(observer)) {
                XNextEvent(observer, &ev);
                if (mapped && ev.type == MapNotify && ev.xmap.override_redirect) {
                    XWindowAttributes a{};
                    if (XGetWindowAttributes(observer, ev.xmap.window, &a) && a.width < sw) {
                        *w = ev.xmap.window;
                        return true;
                    }
                }
                if (!mapped && ev.type == UnmapNotify && ev.xunmap.window == *w) return true;
                if (!mapped && ev.type == DestroyNotify && ev.xdestroywindow.window == *w)
                    return true;
            }
            return false;
        },
        5);
}

Row RunWm(const std::string& display, const std::vector<std::string>& argv, const harness::Env& env,
          const std::string& log, XProxy* proxy = nullptr) {
    Row row;
    Display* driver = XOpenDisplay(display.c_str());
    Display* observer = XOpenDisplay(display.c_str());
    Display* client = XOpenDisplay(display.c_str());
    if (!driver || !observer || !client) return row;
    const pid_t wm = bench::StartWm(driver, argv, env, log);
    if (wm < 0) return row;
    for (int i = 0; i < kWindows; ++i) {
        Window w = XCreateSimpleWindow(client, DefaultRootWindow(client), 60 + 90 * i, 80 + 40 * i,
                                       400, 300, 0, 0, 0xffffff);
        XStoreName(client, w, ("switch " + std::to_string(i)).c_str());
        XSelectInput(client, w, StructureNotifyMask);
        XMapWindow(client, w);
        XSync(client, False);
        bench::WaitEvent(client, w, MapNotify);
    }
    usleep(800000);  // the start's own work (icons, wallpaper, tray) done
    XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
    XSync(observer, False);
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        Key(driver, XK_Alt_L, true);
        XSync(driver, False);
        XSync(observer, False);
        XEvent ev;
        while (XPending(observer)) XNextEvent(observer, &ev);
        const bool trace = proxy && round == kRounds - 1;
        if (trace) proxy->Trace(true);
        const auto t0 = Clock::now();
        Key(driver, XK_Tab, true);
        Window shown = 0;
        const bool ok = WaitSwitcher(observer, true, &shown);
        const double ms = Ms(Clock::now() - t0);
        if (trace) {
            proxy->Trace(false);
            std::printf("trace of the last Alt+Tab (> requests, < events and replies):\n");
            PrintProxyTrace(observer, proxy->TakeTrace(), true);
        }
        Key(driver, XK_Tab, false);
        Key(driver, XK_Escape, true);
        Key(driver, XK_Escape, false);
        Key(driver, XK_Alt_L, false);
        XSync(driver, False);
        if (!ok) {
            ++row.failed;
            continue;
        }
        times.push_back(ms);
        WaitSwitcher(observer, false, &shown);
        usleep(150000);
    }
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    for (Display* d : {driver, observer, client}) XCloseDisplay(d);
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        row.median = times[times.size() / 2];
        row.worst = times.back();
        row.ok = true;
    }
    return row;
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1280x1024", false);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    const std::string display = xvfb->display();
    bench::DarodTree tmp;
    tmp.Set("GradWindowMapSpeed", "0");
    harness::Env env = tmp.Env(display);
    env["DESKTOP_LOCKED"] = "";
    // DAROD_BENCH_BINARY: another dar-od build (A/B runs of one bench).
    const char* binary = std::getenv("DAROD_BENCH_BINARY");
    Row ours;
    if (std::getenv("DAROD_BENCH_TRACE")) {
        XProxy proxy(bench::DisplayNumber(display), bench::DisplayNumber(display) + 500);
        if (!proxy.ok()) return 1;
        env["DISPLAY"] = proxy.display();
        ours = RunWm(display, {binary ? binary : DAROD_BINARY}, env, tmp / "darod.log", &proxy);
        env["DISPLAY"] = display;
    } else {
        ours = RunWm(display, {binary ? binary : DAROD_BINARY}, env, tmp / "darod.log");
    }
    Row peer;
    const bool haveOpenbox = access("/usr/bin/openbox", X_OK) == 0;
    if (haveOpenbox) {
        harness::Env obEnv = {{"DISPLAY", display},
                              {"HOME", tmp / "home"},
                              {"XDG_RUNTIME_DIR", tmp / "run"},
                              {"XDG_CONFIG_HOME", tmp / "home/.config-openbox"}};
        peer = RunWm(display, {"/usr/bin/openbox"}, obEnv, tmp / "openbox.log");
    } else {
        std::printf("openbox is not installed: no peer figures\n");
    }
    if (!ours.ok) {
        std::fprintf(stderr, "bench: dar-od's switcher was not seen\n");
        return 1;
    }
    std::printf("Alt+Tab until the switcher is mapped, %d windows, %d rounds; dar-od / openbox\n",
                kWindows, kRounds);
    std::printf("%-10s %8.2f ms %8.2f ms %6.2f\n", "median", ours.median, peer.median,
                peer.median > 0 ? ours.median / peer.median : 0.0);
    std::printf("%-10s %8.2f ms %8.2f ms\n", "worst", ours.worst, peer.worst);
    if (ours.failed || peer.failed)
        std::printf("rounds without a switcher seen: %d, %d\n", ours.failed, peer.failed);
    const bool ok = ours.failed == 0 && (!peer.ok || ours.median <= 2 * peer.median);
    std::printf("target (median <= 2 x openbox's): %s\n", ok ? "met" : "NOT met");
    bench::Report("switcher", ours.median, "ms");
    return ok ? 0 : 2;
}

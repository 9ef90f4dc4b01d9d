// Page switching: 200 windows over 4 pages (50 per page in a grid, so that
// none is fully covered; _NET_WM_DESKTOP set before mapping, each page's
// windows mapped while that page is shown), then the pages cycled by the
// client message that `wmctrl -s` sends. Measured per switch: the time from
// sending the message until _NET_CURRENT_DESKTOP has changed and every
// window of the new page has reported a VisibilityNotify other than fully
// obscured (and, apart, until _NET_CURRENT_DESKTOP changed), and the
// window manager's X requests. Median and worst of 40
// switches; openbox (4 desktops) is driven the same way in the same run.
// For a closer look: DAROD_BENCH_DEBUG prints the last switch's requests and
// events by name, DAROD_BENCH_TRACE their order, DAROD_BENCH_SWITCHES=n
// makes n switches and says on stderr when they start and end (for perf).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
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
using bench::WaitOn;
using bench::WmReady;
constexpr int kPages = 4;
constexpr int kPerPage = 50;
constexpr int kSwitches = 40;

long CurrentDesktop(Display* d) {
    Atom type = None;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CURRENT_DESKTOP", False),
                           0, 1, False, XA_CARDINAL, &type, &fmt, &n, &after, &data) == Success &&
        data && n == 1)
        v = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return v;
}

// What `wmctrl -s n` sends.
void SendDesktop(Display* d, long page) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = DefaultRootWindow(d);
    ev.xclient.message_type = XInternAtom(d, "_NET_CURRENT_DESKTOP", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = page;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XFlush(d);
}

struct Sample {
    double ms = 0;
    double propertyMs = 0;  // until _NET_CURRENT_DESKTOP changed
    long requests = 0;
    bool ok = false;
};

struct Results {
    std::vector<Sample> samples;
    bool ok = false;
};

// The client's windows by page; visibility events tell which are seen.
struct Client {
    Display* d;
    std::vector<Window> page[kPages];
    std::map<Window, int> visibility;  // last state reported
};

// Takes the events read so far: a stream of them never holds the caller.
void Pump(Client& c) {
    XEvent ev;
    for (int n = XPending(c.d); n > 0; --n) {
        XNextEvent(c.d, &ev);
        if (ev.type == VisibilityNotify) c.visibility[ev.xvisibility.window] = ev.xvisibility.state;
    }
}

bool PageSeen(Client& c, int p) {
    for (Window w : c.page[p]) {
        auto it = c.visibility.find(w);
        if (it == c.visibility.end() || it->second == VisibilityFullyObscured) return false;
    }
    return true;
}

// Maps page p's windows while page p is shown.
bool MapPage(Client& c, Display* driver, int p) {
    SendDesktop(driver, p);
    if (!WaitOn(driver, [&] { return CurrentDesktop(driver) == p; })) return false;
    const Atom desktop = XInternAtom(c.d, "_NET_WM_DESKTOP", False);
    for (int i = 0; i < kPerPage; ++i) {
        const int x = 10 + (i % 10) * 100, y = 40 + (i / 10) * 140;
        Window w = XCreateSimpleWindow(c.d, DefaultRootWindow(c.d), x, y, 70, 80, 0, 0, 0xffffff);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | USSize;
        hints->x = x;
        hints->y = y;
        hints->width = 70;
        hints->height = 80;
        XSetWMNormalHints(c.d, w, hints);
        XFree(hints);
        long page = p;
        XChangeProperty(c.d, w, desktop, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&page), 1);
        XStoreName(c.d, w, ("bench" + std::to_string(p * kPerPage + i)).c_str());
        XSelectInput(c.d, w, VisibilityChangeMask | StructureNotifyMask);
        XMapWindow(c.d, w);
        c.page[p].push_back(w);
    }
    XSync(c.d, False);
    return WaitOn(
        c.d,
        [&] {
            Pump(c);
            return PageSeen(c, p);
        },
        30);
}

// With DAROD_BENCH_TRACE set: what the window manager sends and receives
// during the last switch, in order (one line per read of the proxy, runs of
// one request or event folded into "name xN").
void PrintTrace(Display* d, const std::vector<int>& trace) {
    std::printf("trace of one switch (> requests, < events and replies):\n");
    PrintProxyTrace(d, trace, true);
}

Results RunWm(const std::string& display, XProxy& proxy, const std::vector<std::string>& argv,
              const harness::Env& env, const std::string& log) {
    Results r;
    Display* driver = XOpenDisplay(display.c_str());
    Client c{XOpenDisplay(display.c_str()), {}, {}};
    if (!driver || !c.d) return r;
    pid_t wm = harness::Spawn(argv, env, log + ".out", log);
    if (!WaitOn(
            driver, [&] { return WmReady(driver) && CurrentDesktop(driver) >= 0; }, 20)) {
        std::fprintf(stderr, "bench: %s did not start\n%s", argv[0].c_str(),
                     harness::ReadFile(log).c_str());
        kill(wm, SIGKILL);
        harness::WaitExit(wm, std::chrono::seconds(5));
        return r;
    }
    usleep(500000);
    bool mapped = true;
    for (int p = 0; p < kPages && mapped; ++p) mapped = MapPage(c, driver, p);
    if (!mapped) {
        std::fprintf(stderr, "bench: %s: the windows did not show\n", argv[0].c_str());
    } else {
        SendDesktop(driver, 0);
        WaitOn(c.d, [&] {
            Pump(c);
            return CurrentDesktop(driver) == 0 && PageSeen(c, 0);
        });
        usleep(200000);
        // DAROD_BENCH_SWITCHES=n: n switches instead (for a profiler, which
        // is told when they start).
        const char* many = std::getenv("DAROD_BENCH_SWITCHES");
        const int switches = many && std::atoi(many) > 0 ? std::atoi(many) : kSwitches;
        if (many) std::fprintf(stderr, "bench: switching, %s pid %d\n", argv[0].c_str(), wm);
        for (int i = 1; i <= switches; ++i) {
            const int p = i % kPages;
            Pump(c);
            const bool trace = std::getenv("DAROD_BENCH_TRACE") && i == switches;
            if (trace) proxy.Trace(true);
            proxy.Reset();
            const auto t0 = Clock::now();
            SendDesktop(driver, p);
            Sample s;
            bool announced = false;
            s.ok = WaitOn(c.d, [&] {
                // The property as a pager sees it: read on a connection of
                // its own, before the client's events are taken.
                if (!announced && CurrentDesktop(driver) == p) {
                    announced = true;
                    s.propertyMs = Ms(Clock::now() - t0);
                }
                Pump(c);
                return announced && PageSeen(c, p);
            });
            s.ms = Ms(Clock::now() - t0);
            usleep(20000);
            s.requests = proxy.requests();
            if (trace) {
                proxy.Trace(false);
                PrintTrace(c.d, proxy.TakeTrace());
            }
            if (std::getenv("DAROD_BENCH_DEBUG") && i == switches) {
                for (int op = 0; op < 256; ++op)
                    if (proxy.requestsOf(op) > 10)
                        std::fprintf(stderr, "%s: %ld\n", RequestName(op).c_str(),
                                     proxy.requestsOf(op));
                for (int code = 0; code < 128; ++code)
                    if (proxy.eventsOf(code) > 0)
                        std::fprintf(stderr, "event %s: %ld\n", EventName(code).c_str(),
                                     proxy.eventsOf(code));
            }
            r.samples.push_back(s);
        }
        if (many) std::fprintf(stderr, "bench: switched\n");
        r.ok = true;
    }
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    XCloseDisplay(driver);
    XCloseDisplay(c.d);
    return r;
}

struct Row {
    double median = 0, worst = 0, requests = 0, property = 0;
    int failed = 0;
};

Row Summarise(const Results& r) {
    Row row;
    std::vector<double> ms, req, prop;
    for (const Sample& s : r.samples) {
        if (!s.ok) ++row.failed;
        ms.push_back(s.ms);
        prop.push_back(s.propertyMs);
        req.push_back(static_cast<double>(s.requests));
    }
    std::sort(ms.begin(), ms.end());
    std::sort(req.begin(), req.end());
    std::sort(prop.begin(), prop.end());
    if (!ms.empty()) {
        row.property = prop[prop.size() / 2];
        row.median = ms[ms.size() / 2];
        row.worst = ms.back();
        row.requests = req[req.size() / 2];
    }
    return row;
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1024x768", false);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    const int target = bench::DisplayNumber(xvfb->display());
    const std::string direct = xvfb->display();
    // dar-od with the shipped configuration (2 x 2 pages), the map effect
    // and the page display off (an empty value keeps the default command:
    // a blank is a command of no words, which shows nothing).
    bench::DarodTree tmp;
    tmp.Set("GradWindowMapSpeed", "0");
    tmp.Set("XOSDisplayDesktopCmd", "\" \"");
    Results ours, peer;
    {
        XProxy proxy(target, target + 500);
        if (!proxy.ok()) return 1;
        harness::Env env = tmp.Env(proxy.display());
        env["DESKTOP_LOCKED"] = "";
        env["LANG"] = "C";
        ours = RunWm(direct, proxy, {bench::DarodBinary()}, env, tmp / "darod.log");
    }
    const bool haveOpenbox = access("/usr/bin/openbox", X_OK) == 0;
    if (haveOpenbox) {
        std::string rc = harness::ReadFile("/etc/xdg/openbox/rc.xml");
        size_t p = rc.find("<number>");
        if (p != std::string::npos) {
            p += 8;
            rc.replace(p, rc.find('<', p) - p, std::to_string(kPages));
        }
        harness::WriteFile(tmp / "openbox-rc.xml", rc);
        XProxy proxy(target, target + 501);
        if (!proxy.ok()) return 1;
        harness::Env env = {{"DISPLAY", proxy.display()},
                            {"HOME", tmp / "home"},
                            {"XDG_RUNTIME_DIR", tmp / "run"},
                            {"XDG_CONFIG_HOME", tmp / "home/.config-openbox"}};
        peer = RunWm(direct, proxy, {"/usr/bin/openbox", "--config-file", tmp / "openbox-rc.xml"},
                     env, tmp / "openbox.log");
    } else {
        std::printf("openbox is not installed: no peer figures\n");
    }
    if (!ours.ok) {
        std::fprintf(stderr, "bench: dar-od was not measured\n");
        return 1;
    }
    const Row a = Summarise(ours), b = Summarise(peer);
    std::printf("%d windows on %d pages, %d switches; dar-od / openbox\n", kPages * kPerPage,
                kPages, kSwitches);
    std::printf("%-22s %10s %10s\n", "", "dar-od", "openbox");
    std::printf("%-22s %7.2f ms %7.2f ms\n", "_NET_CURRENT_DESKTOP", a.property, b.property);
    std::printf("%-22s %7.2f ms %7.2f ms\n", "median", a.median, b.median);
    std::printf("%-22s %7.2f ms %7.2f ms\n", "worst", a.worst, b.worst);
    std::printf("%-22s %10.0f %10.0f\n", "X requests (median)", a.requests, b.requests);
    if (a.failed || b.failed)
        std::printf("switches not seen complete: %d, %d\n", a.failed, b.failed);
    bench::Report("pages", a.property, "ms");
    const bool ok =
        a.failed == 0 && a.property <= 5.0 && (!haveOpenbox || !peer.ok || a.median < b.median);
    std::printf("target (_NET_CURRENT_DESKTOP <= 5 ms, the page seen before openbox's): %s\n",
                ok ? "met" : "NOT met");
    return ok ? 0 : 2;
}

// Interactive move and resize: 1000 one-pixel pointer motions while button 1
// is held in a move (and in a bottom-right resize) that the client asked for
// with _NET_WM_MOVERESIZE, sent in a burst and paced one per millisecond.
// Reported per motion event: the window manager's ConfigureWindow requests,
// all its requests and its round trips, and the client's ConfigureNotify
// events in the resize; and the time from flushing the last motion until an
// observer sees the frame at its end place. The median of 5 runs; openbox is
// driven the same way in the same run, and the latency is also given as a
// ratio to it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
constexpr int kMotions = 1000;
constexpr int kRuns = 5;
constexpr int kConfigureWindow = 12;

Window TopLevel(Display* d, Window w) {
    for (int i = 0; i < 16; ++i) {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
        if (kids) XFree(kids);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

Geometry RootGeometry(Display* d, Window w) {
    Geometry g;
    Window root, child;
    unsigned uw = 0, uh = 0, bw = 0, depth = 0;
    XGetGeometry(d, w, &root, &g.x, &g.y, &uw, &uh, &bw, &depth);
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
    g.w = static_cast<int>(uw);
    g.h = static_cast<int>(uh);
    return g;
}

// Another client finds the keyboard grabbed: the window manager's loop runs.
bool KeyboardGrabbed(Display* probe) {
    int r = XGrabKeyboard(probe, DefaultRootWindow(probe), False, GrabModeAsync, GrabModeAsync,
                          CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(probe, CurrentTime);
    XSync(probe, False);
    return r == AlreadyGrabbed;
}

// Nanoseconds a process (all its threads) has run on a CPU.
long long CpuNs(pid_t pid) {
    long long total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        total += std::atoll(harness::ReadFile(dir + "/" + e->d_name + "/schedstat").c_str());
    }
    closedir(d);
    return total;
}

struct Sample {
    double latency = 0;
    double frameConfigures = 0, configures = 0, requests = 0, roundTrips = 0, clientConfigures = 0;
    double cpuWm = 0, cpuServer = 0;  // microseconds per motion
    bool ok = false;
};

struct Session {
    Display* driver;    // XTest and the client's message
    Display* observer;  // SubstructureNotify on the root
    Display* client;    // owns the window, counts its ConfigureNotify events
    Display* probe;
    Window window;
    XProxy* proxy;
    bool trace;  // the last motions of each paced drag
    pid_t wm, server;
};

// With DAROD_BENCH_TRACE set: what the window manager sends and receives
// for the last three motions of a paced drag (one line per read of the
// proxy). The tracing makes those runs' times meaningless.
void PrintTrace(Display* d, const std::vector<int>& trace, bool resize) {
    std::printf("trace of the last motions of a %s (> requests, < events and replies):\n",
                resize ? "resize" : "move");
    PrintProxyTrace(d, trace, false);
}

void SendMoveResize(Display* d, Window w, int x, int y, long direction) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = x;
    ev.xclient.data.l[1] = y;
    ev.xclient.data.l[2] = direction;
    ev.xclient.data.l[3] = 1;
    ev.xclient.data.l[4] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XSync(d, False);
}

// Waits until the connection has data or the time is over.
void ReadableWithin(Display* d, Clock::duration wait) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    const long us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    struct timeval tv = {us / 1000000, us % 1000000};
    select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
}

void Drain(Display* d) {
    XSync(d, False);
    XEvent ev;
    while (XPending(d)) XNextEvent(d, &ev);
}

// One drag of kMotions one-pixel steps: to the right while the window is
// in the left half (or narrow), else to the left. A move is pressed on the
// client, a resize near the client's bottom-right corner.
Sample Drag(Session& s, bool resize, bool paced) {
    Sample out;
    const Window frame = TopLevel(s.driver, s.window);
    const Geometry c = RootGeometry(s.driver, s.window);
    const Geometry f = RootGeometry(s.driver, frame);
    const int sign = resize ? (f.w < 800 ? 1 : -1) : (f.x < 600 ? 1 : -1);
    const int px = resize ? c.x + c.w - 5 : c.x + c.w / 2;
    const int py = resize ? c.y + c.h - 5 : c.y + c.h / 2;
    XTestFakeMotionEvent(s.driver, -1, px, py, CurrentTime);
    XSync(s.driver, False);
    XTestFakeButtonEvent(s.driver, 1, True, CurrentTime);
    XSync(s.driver, False);
    SendMoveResize(s.driver, s.window, px, py, resize ? 4 : 8);
    // The loop runs once the frame follows a first motion (a window manager
    // may want a few pixels before it starts).
    auto frameValue = [&](const XConfigureEvent& e) { return resize ? e.width : e.x; };
    const int before = resize ? f.w : f.x;
    int primed = 0;
    for (int step = 1; step <= 8 && !primed; ++step) {
        XTestFakeMotionEvent(s.driver, -1, px + sign * step, py, CurrentTime);
        XSync(s.driver, False);
        WaitOn(
            s.observer,
            [&] {
                XEvent ev;
                while (XPending(s.observer)) {
                    XNextEvent(s.observer, &ev);
                    if (ev.type == ConfigureNotify && ev.xconfigure.window == frame &&
                        frameValue(ev.xconfigure) != before)
                        primed = step;
                }
                return primed != 0;
            },
            1);
    }
    if (!primed) {
        if (std::getenv("DAROD_BENCH_DEBUG")) std::fprintf(stderr, "bench: no loop\n");
        XTestFakeButtonEvent(s.driver, 1, False, CurrentTime);
        XSync(s.driver, False);
        return out;
    }
    usleep(20000);
    const Geometry f1 = RootGeometry(s.driver, frame);
    const int start = px + sign * primed;
    Drain(s.observer);
    Drain(s.client);
    s.proxy->Reset();
    const long long wmCpu0 = CpuNs(s.wm), serverCpu0 = CpuNs(s.server);
    const bool tracing = s.trace && paced;
    const int target = resize ? f1.w + sign * kMotions : f1.x + sign * kMotions;
    int last = -1;
    long frameConfigures = 0;
    auto take = [&] {
        XEvent ev;
        while (XPending(s.observer)) {
            XNextEvent(s.observer, &ev);
            if (ev.type == ConfigureNotify && ev.xconfigure.window == frame) {
                ++frameConfigures;
                last = frameValue(ev.xconfigure);
                if (last == target) return true;
            }
        }
        return false;
    };
    // In the paced drags the observer reads the frame configures as they
    // come and the time runs from flushing the last motion. With
    // DAROD_BENCH_BACKLOG set it reads nothing during the drag and the time,
    // taken after the pause that follows the last motion, is mostly that of
    // reading the backlog (a manager that follows fewer motions scores better).
    const bool live = std::getenv("DAROD_BENCH_BACKLOG") == nullptr;
    for (int i = 1; i <= kMotions; ++i) {
        if (tracing && i == kMotions - 2) s.proxy->Trace(true);
        XTestFakeMotionEvent(s.driver, -1, start + sign * i, py, CurrentTime);
        if (!paced) continue;
        XFlush(s.driver);
        if (!live) {
            usleep(1000);
        } else if (i < kMotions) {
            const auto until = Clock::now() + std::chrono::microseconds(1000);
            for (auto now = Clock::now(); now < until; now = Clock::now()) {
                take();
                ReadableWithin(s.observer, until - now);
            }
        }
    }
    XFlush(s.driver);
    const auto t0 = Clock::now();
    bool seen = WaitOn(s.observer, take);
    if (!seen && std::getenv("DAROD_BENCH_DEBUG"))
        std::fprintf(stderr, "bench: %s to %d, last seen %d, frame now %d\n",
                     resize ? "width" : "x", target, last,
                     resize ? RootGeometry(s.driver, frame).w : RootGeometry(s.driver, frame).x);
    out.latency = Ms(Clock::now() - t0);
    out.cpuWm = static_cast<double>(CpuNs(s.wm) - wmCpu0) / 1000.0 / kMotions;
    out.cpuServer = static_cast<double>(CpuNs(s.server) - serverCpu0) / 1000.0 / kMotions;
    if (tracing) {
        usleep(20000);
        s.proxy->Trace(false);
        PrintTrace(s.driver, s.proxy->TakeTrace(), resize);
    }
    // Frame configures as the observer saw them (including those still on
    // the way when the last motion was flushed), and all ConfigureWindow
    // requests (the frame's parts and the client too).
    out.frameConfigures = static_cast<double>(frameConfigures) / kMotions;
    out.configures = static_cast<double>(s.proxy->requestsOf(kConfigureWindow)) / kMotions;
    out.requests = static_cast<double>(s.proxy->requests()) / kMotions;
    out.roundTrips = static_cast<double>(s.proxy->replies()) / kMotions;
    XSync(s.client, False);
    long clientConfigures = 0;
    XEvent ev;
    while (XCheckTypedWindowEvent(s.client, s.window, ConfigureNotify, &ev)) ++clientConfigures;
    out.clientConfigures = static_cast<double>(clientConfigures) / kMotions;
    XTestFakeButtonEvent(s.driver, 1, False, CurrentTime);
    XSync(s.driver, False);
    WaitOn(s.probe, [&] { return !KeyboardGrabbed(s.probe); });
    usleep(50000);
    Drain(s.observer);
    Drain(s.client);
    out.ok = seen;
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Row {
    double latency = 0, frameConfigures = 0, configures = 0, requests = 0, roundTrips = 0,
           clientConfigures = 0, cpuWm = 0, cpuServer = 0;
    int failed = 0;
};

Row Measure(Session& s, bool resize, bool paced) {
    std::vector<double> lat, fc, cfg, req, rt, cc, cw, cs;
    int failed = 0;
    for (int run = 0; run < kRuns; ++run) {
        Sample a = Drag(s, resize, paced);
        if (!a.ok) ++failed;
        lat.push_back(a.latency);
        fc.push_back(a.frameConfigures);
        cfg.push_back(a.configures);
        req.push_back(a.requests);
        rt.push_back(a.roundTrips);
        cc.push_back(a.clientConfigures);
        cw.push_back(a.cpuWm);
        cs.push_back(a.cpuServer);
    }
    return Row{Median(lat), Median(fc), Median(cfg), Median(req), Median(rt),
               Median(cc),  Median(cw), Median(cs),  failed};
}

struct Results {
    Row move[2], resize[2];  // burst, paced
    bool ok = false;
};

// Starts the window manager behind the proxy, maps the 400 x 300 window and
// measures; the window manager is stopped afterwards.
Results RunWm(const std::string& display, pid_t server, XProxy& proxy,
              const std::vector<std::string>& argv, const harness::Env& env, const std::string& log,
              bool trace) {
    Results r;
    Display* driver = XOpenDisplay(display.c_str());
    Display* observer = XOpenDisplay(display.c_str());
    Display* client = XOpenDisplay(display.c_str());
    Display* probe = XOpenDisplay(display.c_str());
    if (!driver || !observer || !client || !probe) return r;
    proxy.Reset();
    pid_t wm = harness::Spawn(argv, env, log + ".out", log);
    if (!WaitOn(
            driver, [&] { return WmReady(driver); }, 20)) {
        std::fprintf(stderr, "bench: %s did not start\n%s", argv[0].c_str(),
                     harness::ReadFile(log).c_str());
        kill(wm, SIGKILL);
        harness::WaitExit(wm, std::chrono::seconds(5));
        return r;
    }
    Window w =
        XCreateSimpleWindow(client, DefaultRootWindow(client), 200, 200, 400, 300, 0, 0, 0xffffff);
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | USSize;
    hints->x = 200;
    hints->y = 200;
    hints->width = 400;
    hints->height = 300;
    XSetWMNormalHints(client, w, hints);
    XFree(hints);
    XStoreName(client, w, "bench");
    XSelectInput(client, w, StructureNotifyMask);
    XMapWindow(client, w);
    XSync(client, False);
    XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
    XSync(observer, False);
    WaitOn(client, [&] {
        XEvent ev;
        while (XCheckTypedWindowEvent(client, w, MapNotify, &ev)) return true;
        return false;
    });
    usleep(300000);
    Session s{driver, observer, client, probe, w, &proxy, trace, wm, server};
    r.move[0] = Measure(s, false, false);
    r.move[1] = Measure(s, false, true);
    r.resize[0] = Measure(s, true, false);
    r.resize[1] = Measure(s, true, true);
    r.ok = true;
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    for (Display* d : {driver, observer, client, probe}) XCloseDisplay(d);
    return r;
}

void Print(const char* what, const Row& ours, const Row& peer, bool resize) {
    std::printf("%-17s %8.2f ms %8.2f ms %5.2f  %5.3f %5.3f  %5.2f %5.2f  %5.2f %5.2f  %5.3f %5.3f",
                what, ours.latency, peer.latency,
                peer.latency > 0 ? ours.latency / peer.latency : 0.0, ours.frameConfigures,
                peer.frameConfigures, ours.configures, peer.configures, ours.requests,
                peer.requests, ours.roundTrips, peer.roundTrips);
    if (resize) std::printf("  %5.3f %5.3f", ours.clientConfigures, peer.clientConfigures);
    if (std::getenv("DAROD_BENCH_DETAIL"))
        std::printf("  cpu/motion wm %.1f %.1f us, server %.1f %.1f us", ours.cpuWm, peer.cpuWm,
                    ours.cpuServer, peer.cpuServer);
    if (ours.failed || peer.failed)
        std::printf("  (runs not measured: %d, %d)", ours.failed, peer.failed);
    std::printf("\n");
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1920x1080", false);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    const int target = bench::DisplayNumber(xvfb->display());
    const std::string direct = xvfb->display();
    // dar-od with the shipped configuration, snapping and the map effect off.
    bench::DarodTree tmp;
    tmp.Set("GradWindowMapSpeed", "0");
    tmp.Set("SnappingMove", "0");
    tmp.Set("SnappingEdges", "0");
    tmp.Set("EdgeResistance", "0");
    Results ours, peer;
    {
        XProxy proxy(target, target + 500);
        if (!proxy.ok()) return 1;
        const harness::Env env = tmp.Env(proxy.display());
        // DAROD_BENCH_BINARY: another dar-od build (A/B runs of one bench).
        const char* binary = std::getenv("DAROD_BENCH_BINARY");
        ours = RunWm(direct, xvfb->pid(), proxy, {binary ? binary : DAROD_BINARY}, env,
                     tmp / "darod.log", std::getenv("DAROD_BENCH_TRACE") != nullptr);
    }
    // openbox with its shipped configuration and no resistance.
    // DAROD_BENCH_NO_PEER leaves the peer out (quicker runs while profiling).
    const bool haveOpenbox =
        access("/usr/bin/openbox", X_OK) == 0 && !std::getenv("DAROD_BENCH_NO_PEER");
    if (haveOpenbox) {
        std::string rc = harness::ReadFile("/etc/xdg/openbox/rc.xml");
        for (const char* tag : {"<strength>", "<screen_edge_strength>"}) {
            size_t p = rc.find(tag);
            if (p == std::string::npos) continue;
            p += std::string(tag).size();
            rc.replace(p, rc.find('<', p) - p, "0");
        }
        harness::WriteFile(tmp / "openbox-rc.xml", rc);
        XProxy proxy(target, target + 501);
        if (!proxy.ok()) return 1;
        harness::Env env = {{"DISPLAY", proxy.display()},
                            {"HOME", tmp / "home"},
                            {"XDG_RUNTIME_DIR", tmp / "run"},
                            {"XDG_CONFIG_HOME", tmp / "home/.config-openbox"}};
        peer = RunWm(direct, xvfb->pid(), proxy,
                     {"/usr/bin/openbox", "--config-file", tmp / "openbox-rc.xml"}, env,
                     tmp / "openbox.log", false);
    } else {
        std::printf("%s: no peer figures\n", std::getenv("DAROD_BENCH_NO_PEER")
                                                 ? "DAROD_BENCH_NO_PEER is set"
                                                 : "openbox is not installed");
    }
    if (!ours.ok) {
        std::fprintf(stderr, "bench: dar-od was not measured\n");
        return 1;
    }
    std::printf("%d one-pixel motions, median of %d; dar-od / openbox\n", kMotions, kRuns);
    std::printf(
        "per motion: frame ConfigureNotify, ConfigureWindow requests (all windows),\n"
        "all requests, round trips, client ConfigureNotify (resize)\n");
    std::printf("%-17s %-23s %5s  %-11s  %-11s  %-11s  %-11s  %-11s\n", "", "latency", "ratio",
                "frame cfg", "cfg req", "requests", "round trips", "client cfg");
    Print("move, burst", ours.move[0], peer.move[0], false);
    Print("move, 1 per ms", ours.move[1], peer.move[1], false);
    Print("resize, burst", ours.resize[0], peer.resize[0], true);
    Print("resize, 1 per ms", ours.resize[1], peer.resize[1], true);
    bool ok = true;
    for (const Row* row : {&ours.move[0], &ours.move[1], &ours.resize[0], &ours.resize[1]})
        ok = ok && row->frameConfigures <= 1.0 && row->failed == 0;
    for (const Row* row : {&ours.resize[0], &ours.resize[1]})
        ok = ok && row->clientConfigures <= 1.0;
    if (haveOpenbox && peer.ok)
        for (int i = 0; i < 2; ++i)
            ok = ok && ours.move[i].latency <= peer.move[i].latency &&
                 ours.resize[i].latency <= peer.resize[i].latency;
    std::printf(
        "targets (<= 1 frame configure per motion, <= 1 client configure per motion, "
        "latency below openbox's): %s\n",
        ok ? "met" : "NOT met");
    bench::Report("move", ours.move[0].latency, "ms");
    return ok ? 0 : 2;
}

// A burst of page moves: 200 windows on the first page, then 200
// _NET_WM_DESKTOP requests (to the second page) sent at once, as a pager or
// a script sends them. Measured: the time until every window's
// _NET_WM_DESKTOP names the new page and the window manager's frames are
// still (no structure event on the root for 150 ms; the time is that of the
// last one), and meanwhile how long the window manager takes at most to
// answer a probe (a _NET_REQUEST_FRAME_EXTENTS for a fresh window, sent
// again as soon as the last one was answered, from a thread of its own):
// the longest its loop was held. dar-od with the shipped configuration (its page moves are
// animated) against jwm in the same run, five rounds each. DAROD_BENCH_DEBUG prints each round,
// with dar-od behind a counting proxy: its requests by name.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_setup.h"
#include "request_names.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
using bench::WaitOn;
constexpr int kWindows = 200;
constexpr int kRounds = 5;

long Cardinal(Display* d, Window w, const char* name) {
    Atom type = None;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type, &fmt,
                           &n, &after, &data) == Success &&
        data && n == 1)
        v = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return v;
}

void SendDesktop(Display* d, Window w, long page) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_WM_DESKTOP", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = page;
    ev.xclient.data.l[1] = 2;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
}

// The window a structure event on the root is about.
Window Subject(const XEvent& ev) {
    switch (ev.type) {
        case CreateNotify:
            return ev.xcreatewindow.window;
        case DestroyNotify:
            return ev.xdestroywindow.window;
        case ConfigureNotify:
            return ev.xconfigure.window;
        case MapNotify:
            return ev.xmap.window;
        case UnmapNotify:
            return ev.xunmap.window;
        case ReparentNotify:
            return ev.xreparent.window;
        default:
            return ev.xany.window;
    }
}

// The probe, on a thread and a connection of its own so that nothing the
// bench itself waits for delays it: a fresh unmapped window whose frame
// extents are asked for, again as soon as the last one was answered.
class Probe {
public:
    explicit Probe(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~Probe() {
        Stop();
        if (d_) XCloseDisplay(d_);
    }
    bool ok() const { return d_ != nullptr; }
    void Start() {
        longest_ = 0;
        supported_ = true;
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    // The longest wait, an unanswered probe counted with its wait so far.
    double Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return longest_;
    }
    bool supported() const { return supported_; }
    // The probe's own windows, which the observer leaves out.
    bool Made(Window w) {
        std::lock_guard<std::mutex> lock(madeMutex_);
        return made_.count(w) > 0;
    }

private:
    void Run() {
        const Atom request = XInternAtom(d_, "_NET_REQUEST_FRAME_EXTENTS", False);
        const Atom extents = XInternAtom(d_, "_NET_FRAME_EXTENTS", False);
        Window w = 0;
        auto sent = Clock::now();
        bool answered = true;
        while (!stop_) {
            if (answered) {
                if (w) XDestroyWindow(d_, w);
                w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 50, 50, 0, 0, 0);
                {
                    std::lock_guard<std::mutex> lock(madeMutex_);
                    made_.insert(w);
                }
                XSelectInput(d_, w, PropertyChangeMask);
                XEvent ev{};
                ev.xclient.type = ClientMessage;
                ev.xclient.window = w;
                ev.xclient.message_type = request;
                ev.xclient.format = 32;
                XSendEvent(d_, DefaultRootWindow(d_), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &ev);
                XFlush(d_);
                sent = Clock::now();
                answered = false;
            }
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(d_), &fds);
            struct timeval tv = {0, 1000};
            select(ConnectionNumber(d_) + 1, &fds, nullptr, nullptr, &tv);
            while (XPending(d_)) {
                XEvent ev;
                XNextEvent(d_, &ev);
                if (ev.type == PropertyNotify && ev.xproperty.window == w &&
                    ev.xproperty.atom == extents && !answered) {
                    answered = true;
                    longest_ = std::max(longest_.load(), Ms(Clock::now() - sent));
                }
            }
            if (!answered && Ms(Clock::now() - sent) > 2000) supported_ = false;
        }
        if (!answered) longest_ = std::max(longest_.load(), Ms(Clock::now() - sent));
        if (w) XDestroyWindow(d_, w);
        XSync(d_, False);
    }
    Display* d_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::atomic<bool> supported_{true};
    std::mutex madeMutex_;
    std::set<Window> made_;
};

// The counted connection's requests and events since the last reset.
std::string ProxyCounts(const XProxy& proxy) {
    char line[64];
    std::snprintf(line, sizeof line, "  requests %ld, replies %ld:", proxy.requests(),
                  proxy.replies());
    std::string out = line;
    for (int op = 0; op < 256; ++op) {
        if (proxy.requestsOf(op) <= 10) continue;
        std::snprintf(line, sizeof line, " %s %ld", RequestName(op).c_str(), proxy.requestsOf(op));
        out += line;
    }
    for (int code = 0; code < 128; ++code) {
        if (proxy.eventsOf(code) <= 0) continue;
        std::snprintf(line, sizeof line, " <%s %ld", EventName(code).c_str(), proxy.eventsOf(code));
        out += line;
    }
    out += '\n';
    return out;
}

struct Row {
    double done = 0, longest = 0;
    bool ok = false, probed = true;
};

Row RunWm(const std::string& display, const std::vector<std::string>& argv, const harness::Env& env,
          const std::string& log, XProxy* proxy = nullptr) {
    Row row;
    Display* driver = XOpenDisplay(display.c_str());
    Display* observer = XOpenDisplay(display.c_str());
    Display* client = XOpenDisplay(display.c_str());
    Probe probe(display);
    if (!driver || !observer || !client || !probe.ok()) return row;
    const pid_t wm = bench::StartWm(driver, argv, env, log);
    if (wm < 0) return row;
    XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
    XSync(observer, False);
    const Atom desktop = XInternAtom(client, "_NET_WM_DESKTOP", False);
    std::vector<double> done, longest;
    for (int round = 0; round < kRounds; ++round) {
        // Fresh windows each round, all on the first page.
        std::vector<Window> windows;
        for (int i = 0; i < kWindows; ++i) {
            Window w = XCreateSimpleWindow(client, DefaultRootWindow(client), 20 + (i % 20) * 50,
                                           60 + (i / 20) * 60, 120, 80, 0, 0, 0xffffff);
            XStoreName(client, w, ("move " + std::to_string(i)).c_str());
            XSelectInput(client, w, StructureNotifyMask | PropertyChangeMask);
            XMapWindow(client, w);
            windows.push_back(w);
        }
        XSync(client, False);
        for (Window w : windows) bench::WaitEvent(client, w, MapNotify);
        usleep(800000);
        XEvent ev;
        XSync(client, False);
        while (XPending(client)) XNextEvent(client, &ev);
        XSync(observer, False);
        while (XPending(observer)) XNextEvent(observer, &ev);
        if (proxy) proxy->Reset();
        const auto t0 = Clock::now();
        for (Window w : windows) SendDesktop(driver, w, 1);
        XFlush(driver);
        probe.Start();
        auto lastEvent = t0;
        double propertiesAt = -1;
        std::set<Window> moved;
        std::map<int, int> rootEvents;
        double firstAt = -1;
        const bool ok = WaitOn(
            observer,
            [&] {
                while (XPending(observer)) {
                    XNextEvent(observer, &ev);
                    if (!probe.Made(Subject(ev))) {
                        lastEvent = Clock::now();
                        ++rootEvents[ev.type];
                    }
                }
                while (XPending(client)) {
                    XNextEvent(client, &ev);
                    if (ev.type == PropertyNotify && ev.xproperty.atom == desktop &&
                        ev.xproperty.state == PropertyNewValue &&
                        Cardinal(client, ev.xproperty.window, "_NET_WM_DESKTOP") == 1) {
                        if (moved.empty()) firstAt = Ms(Clock::now() - t0);
                        moved.insert(ev.xproperty.window);
                    }
                }
                if (propertiesAt < 0 && moved.size() == windows.size())
                    propertiesAt = Ms(Clock::now() - t0);
                return propertiesAt >= 0 && Ms(Clock::now() - lastEvent) > 150;
            },
            30);
        const double held = probe.Stop();
        // The burst's own requests, before the windows are released.
        const std::string counts = proxy ? ProxyCounts(*proxy) : std::string();
        for (Window w : windows) XDestroyWindow(client, w);
        XSync(client, False);
        if (!ok) {
            std::fprintf(stderr, "bench: %s: round %d did not end (%zu moved)\n", argv[0].c_str(),
                         round, moved.size());
            continue;
        }
        done.push_back(std::max(propertiesAt, Ms(lastEvent - t0)));
        longest.push_back(held);
        if (std::getenv("DAROD_BENCH_DEBUG")) {
            std::fprintf(stderr,
                         "bench: %s round %d: properties %.1f, last event %.1f, probe %.1f\n",
                         argv[0].c_str(), round, propertiesAt, Ms(lastEvent - t0), held);
            std::fprintf(stderr, "  first property %.1f; root events:", firstAt);
            for (auto [t, n] : rootEvents) std::fprintf(stderr, " %s x%d", EventName(t).c_str(), n);
            std::fprintf(stderr, "\n%s", counts.c_str());
        }
        if (!probe.supported()) row.probed = false;
        // The window manager releases this round's windows before the next.
        usleep(1500000);
    }
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    for (Display* d : {driver, observer, client}) XCloseDisplay(d);
    if (!done.empty()) {
        std::sort(done.begin(), done.end());
        std::sort(longest.begin(), longest.end());
        row.done = done[done.size() / 2];
        row.longest = longest[longest.size() / 2];
        row.ok = true;
    }
    return row;
}

}  // namespace

int main() {
    // The probe runs on a thread of its own, with a connection of its own.
    XInitThreads();
    auto xvfb = bench::StartXvfb("1280x1024", false);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    const std::string display = xvfb->display();
    bench::DarodTree tmp;
    tmp.Set("GradWindowMapSpeed", "0");
    tmp.Set("XOSDisplayDesktopCmd", "\" \"");
    harness::Env env = tmp.Env(display);
    env["DESKTOP_LOCKED"] = "";
    // DAROD_BENCH_BINARY: another dar-od build (A/B runs of one bench).
    const char* binary = std::getenv("DAROD_BENCH_BINARY");
    Row ours;
    if (std::getenv("DAROD_BENCH_DEBUG")) {
        XProxy proxy(bench::DisplayNumber(display), bench::DisplayNumber(display) + 500);
        env["DISPLAY"] = proxy.display();
        ours = RunWm(display, {binary ? binary : DAROD_BINARY}, env, tmp / "darod.log", &proxy);
        env["DISPLAY"] = display;
    } else {
        ours = RunWm(display, {binary ? binary : DAROD_BINARY}, env, tmp / "darod.log");
    }
    Row peer;
    const bool haveJwm = access("/usr/bin/jwm", X_OK) == 0;
    if (haveJwm) {
        harness::Env peerEnv = {{"DISPLAY", display}, {"HOME", tmp / "home-jwm"}};
        peer = RunWm(display, {"/usr/bin/jwm"}, peerEnv, tmp / "jwm.log");
    } else {
        std::printf("jwm is not installed: no peer figures\n");
    }
    if (!ours.ok) {
        std::fprintf(stderr, "bench: dar-od's page moves were not measured\n");
        return 1;
    }
    std::printf("%d _NET_WM_DESKTOP requests at once, median of %d rounds; dar-od / jwm\n",
                kWindows, kRounds);
    std::printf("%-32s %9.1f ms %9.1f ms %6.2f\n", "until all are done", ours.done, peer.done,
                peer.done > 0 ? ours.done / peer.done : 0.0);
    std::printf("%-32s %9.1f ms %9s\n", "longest wait for an answer", ours.longest,
                peer.ok && peer.probed ? (std::to_string(peer.longest).substr(0, 6) + " ms").c_str()
                                       : "n/a");
    const bool ok = ours.longest <= 16.0 && (!peer.ok || ours.done <= 5 * peer.done);
    std::printf("target (<= 5 x jwm's, no answer held longer than 16 ms): %s\n",
                ok ? "met" : "NOT met");
    bench::Report("page_moves", ours.done, "ms");
    return ok ? 0 : 2;
}

// Start-up: from the exec of the window manager until it announces itself
// (_NET_SUPPORTING_WM_CHECK on the root) and until its panel is drawn. A
// panel is a mapped child of the root as wide as the screen, at most 150
// pixels high, on the top or bottom edge; it counts as drawn once what the
// screen shows there holds at least three colours and differs, in most of
// its pixels, from the wallpaper under it (the root's background before
// the start, or the _XROOTPMAP_ID pixmap). dar-od starts as a new user with
// the shipped desktop (taskbar, tray, pager, wallpaper, icons); openbox (no
// panel) and jwm (with its tray) in the same run, alternating, five rounds
// each. The goal: dar-od's taskbar drawn no later than the best peer's
// panel; exit code 2 when it is missed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_setup.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
constexpr int kRounds = 5;

struct Times {
    double check = -1;  // ms until _NET_SUPPORTING_WM_CHECK
    double panel = -1;  // ms until the panel is drawn; -1 none seen
};

struct Rect {
    int x, y, w, h;
};

// The root shows a plain colour and no window manager is announced, so
// that nothing of the last run counts for the next.
void ResetRoot(Display* d) {
    const Window root = DefaultRootWindow(d);
    XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
    XDeleteProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False));
    XSetWindowBackground(d, root, BlackPixel(d, DefaultScreen(d)));
    XClearWindow(d, root);
    XSync(d, False);
}

bool PanelShape(Display* d, const Rect& r) {
    const int W = DisplayWidth(d, DefaultScreen(d)), H = DisplayHeight(d, DefaultScreen(d));
    return r.w >= W * 9 / 10 && r.h >= 8 && r.h <= 150 && r.x <= W / 20 &&
           (r.y == 0 || r.y + r.h == H);
}

Pixmap RootPixmap(Display* d) {
    Atom type = None;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    Pixmap p = None;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_XROOTPMAP_ID", False), 0, 1,
                           False, XA_PIXMAP, &type, &fmt, &n, &after, &data) == Success &&
        data && n == 1 && fmt == 32)
        p = static_cast<Pixmap>(*reinterpret_cast<long*>(data));
    if (data) XFree(data);
    return p;
}

// What the screen shows in r is a drawn panel (see the head comment).
bool PanelDrawn(Display* d, const Rect& r) {
    const Window root = DefaultRootWindow(d);
    XImage* shown = XGetImage(d, root, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
    if (!shown) return false;
    XImage* under = nullptr;
    if (Pixmap p = RootPixmap(d)) under = XGetImage(d, p, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
    const unsigned long black = BlackPixel(d, DefaultScreen(d));
    std::set<unsigned long> colours;
    long differ = 0, total = 0;
    // Every other row and column: enough to see text and edges.
    for (int y = 0; y < r.h; y += 2) {
        for (int x = 0; x < r.w; x += 2) {
            const unsigned long px = XGetPixel(shown, x, y);
            if (colours.size() < 3) colours.insert(px);
            const unsigned long ref = under ? XGetPixel(under, x, y) : black;
            differ += px != ref;
            ++total;
        }
    }
    XDestroyImage(shown);
    if (under) XDestroyImage(under);
    return colours.size() >= 3 && differ * 2 > total;
}

// Runs one start and times it; the window manager is ended after.
Times TimeStart(Display* d, const std::vector<std::string>& argv, const harness::Env& env,
                const std::string& log, bool panel) {
    ResetRoot(d);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, PropertyChangeMask | SubstructureNotifyMask);
    XSync(d, False);
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
    }
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    std::map<Window, Rect> mapped;  // children of the root shaped like a panel
    std::map<Window, Rect> geometry;
    Times t;
    const Clock::time_point start = Clock::now();
    pid_t pid = harness::Spawn(argv, env, log + ".out", log);
    const Clock::time_point end = start + std::chrono::seconds(20);
    while (Clock::now() < end && (t.check < 0 || (panel && t.panel < 0))) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.atom == check &&
                ev.xproperty.state == PropertyNewValue && t.check < 0)
                t.check = Ms(Clock::now() - start);
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == root)
                geometry[ev.xcreatewindow.window] = {ev.xcreatewindow.x, ev.xcreatewindow.y,
                                                     ev.xcreatewindow.width,
                                                     ev.xcreatewindow.height};
            if (ev.type == ConfigureNotify && ev.xconfigure.event == root) {
                Rect r{ev.xconfigure.x, ev.xconfigure.y, ev.xconfigure.width, ev.xconfigure.height};
                geometry[ev.xconfigure.window] = r;
                if (mapped.count(ev.xconfigure.window)) mapped[ev.xconfigure.window] = r;
            }
            if (ev.type == MapNotify && ev.xmap.event == root && geometry.count(ev.xmap.window))
                mapped[ev.xmap.window] = geometry[ev.xmap.window];
            if (ev.type == UnmapNotify && ev.xunmap.event == root) mapped.erase(ev.xunmap.window);
            if (ev.type == DestroyNotify && ev.xdestroywindow.event == root) {
                mapped.erase(ev.xdestroywindow.window);
                geometry.erase(ev.xdestroywindow.window);
            }
        }
        if (panel && t.panel < 0)
            for (const auto& [w, r] : mapped)
                if (PanelShape(d, r) && PanelDrawn(d, r)) {
                    t.panel = Ms(Clock::now() - start);
                    break;
                }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        struct timeval tv = {0, 1000};
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
    }
    if (t.check < 0) std::fprintf(stderr, "bench: %s did not start\n", argv[0].c_str());
    XSelectInput(d, root, NoEventMask);
    bench::Stop(pid);
    return t;
}

double Median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Peer {
    std::string label;
    std::vector<std::string> argv;
    bool panel;
    std::vector<double> check, drawn;
};

void Print(const char* label, double check, double panel) {
    std::printf("%-22s %10.1f", label, check);
    if (panel >= 0)
        std::printf(" %12.1f\n", panel);
    else
        std::printf(" %12s\n", "-");
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1280x1024", false);
    if (!xvfb) return 1;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    const char* binary = std::getenv("DAROD_BENCH_BINARY");
    Peer darod{"dar-od", {binary ? binary : DAROD_BINARY}, true, {}, {}};
    std::vector<Peer> peers;
    if (bench::OnPath("openbox")) peers.push_back({"openbox", {"openbox"}, false, {}, {}});
    if (bench::OnPath("jwm")) peers.push_back({"jwm (tray)", {"jwm"}, true, {}, {}});
    for (int round = 0; round < kRounds; ++round) {
        {
            // A new user every round: the first start's wallpaper and icons.
            bench::DarodTree tree;
            Times t = TimeStart(d, darod.argv, tree.Env(xvfb->display()), tree / "log", true);
            darod.check.push_back(t.check);
            darod.drawn.push_back(t.panel);
        }
        for (Peer& p : peers) {
            // A fresh home (openbox finds no file of its own there).
            harness::TempDir home;
            harness::Env env = bench::JwmHome(home.path(), true);
            env["DISPLAY"] = xvfb->display();
            Times t = TimeStart(d, p.argv, env, home / "log", p.panel);
            p.check.push_back(t.check);
            p.drawn.push_back(t.panel);
        }
    }
    std::printf("start-up, median of %d rounds (ms from exec)\n", kRounds);
    std::printf("%-22s %10s %12s\n", "", "WM check", "panel drawn");
    const double check = Median(darod.check), drawn = Median(darod.drawn);
    Print("dar-od (taskbar)", check, drawn);
    double bestCheck = -1, bestPanel = -1;
    for (const Peer& p : peers) {
        const double c = Median(p.check), pd = p.panel ? Median(p.drawn) : -1;
        Print(p.label.c_str(), c, pd);
        if (c >= 0 && (bestCheck < 0 || c < bestCheck)) bestCheck = c;
        if (pd >= 0 && (bestPanel < 0 || pd < bestPanel)) bestPanel = pd;
    }
    if (bestCheck > 0 && check >= 0)
        std::printf("dar-od / best peer: WM check %.2fx", check / bestCheck);
    if (bestPanel > 0 && drawn >= 0) std::printf(", panel drawn %.2fx", drawn / bestPanel);
    std::printf("\n");
    // A peer with a panel that did not draw it leaves nothing to compare.
    const bool panelPeer =
        std::any_of(peers.begin(), peers.end(), [](const Peer& p) { return p.panel; });
    const bool met = drawn >= 0 && (panelPeer ? bestPanel >= 0 && drawn <= bestPanel : true);
    std::printf("target: taskbar drawn at or before the best peer's panel (%.1f / %.1f ms): %s\n",
                drawn, bestPanel, met ? "met" : "NOT met");
    XCloseDisplay(d);
    return met ? 0 : 2;
}

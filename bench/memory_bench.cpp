// Memory: the window manager's resident set and its private dirty pages
// (from /proc/<pid>/smaps_rollup), idle after the start and with 200
// windows managed. dar-od starts as a new user with the shipped desktop;
// jwm with its tray in the same run. A reading is taken once the numbers
// have held still for half a second. The goal: dar-od at most 20 MB
// resident and at most 6 MB of private dirty pages, idle and with 200
// windows; exit code 2 when it is missed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_setup.h"

namespace {

using bench::IgnoreErrors;
constexpr int kWindows = 200;

struct Memory {
    long rssKb = -1;
    long dirtyKb = -1;
};

Memory Read(pid_t pid) {
    Memory m;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
    if (!f) return m;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long v = 0;
        if (std::sscanf(line, "Rss: %ld kB", &v) == 1) m.rssKb = v;
        if (std::sscanf(line, "Private_Dirty: %ld kB", &v) == 1) m.dirtyKb = v;
    }
    std::fclose(f);
    return m;
}

// The reading once it has not changed for five samples 100 ms apart (at
// most 10 s).
Memory Settled(pid_t pid) {
    Memory last = Read(pid);
    int still = 0;
    for (int i = 0; i < 100 && still < 5; ++i) {
        usleep(100000);
        Memory now = Read(pid);
        still = now.rssKb == last.rssKb && now.dirtyKb == last.dirtyKb ? still + 1 : 0;
        last = now;
    }
    return last;
}

long ClientCount(Display* d) {
    Atom type = None;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 4096,
                       False, XA_WINDOW, &type, &fmt, &n, &after, &data);
    if (data) XFree(data);
    return static_cast<long>(n);
}

struct Result {
    Memory idle, loaded;
    bool ran = false;
};

Result Measure(Display* d, pid_t pid) {
    Result r;
    if (pid <= 0) return r;
    r.idle = Settled(pid);
    std::vector<Window> windows;
    for (int i = 0; i < kWindows; ++i) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), (i % 20) * 40, (i / 20) * 60, 300,
                                       200, 0, 0, WhitePixel(d, DefaultScreen(d)));
        XStoreName(d, w, ("window " + std::to_string(i)).c_str());
        XMapWindow(d, w);
        windows.push_back(w);
    }
    XFlush(d);
    bench::WaitOn(d, [&] {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
        }
        return ClientCount(d) >= kWindows;
    });
    r.loaded = Settled(pid);
    for (Window w : windows) XDestroyWindow(d, w);
    XSync(d, False);
    r.ran = true;
    return r;
}

void Print(const char* label, const Result& r) {
    if (!r.ran) {
        std::printf("%-18s (did not run)\n", label);
        return;
    }
    std::printf("%-18s %9.1f %9.1f %12.1f %12.1f\n", label, r.idle.rssKb / 1024.0,
                r.loaded.rssKb / 1024.0, r.idle.dirtyKb / 1024.0, r.loaded.dirtyKb / 1024.0);
}

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1280x1024", false);
    if (!xvfb) return 1;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    Result darod, jwm;
    {
        bench::DarodTree tree;
        pid_t pid = bench::StartDarod(d, tree.Env(xvfb->display()), tree / "log");
        darod = Measure(d, pid);
        bench::Stop(pid);
    }
    if (bench::OnPath("jwm")) {
        harness::TempDir home;
        harness::Env env = bench::JwmHome(home.path(), true);
        env["DISPLAY"] = xvfb->display();
        pid_t pid = bench::StartWm(d, {"jwm"}, env, home / "log");
        jwm = Measure(d, pid);
        bench::Stop(pid);
    }
    std::printf("memory (MB)            RSS idle  RSS %d  dirty idle  dirty %d\n", kWindows,
                kWindows);
    Print("dar-od", darod);
    Print("jwm (tray)", jwm);
    if (jwm.ran && darod.ran)
        std::printf("dar-od / jwm: RSS %.2fx idle, %.2fx with %d windows\n",
                    static_cast<double>(darod.idle.rssKb) / jwm.idle.rssKb,
                    static_cast<double>(darod.loaded.rssKb) / jwm.loaded.rssKb, kWindows);
    const long maxRss = std::max(darod.idle.rssKb, darod.loaded.rssKb);
    const long maxDirty = std::max(darod.idle.dirtyKb, darod.loaded.dirtyKb);
    const bool met = darod.ran && maxRss <= 20 * 1024 && maxDirty <= 6 * 1024;
    std::printf("target: RSS <= 20 MB (%.1f) and own dirty pages <= 6 MB (%.1f): %s\n",
                maxRss / 1024.0, maxDirty / 1024.0, met ? "met" : "NOT met");
    XCloseDisplay(d);
    return met ? 0 : 2;
}

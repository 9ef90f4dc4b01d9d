// Desktop icons: a desktop folder of 2000 mixed files rebuilt with
// ZORWM_FORCE_UPDATE_SHORTCUT, timed from the command to dar-od's last X
// request of the rebuild (measured through a counting proxy), against a
// plain Xlib client that makes the same 2000 icons' windows at their final
// place and maps only those on the screen. Then one file added, changed and
// removed: the X requests of each refresh (at most 1/20 of the rebuild's)
// and whether the positions file was written.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench_setup.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
constexpr int kFiles = 2000;
constexpr int kCell = 96;

// The baseline: four windows per icon made at their final place (grid
// column by column), only the icons on the screen mapped and drawn.
double PlainClient(Display* d, int width, int height) {
    const Window root = DefaultRootWindow(d);
    const int rows = height / kCell;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    GC gc = XCreateGC(d, root, 0, nullptr);
    auto start = Clock::now();
    std::vector<Window> made;
    for (int k = 0; k < kFiles; ++k) {
        const int x = kCell * (k / rows), y = kCell * (k % rows);
        const bool visible = x < width && y < height;
        Window img = XCreateWindow(d, root, x + 24, y + 2, 48, 48, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect, &a);
        Window ttl = XCreateWindow(d, root, x + 4, y + 54, 88, 30, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect, &a);
        Window in = XCreateWindow(d, root, x, y, 96, 84, 0, 0, InputOnly, CopyFromParent,
                                  CWOverrideRedirect, &a);
        Window drag = XCreateWindow(d, root, x, y, 96, 84, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect, &a);
        if (visible) {
            XMapWindow(d, in);
            XMapWindow(d, img);
            XMapWindow(d, ttl);
            // A picture on a piece of background and a title, as an icon shows.
            Pixmap p = XCreatePixmap(d, root, 48, 48, DefaultDepth(d, DefaultScreen(d)));
            XSetForeground(d, gc, 0x3a6ea5);
            XFillRectangle(d, p, gc, 0, 0, 48, 48);
            XSetForeground(d, gc, 0xffffff);
            XFillArc(d, p, gc, 4, 4, 40, 40, 0, 360 * 64);
            XSetWindowBackgroundPixmap(d, img, p);
            XClearWindow(d, img);
            XFreePixmap(d, p);
            const std::string label = "file " + std::to_string(k);
            XDrawString(d, ttl, gc, 4, 14, label.c_str(), static_cast<int>(label.size()));
        }
        made.insert(made.end(), {img, ttl, in, drag});
    }
    XSync(d, False);
    const double ms = Ms(Clock::now() - start);
    XFreeGC(d, gc);
    for (Window w : made) XDestroyWindow(d, w);
    XSync(d, False);
    return ms;
}

// Waits until dar-od's requests stop for quiet ms; the time from start to
// its last request, and the requests it sent.
double UntilQuiet(XProxy& proxy, Clock::time_point start, long* requests, int quiet = 150) {
    long last = proxy.requests();
    auto lastChange = start;
    while (Ms(Clock::now() - lastChange) < quiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const long now = proxy.requests();
        if (now != last) {
            last = now;
            lastChange = Clock::now();
        }
    }
    *requests = last;
    return Ms(lastChange - start);
}

void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
    harness::WriteFile(path, text);
    chmod(path.c_str(), mode);
}

}  // namespace

int main() {
    const int W = 1920, H = 1080;
    // Without MIT-SHM: shared-memory images cannot pass the proxy.
    auto xvfb = bench::StartXvfb("1920x1080", true);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    double plain = PlainClient(d, W, H);
    plain = std::min(plain, PlainClient(d, W, H));

    int target = bench::DisplayNumber(xvfb->display());
    XProxy proxy(target, target + 500);
    if (!proxy.ok()) return 1;
    bench::DarodTree tmp;
    const std::string desk = tmp / "home/Desktop";
    mkdir(desk.c_str(), 0700);
    // 2000 mixed files: texts, desktop entries, scripts, folders, links.
    for (int i = 0; i < kFiles; ++i) {
        const std::string base = desk + "/f" + std::to_string(i);
        switch (i % 5) {
            case 0:
                Put(base + ".txt", "text\n");
                break;
            case 1:
                Put(base + ".desktop", "[Desktop Entry]\nType=Application\nName=App " +
                                           std::to_string(i) + "\nExec=true %f\nIcon=system-run\n");
                break;
            case 2:
                Put(base + ".sh", "#!/bin/sh\n", 0755);
                break;
            case 3:
                mkdir(base.c_str(), 0700);
                break;
            default:
                symlink("f0.txt", (base + ".lnk").c_str());
                break;
        }
    }
    const harness::Env env = tmp.Env(proxy.display());
    pid_t wm = bench::StartDarod(d, env, tmp / "log");
    if (wm < 0) return 1;
    long ignored = 0;
    UntilQuiet(proxy, Clock::now(), &ignored, 1000);
    const std::string duz = std::string(DAROD_BUILD_DIR) + "/bin/duz-ezavez";
    auto send = [&](const char* function) {
        harness::Env e = env;
        e["DISPLAY"] = proxy.display();
        harness::Run({duz, function}, e);
    };
    // The full rebuild, best of five, from the command to its end: a
    // following command that rewrites _NET_SUPPORTED on the root (the
    // commands run one after the other) marks it.
    const Window root = DefaultRootWindow(d);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    XSelectInput(d, root, PropertyChangeMask);
    auto untilMarked = [&](const char* function, long* requests) {
        XSync(d, False);
        XEvent ev;
        while (XCheckMaskEvent(d, PropertyChangeMask, &ev)) {
        }
        proxy.Reset();
        auto start = Clock::now();
        send(function);
        send("ZORWM_UPDATE_WINPROP");
        for (;;) {
            XNextEvent(d, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.atom == supported) break;
        }
        const double ms = Ms(Clock::now() - start);
        long r = 0;
        UntilQuiet(proxy, Clock::now(), &r);
        *requests = r;
        return ms;
    };
    double full = 1e18;
    long fullRequests = 0;
    for (int run = 0; run < 5; ++run)
        full = std::min(full, untilMarked("ZORWM_FORCE_UPDATE_SHORTCUT", &fullRequests));
    // Without the rebuild: what the two commands cost alone.
    long none = 0;
    double marker = 1e18;
    for (int run = 0; run < 3; ++run) marker = std::min(marker, untilMarked("ZORWM_NONE", &none));
    // One file added, changed, removed.
    struct stat before, after;
    const std::string positions = desk + "/.directory";
    long worst = 0;
    bool rewrote = false;
    const char* steps[] = {"added", "changed", "removed"};
    for (int step = 0; step < 3; ++step) {
        const std::string file = desk + "/one.txt";
        if (step == 0) Put(file, "one\n");
        if (step == 1) {
            Put(file, "two\n");
            struct timespec t[2] = {{time(nullptr) + 10, 0}, {time(nullptr) + 10, 0}};
            utimensat(AT_FDCWD, file.c_str(), t, 0);
        }
        if (step == 2) unlink(file.c_str());
        // The position of the file added before is saved by the refresh
        // that follows it; the changed file itself keeps its cell.
        if (step == 1) {
            send("ZORWM_UPDATE_SHORTCUT");
            long settle = 0;
            UntilQuiet(proxy, Clock::now(), &settle);
        }
        stat(positions.c_str(), &before);
        proxy.Reset();
        auto start = Clock::now();
        send("ZORWM_UPDATE_SHORTCUT");
        long r = 0;
        const double ms = UntilQuiet(proxy, start, &r);
        stat(positions.c_str(), &after);
        const bool written = before.st_ino != after.st_ino || before.st_mtime != after.st_mtime;
        if (step == 1) rewrote = rewrote || written;
        worst = std::max(worst, r);
        std::printf("  one file %-8s %6ld X requests %8.1f ms  positions %s\n", steps[step], r, ms,
                    written ? "written" : "unchanged");
    }
    const bool okTime = full < 300.0;
    const bool okOne = worst * 20 <= fullRequests && !rewrote;
    std::printf("desktop icons bench: %d files on %dx%d\n", kFiles, W, H);
    std::printf("  full rebuild            %8.1f ms, %ld X requests (target < 300 ms: %s)\n", full,
                fullRequests, okTime ? "met" : "MISSED");
    std::printf("  plain client, made in place, visible mapped and drawn %8.1f ms\n", plain);
    std::printf("  the two commands without a rebuild %8.1f ms (%ld X requests)\n", marker, none);
    std::printf(
        "  one file: at most %ld X requests (target <= 1/20 of the rebuild, positions "
        "unchanged by a change: %s)\n",
        worst, okOne ? "met" : "MISSED");
    bench::Report("desktop_icons", full, "ms");
    bench::Stop(wm);
    XCloseDisplay(d);
    return okTime && okOne ? 0 : 2;
}

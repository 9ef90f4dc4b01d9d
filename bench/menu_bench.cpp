// Opening a 200-item desktop menu by a key bound to the popup function with
// the desktop focused: from the XTest key press to the MapNotify of the
// menu's frame, median and worst of 30 openings, and the X requests and
// round trips dar-od makes per opening (counted by the proxy). The same
// opening in openbox (a 200-item root menu on a key binding) on its own
// Xvfb is the reference. Target: under 16 ms, no round trip in the show.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "xproxy.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
using bench::WmReady;
constexpr int kItems = 200;
constexpr int kRuns = 30;

// The next map (or unmap) of a child of the root.
bool WaitPopup(Display* d, bool mapped, Clock::time_point* at) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            // No client runs: any root child that maps is the menu (dar-od
            // maps it override-redirect, openbox as a plain child).
            if (mapped && ev.type == MapNotify) {
                *at = Clock::now();
                return true;
            }
            if (!mapped && ev.type == UnmapNotify) {
                *at = Clock::now();
                return true;
            }
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        struct timeval tv = {0, 20000};
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
    }
    return false;
}

void Key(Display* d, KeySym sym, bool press) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), press ? True : False, CurrentTime);
}

struct Result {
    double median = 0, worst = 0;
    int opened = 0;
};

// Opens the menu with Ctrl+Alt+m and closes it with Escape, kRuns times.
Result Measure(Display* d, XProxy* proxy, long* requests, long* replies) {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 400, 10);
    XSync(d, True);
    std::vector<double> times;
    long req = 0, rep = 0;
    for (int i = 0; i < kRuns; ++i) {
        XSync(d, True);
        usleep(20000);
        if (proxy) proxy->Reset();
        // The whole key stroke at once: a window manager may act on the
        // press or on the release.
        Key(d, XK_Control_L, true);
        Key(d, XK_Alt_L, true);
        Key(d, XK_m, true);
        Key(d, XK_m, false);
        Key(d, XK_Alt_L, false);
        Key(d, XK_Control_L, false);
        XFlush(d);
        const auto start = Clock::now();
        Clock::time_point at;
        const bool ok = WaitPopup(d, true, &at);
        if (proxy) {
            req += proxy->requests();
            rep += proxy->replies();
        }
        if (!ok) break;
        times.push_back(Ms(at - start));
        usleep(20000);
        Key(d, XK_Escape, true);
        Key(d, XK_Escape, false);
        XFlush(d);
        Clock::time_point gone;
        if (!WaitPopup(d, false, &gone)) break;
    }
    Result r;
    r.opened = static_cast<int>(times.size());
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        r.median = times[times.size() / 2];
        r.worst = times.back();
    }
    if (requests) *requests = r.opened ? req / r.opened : 0;
    if (replies) *replies = r.opened ? rep / r.opened : 0;
    return r;
}

Result RunDarOd(long* requests, long* replies) {
    Result none;
    auto xvfb = bench::StartXvfb("1280x1024", true);
    if (!xvfb) return none;
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return none;
    int target = bench::DisplayNumber(xvfb->display());
    XProxy proxy(target, target + 500);
    if (!proxy.ok()) return none;
    bench::DarodTree tmp;
    std::string menu = "[DesktopMenu]\n";
    for (int i = 0; i < kItems; ++i)
        menu += "\"Item " + std::to_string(i) + "\" \"\" \"\" \"true\"\n";
    menu += "[ShortCutKeys]\nCtrl|Alt|m = ZORWM_POPUP_MENU\n";
    tmp.Append(menu);
    pid_t wm =
        bench::StartDarod(d, tmp.Env(proxy.display()), tmp / "log", std::chrono::seconds(20));
    if (wm < 0) return none;
    usleep(500000);
    Result r = Measure(d, &proxy, requests, replies);
    bench::Stop(wm);
    XCloseDisplay(d);
    return r;
}

Result RunOpenbox() {
    Result none;
    const char* path = std::getenv("PATH");
    harness::Env withPath = {{"PATH", path ? path : "/usr/bin:/bin"}};
    if (harness::Run({"sh", "-c", "command -v openbox"}, withPath).out.empty()) return none;
    harness::Xvfb xvfb({"-screen", "0", "1280x1024x24"});
    if (!xvfb.ok()) return none;
    Display* d = XOpenDisplay(xvfb.display().c_str());
    if (!d) return none;
    harness::TempDir tmp;
    const std::string conf = tmp / "config/openbox";
    harness::Run({"mkdir", "-p", conf});
    std::string menu =
        "<?xml version=\"1.0\"?>\n<openbox_menu>\n<menu id=\"root-menu\" label=\"r\">\n";
    for (int i = 0; i < kItems; ++i)
        menu += "<item label=\"Item " + std::to_string(i) +
                "\"><action name=\"Execute\"><command>true</command></action></item>\n";
    menu += "</menu>\n</openbox_menu>\n";
    harness::WriteFile(conf + "/menu.xml", menu);
    harness::WriteFile(conf + "/rc.xml",
                       "<?xml version=\"1.0\"?>\n<openbox_config>\n<keyboard>\n"
                       "<keybind key=\"C-A-m\"><action name=\"ShowMenu\"><menu>root-menu</menu>"
                       "</action></keybind>\n</keyboard>\n<menu><file>" +
                           conf + "/menu.xml</file></menu>\n</openbox_config>\n");
    harness::Env env = {{"DISPLAY", xvfb.display()},
                        {"HOME", tmp.path()},
                        {"XDG_CONFIG_HOME", tmp / "config"},
                        {"PATH", path ? path : "/usr/bin:/bin"}};
    pid_t wm = harness::Spawn({"openbox", "--config-file", conf + "/rc.xml"}, env, tmp / "out",
                              tmp / "log");
    if (!harness::WaitUntil([&] { return WmReady(d); }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "bench: openbox did not start\n%s",
                     harness::ReadFile(tmp / "log").c_str());
        kill(wm, SIGKILL);
        return none;
    }
    usleep(500000);
    Result r = Measure(d, nullptr, nullptr, nullptr);
    if (r.opened == 0)
        std::fprintf(stderr, "bench: openbox opened no menu\n%s",
                     harness::ReadFile(tmp / "log").c_str());
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    XCloseDisplay(d);
    return r;
}

}  // namespace

int main() {
    XSetErrorHandler(IgnoreErrors);
    long requests = 0, replies = 0;
    Result own = RunDarOd(&requests, &replies);
    Result ref = RunOpenbox();
    std::printf("menu: 200-item desktop menu by key, %d of %d openings\n", own.opened, kRuns);
    std::printf(
        "  dar-od:  median %.2f ms, worst %.2f ms, %ld requests, %ld round trips per opening\n",
        own.median, own.worst, requests, replies);
    if (ref.opened)
        std::printf("  openbox: median %.2f ms, worst %.2f ms (%d openings)\n", ref.median,
                    ref.worst, ref.opened);
    else
        std::printf("  openbox: not measured (not installed or did not open its menu)\n");
    std::printf("  target: under 16 ms: %s\n", own.opened && own.median < 16.0 ? "met" : "missed");
    return own.opened == kRuns ? 0 : 1;
}

// Opening a 200-item desktop menu by a key bound to the popup function with
// the desktop focused: from the XTest key press to the MapNotify of the
// menu's frame, median and worst of 30 openings, and the X requests and
// round trips dar-od makes per opening (counted by the proxy). The same
// opening in openbox (a 200-item root menu on a key binding) on its own
// Xvfb is the reference. Target: under 16 ms, no round trip in the show.
//
// Second case: the start menu of 2000 entries (each with a picture file of
// its own) with the shipped configuration (its opening slides), opened by
// a key: the first opening
// (the menu is built then), until its frame stops changing, and an Escape
// pressed as soon as it maps until it is unmapped; beside openbox's root
// menu of 2000 items. Target: first opening within 100 ms (exit code 2
// when missed).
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
constexpr int kEntries = 2000;
constexpr int kStartRuns = 5;

// Waits until the connection has something to read, at most us microseconds.
void WaitReadable(Display* d, long us) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    struct timeval tv = {0, us};
    select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
}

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
        WaitReadable(d, 20000);
    }
    return false;
}

void Key(Display* d, KeySym sym, bool press) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), press ? True : False, CurrentTime);
}

// Ctrl+Alt+sym, pressed and released.
void PressCtrlAlt(Display* d, KeySym sym) {
    Key(d, XK_Control_L, true);
    Key(d, XK_Alt_L, true);
    Key(d, sym, true);
    Key(d, sym, false);
    Key(d, XK_Alt_L, false);
    Key(d, XK_Control_L, false);
    XFlush(d);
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
        PressCtrlAlt(d, XK_m);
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

// openbox with a root menu of `items` items on Ctrl+Alt+m; `measure` runs
// on its display.
template <class F>
bool WithOpenbox(int items, F measure) {
    const char* path = std::getenv("PATH");
    harness::Env withPath = {{"PATH", path ? path : "/usr/bin:/bin"}};
    if (harness::Run({"sh", "-c", "command -v openbox"}, withPath).out.empty()) return false;
    harness::Xvfb xvfb({"-screen", "0", "1280x1024x24"});
    if (!xvfb.ok()) return false;
    Display* d = XOpenDisplay(xvfb.display().c_str());
    if (!d) return false;
    harness::TempDir tmp;
    const std::string conf = tmp / "config/openbox";
    harness::Run({"mkdir", "-p", conf});
    std::string menu =
        "<?xml version=\"1.0\"?>\n<openbox_menu>\n<menu id=\"root-menu\" label=\"r\">\n";
    for (int i = 0; i < items; ++i)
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
        return false;
    }
    usleep(500000);
    const bool ok = measure(d);
    if (!ok)
        std::fprintf(stderr, "bench: openbox opened no menu\n%s",
                     harness::ReadFile(tmp / "log").c_str());
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    XCloseDisplay(d);
    return ok;
}

Result RunOpenbox() {
    Result r;
    WithOpenbox(kItems, [&](Display* d) {
        r = Measure(d, nullptr, nullptr, nullptr);
        return r.opened > 0;
    });
    return r;
}

// One opening of a big menu: key press to MapNotify, to the last
// ConfigureNotify of the frame before it holds still (the slide's end),
// and an Escape pressed once it maps to its UnmapNotify.
struct BigOpen {
    double mapped = 0, still = 0, escape = 0;
};

struct BigResult {
    BigOpen first;
    double mapped = 0, still = 0, escape = 0;  // medians of the later openings
    int opened = 0;
    int escaped = 0;  // of kStartRuns Escapes at the map
};

// The frame's map and its slide: the time of its map and of its last
// ConfigureNotify before 300 ms pass without one (an unmap ends it too).
bool WaitMapAndStill(Display* d, Clock::time_point start, Window* frame, BigOpen* out) {
    Clock::time_point mapped{}, last{};
    *frame = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (!*frame && ev.type == MapNotify) {
                *frame = ev.xmap.window;
                mapped = last = Clock::now();
            } else if (*frame && ev.type == ConfigureNotify && ev.xconfigure.window == *frame) {
                last = Clock::now();
            } else if (*frame && ev.type == UnmapNotify && ev.xunmap.window == *frame) {
                break;
            }
        }
        if (*frame && Clock::now() - last > std::chrono::milliseconds(300)) break;
        WaitReadable(d, 5000);
    }
    if (!*frame) return false;
    out->mapped = Ms(mapped - start);
    out->still = Ms(last - start);
    return true;
}

// Escape as soon as the frame maps; the time to its UnmapNotify.
bool EscapeAtMap(Display* d, double* ms) {
    Clock::time_point at;
    Window frame = 0;
    // Up to 10 s for the map, then 2 s (the slide's length many times) for
    // the Escape to be served.
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (!frame && ev.type == MapNotify) {
                frame = ev.xmap.window;
                at = Clock::now();
                end = at + std::chrono::seconds(2);
                Key(d, XK_Escape, true);
                Key(d, XK_Escape, false);
                XFlush(d);
            } else if (frame && ev.type == UnmapNotify && ev.xunmap.window == frame) {
                *ms = Ms(Clock::now() - at);
                return true;
            }
        }
        WaitReadable(d, 5000);
    }
    return false;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the big menu with Ctrl+Alt+sym: the first opening, kStartRuns
// more, then kStartRuns with an Escape at the map.
BigResult MeasureBig(Display* d, KeySym sym) {
    BigResult r;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 600, 300);
    std::vector<double> mapped, still, escape;
    for (int i = 0; i <= kStartRuns; ++i) {
        XSync(d, True);
        PressCtrlAlt(d, sym);
        const auto start = Clock::now();
        Window frame = 0;
        BigOpen o;
        if (!WaitMapAndStill(d, start, &frame, &o)) break;
        if (i == 0) {
            r.first = o;
        } else {
            mapped.push_back(o.mapped);
            still.push_back(o.still);
        }
        ++r.opened;
        Key(d, XK_Escape, true);
        Key(d, XK_Escape, false);
        XFlush(d);
        Clock::time_point gone;
        if (!WaitPopup(d, false, &gone)) break;
    }
    for (int i = 0; i < kStartRuns && r.opened > kStartRuns; ++i) {
        XSync(d, True);
        PressCtrlAlt(d, sym);
        double ms = 0;
        if (!EscapeAtMap(d, &ms)) {
            // Ignored: the menu stays open; close it for the next round.
            Key(d, XK_Escape, true);
            Key(d, XK_Escape, false);
            XFlush(d);
            Clock::time_point gone;
            if (!WaitPopup(d, false, &gone)) break;
            continue;
        }
        escape.push_back(ms);
    }
    r.mapped = Median(mapped);
    r.still = Median(still);
    r.escape = Median(escape);
    r.escaped = static_cast<int>(escape.size());
    return r;
}

BigResult RunDarOdStartMenu() {
    BigResult none;
    // No counting proxy: the pictures go through MIT-SHM as in a session.
    auto xvfb = bench::StartXvfb("1280x1024", false);
    if (!xvfb) return none;
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return none;
    bench::DarodTree tmp;
    const std::string menu = tmp / "system/startmenu";
    harness::Run({"rm", "-rf", menu});
    const std::string pictures = tmp / "pictures";
    harness::Run({"mkdir", "-p", menu, pictures});
    // Each entry has a picture file of its own, as programs do.
    const std::string picture = harness::ReadFile(DAROD_SOURCE_DIR "/data/images/lock_lock.png");
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d", i);
        const std::string icon = pictures + "/e" + name + ".png";
        harness::WriteFile(icon, picture);
        harness::WriteFile(menu + "/e" + name + ".desktop",
                           std::string("[Desktop Entry]\nType=Application\nName=Entry ") + name +
                               "\nExec=true\nIcon=" + icon + "\n");
    }
    tmp.Append("[ShortCutKeys]\nCtrl|Alt|s = ZORWM_POPUP_START_MENU\n");
    pid_t wm =
        bench::StartDarod(d, tmp.Env(xvfb->display()), tmp / "log", std::chrono::seconds(20));
    if (wm < 0) return none;
    usleep(500000);
    BigResult r = MeasureBig(d, XK_s);
    bench::Stop(wm);
    XCloseDisplay(d);
    return r;
}

BigResult RunOpenboxBig() {
    BigResult r;
    WithOpenbox(kEntries, [&](Display* d) {
        r = MeasureBig(d, XK_m);
        return r.opened > 0;
    });
    return r;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void PrintBig(const BigResult& own, const BigResult& ref) {
    std::printf("start menu: %d entries by key (dar-od) / openbox's root menu of %d items\n",
                kEntries, kEntries);
    auto row = [&](const char* what, double a, double b) {
        if (ref.opened)
            std::printf("  %-34s %9.2f ms %9.2f ms  ratio %.1f\n", what, a, b, Ratio(a, b));
        else
            std::printf("  %-34s %9.2f ms %12s\n", what, a, "n/a");
    };
    row("first opening, key to map", own.first.mapped, ref.first.mapped);
    row("first opening, until still", own.first.still, ref.first.still);
    row("later openings, key to map", own.mapped, ref.mapped);
    row("later openings, until still", own.still, ref.still);
    if (own.escaped == kStartRuns)
        row("Escape at the map, until unmapped", own.escape, ref.escape);
    else
        std::printf("  %-34s %d of %d ignored\n", "Escape at the map, until unmapped",
                    kStartRuns - own.escaped, kStartRuns);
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

    BigResult big = RunDarOdStartMenu();
    BigResult bigRef = RunOpenboxBig();
    PrintBig(big, bigRef);
    const bool bigMet = big.opened > 0 && big.first.mapped <= 100.0;
    std::printf("  target: first opening within 100 ms: %s\n", bigMet ? "met" : "NOT met");
    if (own.opened != kRuns || big.opened == 0) return 1;
    return bigMet ? 0 : 2;
}

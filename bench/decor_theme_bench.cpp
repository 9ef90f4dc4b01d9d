// The decoration theme rebuilt by name (ZORWM_UPDATE_VAL DecorTheme with
// its current name) over 200 managed windows, the server grab included:
// timed from the command to the end of a following command that rewrites
// _NET_SUPPORTED on the root (the FIFO runs commands in order), against
// the time dar-od took to manage the 200 windows in the same run. Targets:
// at most 1 ms per window, and at most twice the managing time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindows = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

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

}  // namespace

int main() {
    harness::Xvfb xvfb({"-screen", "0", "1920x1080x24"});
    if (!xvfb.ok()) {
        std::fprintf(stderr, "bench: Xvfb did not start\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb.display().c_str());
    if (!d) return 1;
    harness::TempDir tmp;
    mkdir((tmp / "home").c_str(), 0700);
    mkdir((tmp / "run").c_str(), 0700);
    harness::Run({"cp", "-r", std::string(DAROD_SOURCE_DIR) + "/data", tmp / "system"});
    harness::Env env = {{"DISPLAY", xvfb.display()},
                        {"HOME", tmp / "home"},
                        {"XDG_RUNTIME_DIR", tmp / "run"},
                        {"XDG_CONFIG_HOME", tmp / "home/.config"},
                        {"XDG_DATA_HOME", tmp / "home/.local/share"},
                        {"ZOR_SYSTEM_DIR", tmp / "system"},
                        {"ZOR_BIN_DIR", std::string(DAROD_BUILD_DIR) + "/bin"},
                        {"ZOR_MAC_LABEL", "bench" + std::to_string(getpid())},
                        {"SESSION_MANAGER", ""}};
    pid_t wm = harness::Spawn({DAROD_BINARY}, env, tmp / "out", tmp / "log");
    const Window root = DefaultRootWindow(d);
    if (!harness::WaitUntil([&] { return CardinalCount(d, root, "_NET_SUPPORTING_WM_CHECK") > 0; },
                            std::chrono::seconds(60))) {
        std::fprintf(stderr, "bench: dar-od did not start\n%s",
                     harness::ReadFile(tmp / "log").c_str());
        kill(wm, SIGKILL);
        return 1;
    }
    // 200 titled windows mapped at once; managed once all are listed.
    std::vector<Window> windows;
    const auto manageStart = Clock::now();
    for (int i = 0; i < kWindows; ++i) {
        Window w = XCreateSimpleWindow(d, root, 20 + (i % 20) * 40, 20 + (i / 20) * 40, 300, 200, 0,
                                       0, 0xffffff);
        const std::string name = "window " + std::to_string(i);
        XStoreName(d, w, name.c_str());
        XMapWindow(d, w);
        windows.push_back(w);
    }
    XFlush(d);
    if (!harness::WaitUntil([&] { return CardinalCount(d, root, "_NET_CLIENT_LIST") >= kWindows; },
                            std::chrono::seconds(120))) {
        std::fprintf(stderr, "bench: the windows were not managed\n");
        kill(wm, SIGKILL);
        return 1;
    }
    const double manage = Ms(Clock::now() - manageStart);

    const std::string duz = std::string(DAROD_BUILD_DIR) + "/bin/duz-ezavez";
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
    double marker = 1e18, rebuild = 1e18;
    for (int run = 0; run < 3; ++run) marker = std::min(marker, timed({"ZORWM_NONE"}));
    for (int run = 0; run < 5; ++run)
        rebuild = std::min(rebuild, timed({"ZORWM_UPDATE_VAL", "DecorTheme", "slate"}));
    const double net = std::max(0.0, rebuild - marker);
    const bool alive = kill(wm, 0) == 0;
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    const bool perWindow = net <= kWindows * 1.0, twice = net <= 2 * manage;
    std::printf("decor theme bench: %d managed windows, theme \"slate\"\n", kWindows);
    std::printf("  managing them                 %8.1f ms\n", manage);
    std::printf("  the marker commands alone     %8.1f ms\n", marker);
    std::printf("  DecorTheme rebuild (net)      %8.1f ms, %.3f ms per window\n", net,
                net / kWindows);
    std::printf("  at most 1 ms per window: %s; at most twice the managing time: %s\n",
                perWindow ? "met" : "MISSED", twice ? "met" : "MISSED");
    if (!alive) std::printf("  dar-od died during the run\n");
    XCloseDisplay(d);
    // A missed target is reported, not failed, so that the other benchmarks run.
    return alive ? 0 : 1;
}

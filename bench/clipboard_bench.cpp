// The clipboard manager: 16 MB read by xclip through the manager, as a ratio
// to reading it from the GTK program that copied it, and the time to manage
// a window while 20 requestors hold INCR transfers they never read, as a
// ratio to the same with none.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBytes = 16u << 20;
constexpr int kWindows = 60;
constexpr int kStalled = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Copies the file's text; stores it through the manager and exits on SIGTERM.
const char* kGtkCopier = R"(import sys, signal, gi
gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gtk, Gdk, GLib
text = open(sys.argv[1]).read()
cb = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
cb.set_text(text, len(text.encode()))
cb.set_can_store(None)
def store():
    cb.store()
    Gtk.main_quit()
    return False
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, store)
print('copied', flush=True)
Gtk.main()
)";

bool WaitEvent(Display* d, Window w, int type) {
    auto end = Clock::now() + std::chrono::seconds(10);
    XEvent ev;
    while (Clock::now() < end) {
        if (XCheckTypedWindowEvent(d, w, type, &ev)) return true;
        struct timeval tv = {0, 20000};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        XFlush(d);
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
    }
    return false;
}

// Per window: map until the client sees it mapped inside its frame.
double ManageTime(Display* d) {
    std::vector<Window> ws;
    auto start = Clock::now();
    for (int i = 0; i < kWindows; ++i) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 120, 1, 0, 0xffffff);
        XSelectInput(d, w, StructureNotifyMask);
        XMapWindow(d, w);
        WaitEvent(d, w, ReparentNotify);
        WaitEvent(d, w, MapNotify);
        ws.push_back(w);
    }
    double per = Ms(Clock::now() - start) / kWindows;
    for (Window w : ws) XDestroyWindow(d, w);
    XSync(d, False);
    usleep(200000);
    return per;
}

double PasteTime(const harness::Env& env) {
    auto start = Clock::now();
    harness::RunResult r = harness::Run({"xclip", "-o", "-selection", "clipboard"}, env, "",
                                        std::chrono::seconds(120));
    double ms = Ms(Clock::now() - start);
    if (r.out.size() != kBytes) std::fprintf(stderr, "bench: pasted %zu bytes\n", r.out.size());
    return ms;
}

bool WmReady(Display* d) {
    Atom a = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), a, 0, 1, False, AnyPropertyType, &type, &fmt, &n,
                       &after, &data);
    if (data) XFree(data);
    return type != None;
}

}  // namespace

int main() {
    harness::Xvfb xvfb({"-screen", "0", "1280x1024x24"});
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
    {
        std::string rc = harness::ReadFile(tmp / "system/en.rar-orud");
        size_t p = rc.find("GradWindowMapSpeed = ");
        if (p != std::string::npos) rc.replace(p, rc.find('\n', p) - p, "GradWindowMapSpeed = 0");
        harness::WriteFile(tmp / "system/en.rar-orud", rc);
    }
    harness::Env env = {{"DISPLAY", xvfb.display()},
                        {"HOME", tmp / "home"},
                        {"XDG_RUNTIME_DIR", tmp / "run"},
                        {"XDG_CONFIG_HOME", tmp / "home/.config"},
                        {"ZOR_SYSTEM_DIR", tmp / "system"},
                        {"ZOR_BIN_DIR", std::string(DAROD_BUILD_DIR) + "/bin"},
                        {"ZOR_MAC_LABEL", "bench" + std::to_string(getpid())},
                        {"SESSION_MANAGER", ""},
                        {"NO_AT_BRIDGE", "1"},
                        {"GDK_BACKEND", "x11"}};
    pid_t wm = harness::Spawn({DAROD_BINARY}, env, tmp / "out", tmp / "log");
    if (!harness::WaitUntil([&] { return WmReady(d); }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "bench: dar-od did not start\n%s",
                     harness::ReadFile(tmp / "log").c_str());
        kill(wm, SIGKILL);
        return 1;
    }

    std::string text(kBytes, 'x');
    for (size_t i = 0; i < text.size(); i += 61) text[i] = static_cast<char>('a' + i % 26);
    harness::WriteFile(tmp / "copy.txt", text);
    harness::WriteFile(tmp / "copy.py", kGtkCopier);
    pid_t gtk = harness::Spawn({"/usr/bin/python3", tmp / "copy.py", tmp / "copy.txt"}, env,
                               tmp / "gtk.out", tmp / "gtk.err");
    harness::WaitUntil([&] { return !harness::ReadFile(tmp / "gtk.out").empty(); },
                       std::chrono::seconds(30));
    const double fromOwner = PasteTime(env);
    kill(gtk, SIGTERM);
    harness::WaitExit(gtk, std::chrono::seconds(60));
    const double fromManager = PasteTime(env);

    const double idle = ManageTime(d);
    // Requestors that take the first answer (INCR) and never read on.
    std::vector<Window> stalled;
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom prop = XInternAtom(d, "BENCH_DATA", False);
    for (int i = 0; i < kStalled; ++i) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(d, clipboard, utf8, prop, w, CurrentTime);
        stalled.push_back(w);
    }
    for (Window w : stalled) WaitEvent(d, w, SelectionNotify);
    const double busy = ManageTime(d);

    std::printf("%-44s %10.1f ms\n", "16 MB pasted from the GTK owner", fromOwner);
    std::printf("%-44s %10.1f ms  ratio %.2f (target <= 2)\n", "16 MB pasted from the manager",
                fromManager, fromManager / fromOwner);
    std::printf("%-44s %10.3f ms\n", "manage per window, idle", idle);
    std::printf("%-44s %10.3f ms  ratio %.2f (target <= 1.1)\n",
                "manage per window, 20 stalled requestors", busy, busy / idle);
    for (Window w : stalled) XDestroyWindow(d, w);
    XSync(d, False);
    kill(wm, SIGTERM);
    harness::WaitExit(wm, std::chrono::seconds(10));
    XCloseDisplay(d);
    return 0;
}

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

#include "bench_setup.h"

namespace {

using bench::Clock;
using bench::IgnoreErrors;
using bench::Ms;
using bench::WaitEvent;
constexpr size_t kBytes = 16u << 20;
constexpr int kWindows = 60;
constexpr int kStalled = 20;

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

}  // namespace

int main() {
    auto xvfb = bench::StartXvfb("1280x1024", false);
    if (!xvfb) return 1;
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(xvfb->display().c_str());
    if (!d) return 1;
    bench::DarodTree tmp;
    tmp.Set("GradWindowMapSpeed", "0");
    harness::Env env = tmp.Env(xvfb->display());
    env["NO_AT_BRIDGE"] = "1";
    env["GDK_BACKEND"] = "x11";
    pid_t wm = bench::StartDarod(d, env, tmp / "log", std::chrono::seconds(20));
    if (wm < 0) return 1;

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
    bench::Report("clipboard", fromManager, "ms");
    for (Window w : stalled) XDestroyWindow(d, w);
    XSync(d, False);
    bench::Stop(wm);
    XCloseDisplay(d);
    return 0;
}

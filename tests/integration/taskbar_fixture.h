// The taskbar tests' fixture: dar-od on a 1024x768 screen with the bar on a
// chosen edge (51 pixels, 45-pixel buttons, no start button unless a test
// asks for one) and the probes of the bar's windows and pixels.
#pragma once
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "harness/winops.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/screen_probe.h"

namespace {

using harness::Box;
using harness::WinOpsTest;

const char* const kEdgeNames[] = {"Bottom", "Top", "Left", "Right"};
constexpr unsigned long kTaskbar = 0x405060, kButton = 0x2080c0, kButtonActive = 0xc08020;
constexpr unsigned long kGray = 0xc0c0c0, kWhite = 0xffffff;

class TaskbarTest : public WinOpsTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1024x768x24"}; }
    void Start(int position, std::vector<std::string> extra = {}, const harness::Env& env = {}) {
        std::vector<std::string> s = {
            "UseTaskbar = true",           "TaskbarHeight = 51",
            "TaskbarButtonHeight = 45",    std::string("TaskbarPosition = ") + kEdgeNames[position],
            "TaskbarColor = #405060",      "ButtonColor = #2080c0",
            "ButtonActiveColor = #c08020", "UseStartButton = false",
            "TaskbarAutoHide = false",     "GradWindowMapSpeed = 0",
            "DoubleClickTime = 400",
        };
        s.insert(s.end(), extra.begin(), extra.end());
        StartWithFifo(s, env);
    }
    // The bar's frame: the root's child of type dock that holds no client.
    Window Bar() {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(x->dpy(), x->root(), &root, &parent, &kids, &n)) return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            auto types = x->GetAtomNames(kids[i], "_NET_WM_WINDOW_TYPE");
            XWindowAttributes a;
            if (types && !types->empty() && (*types)[0] == "_NET_WM_WINDOW_TYPE_DOCK" &&
                XGetWindowAttributes(x->dpy(), kids[i], &a) && a.override_redirect)
                found = kids[i];
        }
        if (kids) XFree(kids);
        return found;
    }
    Box Geometry(Window w) {
        Box b;
        unsigned bw = 0, bh = 0;
        if (!x->RootGeometry(w, &b.x, &b.y, &bw, &bh)) return {};
        b.width = static_cast<int>(bw), b.height = static_cast<int>(bh);
        return b;
    }
    // The start button: the first mapped 48 x 45 child of the inner window,
    // waited for; an empty box when none shows.
    Box WaitStartButton() {
        Box found;
        x->WaitFor([&] {
            Window bar = Bar();
            std::vector<Window> inner = bar ? Children(bar) : std::vector<Window>{};
            if (inner.empty()) return false;
            for (Window c : Children(inner[0])) {
                Box b = Geometry(c);
                XWindowAttributes a;
                if (XGetWindowAttributes(x->dpy(), c, &a) && a.map_state == IsViewable &&
                    b.width == 48 && b.height == 45) {
                    found = b;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::vector<Window> Children(Window w) { return harness::Children(*x, w); }
    // The mapped task buttons of that height (any with -1), left to right
    // (then top to bottom).
    std::vector<Box> Buttons(int height = 45) {
        std::vector<Box> out;
        Window bar = Bar();
        if (!bar) return out;
        std::vector<Window> inner = Children(bar);
        if (inner.empty()) return out;
        const Window tray = XGetSelectionOwner(x->dpy(), x->atom("_NET_SYSTEM_TRAY_S0"));
        for (Window c : Children(inner[0])) {
            XWindowAttributes a;
            if (c == tray) continue;  // the tray with the clock
            if (!XGetWindowAttributes(x->dpy(), c, &a) || a.map_state != IsViewable) continue;
            if (height >= 0 ? a.height != height : a.height <= 8) continue;  // the drop marker
            if (a.width <= 8) continue;                                      // the empty tray
            if (a.x <= 4 && a.y <= 4) continue;                              // the start button
            out.push_back(Geometry(c));
        }
        std::sort(out.begin(), out.end(),
                  [](const Box& a, const Box& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        return out;
    }
    unsigned long Pixel(int px, int py) { return harness::PixelAt(*x, x->root(), px, py); }
    std::string Shot(const std::string& name) {
        return harness::Screenshot(xvfb->display(), "taskbar-" + name);
    }
    void Click(int px, int py, int button = 1) {
        harness::Run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click",
                      std::to_string(button)},
                     tree->env(xvfb->display()));
    }
    // The mapped popup menus (their frames), in stacking order.
    std::vector<Window> Menus() {
        std::vector<Window> out;
        for (Window c : Children(x->root())) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), c, &a) || a.map_state != IsViewable ||
                !a.override_redirect)
                continue;
            auto types = x->GetAtomNames(c, "_NET_WM_WINDOW_TYPE");
            if (types && !types->empty() && (*types)[0] == "_NET_WM_WINDOW_TYPE_POPUP_MENU")
                out.push_back(c);
        }
        return out;
    }
    // The one mapped menu, 0 while there is none (or more than one).
    Window OneMenu() {
        std::vector<Window> m = Menus();
        return m.size() == 1 ? m[0] : 0;
    }
    // How many pixels of a root rectangle (cut to the screen) have the colour.
    int CountColour(Box b, unsigned long colour) {
        b.width = std::min(b.width, 1024 - b.x);
        b.height = std::min(b.height, 768 - b.y);
        XImage* im = XGetImage(x->dpy(), x->root(), b.x, b.y, static_cast<unsigned>(b.width),
                               static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
        if (!im) return -1;
        int n = 0;
        for (int yy = 0; yy < b.height; ++yy)
            for (int xx = 0; xx < b.width; ++xx) n += (XGetPixel(im, xx, yy) & 0xffffff) == colour;
        XDestroyImage(im);
        return n;
    }
    void Xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Run(argv, tree->env(xvfb->display()));
    }
    // Waits until the drag loop holds the keyboard (a grab with an old time
    // stamp only fails while another client holds one).
    bool WaitKeyboardHeld() {
        return x->WaitFor([&] {
            const int r =
                XGrabKeyboard(x->dpy(), x->root(), False, GrabModeAsync, GrabModeAsync, 1);
            if (r == GrabSuccess) XUngrabKeyboard(x->dpy(), CurrentTime);
            return r == AlreadyGrabbed;
        });
    }
    bool WaitButtons(size_t n, std::vector<Box>* out) {
        bool ok = x->WaitFor([&] { return (*out = Buttons()).size() == n; });
        return ok;
    }
};

}  // namespace

// The switcher tests' fixture: dar-od on a 1024x768 screen with Composite
// and RENDER, xdotool for keys and pointer, and the probes of the switcher
// window (the override-redirect window mapped over the frames).
#pragma once
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace {

constexpr long kDimmed = 536870912;
constexpr long kOpaque = 4294967295L;

class SwitcherTest : public harness::EwmhTest {
protected:
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", "1024x768x24", "+extension", "Composite", "+extension", "RENDER"};
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        harness::Run(argv, tree->env(xvfb->display()));
    }
    long FrameOpacity(Window client) {
        auto v = x->GetCardinals(harness::TopLevelOf(*x, client), "_NET_WM_WINDOW_OPACITY");
        return v && !v->empty() ? static_cast<long>(static_cast<uint32_t>((*v)[0])) : -1;
    }
    void Activate(Window w) {
        harness::SendToRoot(*x, w, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
        ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w; })) << wm->Log();
    }
    // Three windows focused a, b, c: the focus order is c, b, a.
    std::vector<Window> Three() {
        std::vector<Window> w{Open("one", {}, {}, 0, 40, 40), Open("two", {}, {}, 0, 300, 60),
                              Open("three", {}, {}, 0, 560, 80)};
        for (Window v : w) Activate(v);
        return w;
    }
    // The switcher: the override-redirect window mapped over the frames;
    // an empty box (window 0) when none is shown.
    struct Shown {
        Window window = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
    };
    Shown FindSwitcher() {
        std::vector<Window> stack = harness::RootStack(*x);
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x->dpy(), *it, &a) || a.map_state != IsViewable ||
                !a.override_redirect || a.c_class != InputOutput || a.width < 100 ||
                (a.width == 1024 && a.height == 768))  // the dimming
                continue;
            return Shown{*it, a.x, a.y, static_cast<unsigned>(a.width),
                         static_cast<unsigned>(a.height)};
        }
        return {};
    }
    bool SwitcherShown(unsigned* width = nullptr, unsigned* height = nullptr) {
        Shown s = FindSwitcher();
        if (width) *width = s.width;
        if (height) *height = s.height;
        return s.window != 0;
    }
    // The mapped children of a window with their places in it, bottom first.
    std::vector<Shown> MappedChildren(Window w) {
        std::vector<Shown> out;
        Window r, p, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x->dpy(), w, &r, &p, &kids, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x->dpy(), kids[i], &a) && a.map_state == IsViewable)
                out.push_back(Shown{kids[i], a.x, a.y, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height)});
        }
        if (kids) XFree(kids);
        return out;
    }
    // Opens the thumbnail grid with the pointer away from it and gives the
    // entries of its first row, left to right (the switcher in *shown).
    std::vector<Shown> OpenGrid(Shown* shown) {
        Xdotool({"mousemove", "100", "700"});
        harness::WriteFifo(harness::FifoPath(*tree, xvfb->display()), "ZORWM_SWITCHER_TOGGLE\n");
        std::vector<Shown> entries;
        if (!x->WaitFor([&] { return (*shown = FindSwitcher()).window != 0; })) return entries;
        for (const Shown& c : MappedChildren(shown->window))
            if (c.y < 40 && c.width > 20) entries.push_back(c);
        std::sort(entries.begin(), entries.end(),
                  [](const Shown& l, const Shown& r) { return l.x < r.x; });
        return entries;
    }
    // One pixel of a drawable (the screen for the root) as 24-bit RGB; a
    // 16-bit pixel's channels are widened.
    unsigned long PixelOf(Drawable d, int px, int py) {
        XImage* img = XGetImage(x->dpy(), d, px, py, 1, 1, AllPlanes, ZPixmap);
        if (!img) return ~0UL;
        unsigned long p = XGetPixel(img, 0, 0) & 0xffffff;
        if (img->depth == 16) {
            const unsigned long r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            p = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        }
        XDestroyImage(img);
        return p;
    }
    // _XROOTPMAP_ID when it is one PIXMAP of format 32, else 0.
    Pixmap RootPixmap() {
        auto v = x->GetCardinals(x->root(), "_XROOTPMAP_ID");
        return v && v->size() == 1 ? static_cast<Pixmap>((*v)[0]) : 0;
    }
};

}  // namespace

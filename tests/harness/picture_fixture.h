// A private Xvfb with the globals the picture code reads (display, root,
// depth, colormap, the shared GCs, the built-in colours and the Imlib2
// context), and helpers that read pixels back.
#pragma once
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <Imlib2.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "harness/xvfb.h"
#include "widgets/imlib_context.h"
#include "widgets/preset_colors.h"

namespace harness {

inline int gPictureUntrapped = 0;
inline unsigned char gPictureLastError = 0;
inline int CountPictureErrors(Display*, XErrorEvent* e) {
    if (!XErrorIsTrapped(e)) {
        ++gPictureUntrapped;
        gPictureLastError = e->error_code;
    }
    return 0;
}

// The server is shared by the tests of one program while they ask for the
// same screen: Imlib2 keeps X resources of the connection it knows, and a
// connection closed under it would leave them dangling.
struct SharedServer {
    std::string screen;
    std::unique_ptr<Xvfb> xvfb;
    Display* display = nullptr;
};
inline SharedServer gSharedServer;

class PictureTest : public ::testing::Test {
protected:
    // The screen of the server (e.g. "640x480x16").
    virtual std::string Screen() const { return "640x480x24"; }
    void SetUp() override {
        SharedServer& s = gSharedServer;
        if (!s.display || s.screen != Screen()) {
            if (s.display) {
                FreeGCs();
                imlib_context_disconnect_display();
                XCloseDisplay(s.display);
            }
            s.display = nullptr;
            s.xvfb = std::make_unique<Xvfb>(std::vector<std::string>{"-screen", "0", Screen()});
            ASSERT_TRUE(s.xvfb->ok());
            s.display = XOpenDisplay(s.xvfb->display().c_str());
            ASSERT_NE(s.display, nullptr);
            s.screen = Screen();
            gDisplay = s.display;
            gScreen = DefaultScreen(gDisplay);
            gRoot = RootWindow(gDisplay, gScreen);
            gDepth = DefaultDepth(gDisplay, gScreen);
            gVisual = DefaultVisual(gDisplay, gScreen);
            gColormap = DefaultColormap(gDisplay, gScreen);
            AllocNamedColors();
            CreateGCs();
            InitImlibContext();
        }
        XSetErrorHandler(CountPictureErrors);
        gPictureUntrapped = 0;
        xvfb = s.xvfb.get();
    }
    void TearDown() override {
        if (gDisplay) {
            XSync(gDisplay, False);
            EXPECT_EQ(gPictureUntrapped, 0) << "last X error " << int(gPictureLastError);
        }
    }
    // A pixmap of the default depth filled by f(x, y) -> pixel.
    template <class F>
    Pixmap MakePixmap(int w, int h, F f, int depth = 0) {
        int d = depth ? depth : gDepth;
        Pixmap p = XCreatePixmap(gDisplay, gRoot, w, h, d);
        XImage* img = XGetImage(gDisplay, p, 0, 0, w, h, AllPlanes, ZPixmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) XPutPixel(img, x, y, f(x, y));
        GC gc = XCreateGC(gDisplay, p, 0, nullptr);
        XPutImage(gDisplay, p, gc, img, 0, 0, 0, 0, w, h);
        XFreeGC(gDisplay, gc);
        XDestroyImage(img);
        return p;
    }
    // Every pixel of a drawable's w x h area, row by row.
    std::vector<unsigned long> Pixels(Drawable d, int w, int h) {
        std::vector<unsigned long> v;
        XImage* img = XGetImage(gDisplay, d, 0, 0, w, h, AllPlanes, ZPixmap);
        if (!img) return v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) v.push_back(XGetPixel(img, x, y));
        XDestroyImage(img);
        return v;
    }
    unsigned long Pixel(Drawable d, int x, int y) {
        XImage* img = XGetImage(gDisplay, d, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return ~0UL;
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }
    // The size of a pixmap from the server.
    void Size(Drawable d, int* w, int* h) {
        Window root;
        int x, y;
        unsigned uw = 0, uh = 0, b, depth;
        XGetGeometry(gDisplay, d, &root, &x, &y, &uw, &uh, &b, &depth);
        *w = static_cast<int>(uw);
        *h = static_cast<int>(uh);
    }
    Xvfb* xvfb = nullptr;
};

}  // namespace harness

/*
 * Reads window trees and pixels back through the test's X connection, and takes screenshots with
 * external tools.
 */
#include "harness/screen_probe.h"

#include "harness/process.h"

namespace harness {

std::vector<Window> Children(XClient& c, Window w) {
    std::vector<Window> out;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(c.dpy(), w, &root, &parent, &kids, &n)) return out;
    // A window without children gives a null list and n = 0, which leaves the result empty.
    out.assign(kids, kids + n);
    if (kids) XFree(kids);
    return out;
}

unsigned long PixelAt(XClient& c, Window w, int x, int y, unsigned long unreadable) {
    XImage* im = XGetImage(c.dpy(), w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!im) return unreadable;
    // Keeps the low 24 bits, so that an alpha byte of a 32-bit window does not spoil comparisons
    // with 0xRRGGBB.
    const unsigned long v = XGetPixel(im, 0, 0) & 0xffffff;
    XDestroyImage(im);
    return v;
}

std::vector<unsigned long> PixelsOf(XClient& c, Window w, int x, int y, int width, int height) {
    std::vector<unsigned long> out;
    // A negative size would turn into a huge one in the unsigned casts below.
    if (width <= 0 || height <= 0) return out;
    XImage* im = XGetImage(c.dpy(), w, x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!im) return out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) out.push_back(XGetPixel(im, xx, yy) & 0xffffff);
    XDestroyImage(im);
    return out;
}

std::string Screenshot(const std::string& display, const std::string& name) {
    const std::string path = "/tmp/darod-" + name + ".png";
    // The shell's result is not looked at: the path is returned even when a tool fails. The name
    // goes into the command unquoted, so it must hold no spaces or shell characters.
    Run({"sh", "-c", "xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + path},
        {{"DISPLAY", display}});
    return "screenshot " + path;
}

}  // namespace harness

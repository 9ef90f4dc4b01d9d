/*
 * Turns a small ARGB picture into a server pixmap and, where some pixels count as transparent, a
 * 1-bit mask. The pixels are written to a client-side image, which is sent to the server in one
 * request and then destroyed; the mask follows the same path in a second pass. Pictures that are
 * too large, or a visual with another pixel layout, are turned down before anything is made, so
 * the caller can take another route.
 */
#include "widgets/pixmap_upload.h"

#include <X11/Xutil.h>

#include <cstdlib>

#include "core/globals.h"
#include "widgets/pixmap_ops.h"

namespace {

// Larger pictures go through shared memory, which pays off for them.
constexpr long kMaxPixels = 128 * 128;

// With these masks a pixel value is 0xRRGGBB, so the low 24 bits of an ARGB value can be stored
// without converting channels.
bool PlainTrueColor() {
    return gVisual && gVisual->c_class == TrueColor && (gDepth == 24 || gDepth == 32) &&
           gVisual->red_mask == 0xff0000 && gVisual->green_mask == 0xff00 &&
           gVisual->blue_mask == 0xff;
}

// The image's memory is its own (freed with it).
XImage* NewImage(int depth, int format, int width, int height) {
    XImage* image =
        XCreateImage(gDisplay, gVisual, static_cast<unsigned>(depth), format, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return nullptr;
    image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height), 1));
    if (!image->data) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

}  // namespace

// False leaves both handles 0. True hands the pixmap, and the mask if there is one, to the caller
// to free; a mask of 0 then means that the picture is drawn whole.
bool UploadSmallPicture(const uint32_t* argb, int width, int height, bool withAlpha,
                        uint32_t threshold, Pixmap* pixmap, Pixmap* mask) {
    *pixmap = *mask = 0;
    if (!gDisplay || !argb || width < 1 || height < 1 ||
        static_cast<long>(width) * height > kMaxPixels || !PlainTrueColor())
        return false;
    XImage* image = NewImage(gDepth, ZPixmap, width, height);
    if (!image) return false;
    bool transparent = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
            XPutPixel(image, x, y, p & 0xffffff);
            // One pixel below the threshold is enough to call for a mask. With a threshold of 128,
            // alpha 127 is cut out and 128 is drawn. Without withAlpha the alpha byte is ignored.
            transparent = transparent || (withAlpha && (p >> 24) < threshold);
        }
    *pixmap = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), static_cast<unsigned>(gDepth));
    GC g = CreateCopyGC(*pixmap);
    XPutImage(gDisplay, *pixmap, g, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(gDisplay, g);
    XDestroyImage(image);
    if (!transparent) return true;
    XImage* bits = NewImage(1, XYBitmap, width, height);
    if (!bits) return true;  // no mask: the picture shows whole
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(
                bits, x, y,
                argb[static_cast<size_t>(y) * static_cast<size_t>(width) + x] >> 24 >= threshold);
    *mask = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 1);
    // An XYBitmap is drawn in the GC's two colours, so foreground 1 and background 0 are needed
    // for set bits to arrive as 1 in the mask.
    XGCValues v{};
    v.foreground = 1;
    v.background = 0;
    v.graphics_exposures = False;
    GC m = XCreateGC(gDisplay, *mask, GCForeground | GCBackground | GCGraphicsExposures, &v);
    XPutImage(gDisplay, *mask, m, bits, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(gDisplay, m);
    XDestroyImage(bits);
    return true;
}

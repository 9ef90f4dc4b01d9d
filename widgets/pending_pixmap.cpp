/*
 * Greys X images in place, builds a GC for stippled drawing, and holds the handles of the current
 * screen capture. GrayXImage finds each channel through MaskShape, so it works with whatever masks
 * the image carries. The capture variables are shared state that nothing here fills;
 * FreeScreenCapture releases what they hold and resets them, so calling it again does nothing.
 */
#include "widgets/pending_pixmap.h"

#include <Imlib2.h>
#include <X11/Xutil.h>

#include "core/globals.h"

Pixmap gScreenCapturePixmap = 0;
Pixmap gScreenCaptureMask = 0;
void* gScreenCaptureImage = nullptr;

namespace {

// Shift and width of a colour mask.
void MaskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

}  // namespace

// Works on the part that lies both in the image and in the given size; the depth is ignored. With
// 5-6-5 masks, pure red 0xF800 gives r = 255 and v = 85, stored as 10, 21 and 10, which is 0x52AA.
void GrayXImage(XImage* image, int width, int height, int) {
    if (!image || width <= 0 || height <= 0) return;
    int rs, rb, gs, gb, bs, bb;
    MaskShape(image->red_mask, &rs, &rb);
    MaskShape(image->green_mask, &gs, &gb);
    MaskShape(image->blue_mask, &bs, &bb);
    // A channel of no width would make the divisor (1 << 0) - 1 zero below.
    if (!rb || !gb || !bb) return;
    const int w = width < image->width ? width : image->width;
    const int h = height < image->height ? height : image->height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Channels scaled to 8 bits, averaged, and put back at each width.
            const unsigned r =
                static_cast<unsigned>((p & image->red_mask) >> rs) * 255 / ((1u << rb) - 1);
            const unsigned g =
                static_cast<unsigned>((p & image->green_mask) >> gs) * 255 / ((1u << gb) - 1);
            const unsigned b =
                static_cast<unsigned>((p & image->blue_mask) >> bs) * 255 / ((1u << bb) - 1);
            const unsigned v = (r + g + b) / 3;
            const unsigned long q = (static_cast<unsigned long>(v * ((1u << rb) - 1) / 255) << rs) |
                                    (static_cast<unsigned long>(v * ((1u << gb) - 1) / 255) << gs) |
                                    (static_cast<unsigned long>(v * ((1u << bb) - 1) / 255) << bs);
            // Bits outside the three masks, such as padding or alpha, keep their value.
            XPutPixel(image, x, y,
                      q | (p & ~(image->red_mask | image->green_mask | image->blue_mask)));
        }
}

GC CreateStippleGC(Drawable drawable, Pixmap* stipple) {
    if (!gDisplay || !drawable) return nullptr;
    // One pixel in four: every other column of every other row.
    static const char kBits[] = {0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00};
    // A stipple must be a pixmap of depth 1, which this call makes.
    Pixmap p = XCreateBitmapFromData(gDisplay, drawable, kBits, 8, 8);
    XGCValues v{};
    v.fill_style = FillStippled;
    v.stipple = p;
    GC gc = XCreateGC(gDisplay, drawable, GCFillStyle | GCStipple, &v);
    if (stipple) *stipple = p;
    return gc;
}

void FreeScreenCapture() {
    if (gScreenCapturePixmap) {
        // Imlib2 frees the mask together with its pixmap, so the mask is only reset here.
        imlib_free_pixmap_and_mask(gScreenCapturePixmap);
        gScreenCapturePixmap = 0;
        gScreenCaptureMask = 0;
    }
    if (gScreenCaptureImage) {
        imlib_context_set_image(static_cast<Imlib_Image>(gScreenCaptureImage));
        imlib_free_image();
        gScreenCaptureImage = nullptr;
    }
}

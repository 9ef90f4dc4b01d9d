// Shading, greying, stippling and tinting of pictures, and the screen
// capture of the dimmed screen.
#include <Imlib2.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "core/grabs.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"

// These hold what FreeScreenCapture releases. The pixmap and its mask are freed as a pair through
// Imlib2, so they have to come from Imlib2's own rendering.
Pixmap gScreenCapturePixmap = 0;
Pixmap gScreenCaptureMask = 0;
void* gScreenCaptureImage = nullptr;

// Channels of 5 or 6 bits are moved to the top of the byte and the low bits stay 0. At depth 16
// the pixel 0xFFFF gives 248, 252, 248 and not 255, which matters when results are compared with
// 8-bit colours.
bool PixelToRGB8(unsigned long p, int depth, unsigned* r, unsigned* g, unsigned* b) {
    switch (depth) {
        case 15:
            *r = (p >> 7) & 0xF8;
            *g = (p >> 2) & 0xF8;
            *b = (p << 3) & 0xF8;
            return true;
        case 16:
            *r = (p >> 8) & 0xF8;
            *g = (p >> 3) & 0xFC;
            *b = (p << 3) & 0xF8;
            return true;
        case 24:
        case 32:
            *r = (p >> 16) & 0xFF;
            *g = (p >> 8) & 0xFF;
            *b = p & 0xFF;
            return true;
        default:
            *r = *g = *b = 0;
            return false;
    }
}

// The reverse of PixelToRGB8: low bits that the depth cannot hold are cut off, not rounded. Bits
// above the byte are masked away, so a channel over 255 wraps instead of spilling into its
// neighbour. Depths other than 15 and 16 get the 24-bit layout.
unsigned long RGB8ToPixel(unsigned r, unsigned g, unsigned b, int depth) {
    switch (depth) {
        case 15:
            return ((g & 0xF8) << 2) | ((r & 0xF8) << 7) | ((b & 0xF8) >> 3);
        case 16:
            return ((g & 0xFC) << 3) | ((r & 0xF8) << 8) | ((b & 0xF8) >> 3);
        default:
            return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    }
}

// Changes the image in place by a share of each channel: with factor 0.5 a channel of 100 becomes
// 150, with -0.25 it becomes 75. Results stop at 0 and 255. Below depth 24 the image is left as it
// was.
void ShadeXImage(XImage* image, int width, int height, int depth, double factor) {
    if (!image || depth < 24) return;
    unsigned t[256];
    double f = std::abs(factor);
    // The share is worked out once for each of the 256 channel values, so the pixel loop needs no
    // floating point. The cap at 255 keeps a large factor within the range of the conversion.
    for (int i = 0; i < 256; ++i) {
        double v = i * f;
        t[i] = v >= 255.0 ? 255u : static_cast<unsigned>(v);
    }
    bool up = factor > 0;
    auto shade = [&](unsigned c) {
        return up ? std::min(c + t[c], 255u) : (c > t[c] ? c - t[c] : 0u);
    };
    bool cached = false;
    unsigned long last = 0, lastResult = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            unsigned long p = XGetPixel(image, x, y);
            // Neighbours down a column often have the same colour, so the last result is reused
            // until the pixel changes. At depth 32 the result has a zero top byte.
            if (!cached || p != last) {
                unsigned r, g, b;
                PixelToRGB8(p, 24, &r, &g, &b);
                last = p;
                lastResult = (shade(r) << 16) | (shade(g) << 8) | shade(b);
                cached = true;
            }
            XPutPixel(image, x, y, lastResult);
        }
    }
}

// Replaces each pixel, in place, by a grey taken from the sum of its channels. Depths without a
// layout here leave the image unchanged.
void GrayXImage(XImage* image, int width, int height, int depth) {
    if (!image) return;
    unsigned k1, k2;
    int layout = depth;
    // The ratio k1 / k2 sets the brightness, applied to the sum of three channels. White at depth
    // 24 gives 765 * 256 / 1600 = 122, about half brightness; at depth 15 it gives 744 * 64 / 192
    // = 248, the plain mean.
    if (depth >= 24) {
        k1 = 256, k2 = 1600, layout = 24;
    } else if (depth == 16) {
        k1 = 64, k2 = 380;
    } else if (depth == 15) {
        k1 = 64, k2 = 192;
    } else {
        return;
    }
    bool cached = false;
    unsigned long last = 0, lastResult = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            unsigned long p = XGetPixel(image, x, y);
            if (!cached || p != last) {
                unsigned r, g, b;
                PixelToRGB8(p, layout, &r, &g, &b);
                unsigned grey = (r + g + b) * k1 / k2;
                last = p;
                lastResult = RGB8ToPixel(grey, grey, grey, layout);
                cached = true;
            }
            XPutPixel(image, x, y, lastResult);
        }
    }
}

// The source is not changed; the shaded copy is a new pixmap that the caller frees. As 0 also
// stands for cases where no shading is done, a caller can go on using the source then.
Pixmap ShadePixmap(Pixmap source, int width, int height, int depth, double factor) {
    if (depth <= 16 || !source || factor == 1.0 || !gDisplay || !PixmapSizeOk(width, height))
        return 0;
    XImage* img = XGetImage(gDisplay, source, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return 0;
    ShadeXImage(img, width, height, depth, factor);
    Pixmap p = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), static_cast<unsigned>(depth));
    if (p) {
        GC gc = gGC ? gGC : CreateCopyGC(p);
        XPutImage(gDisplay, p, gc, img, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        if (gc != gGC) XFreeGC(gDisplay, gc);
    }
    XDestroyImage(img);
    return p;
}

// FillStippled paints only where the stipple has a set bit and leaves the other pixels as they
// are. No foreground is set here, so the caller picks the colour before drawing.
GC CreateStippleGC(Drawable drawable, Pixmap* stipple) {
    static const char kBits[] = {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44};
    Pixmap s = XCreateBitmapFromData(gDisplay, drawable, kBits, 8, 8);
    if (stipple) *stipple = s;
    XGCValues v{};
    v.function = GXcopy;
    v.fill_style = FillStippled;
    v.stipple = s;
    v.graphics_exposures = False;
    return XCreateGC(gDisplay, drawable, GCFunction | GCFillStyle | GCStipple | GCGraphicsExposures,
                     &v);
}

bool TintArea(Drawable source, Drawable destination, int x, int y, int width, int height,
              int startPercent, int endPercent, const XColor& colour) {
    if (!gDisplay || !gGC) return false;
    if (startPercent == 0 && endPercent == 0) return false;
    if (gDepth < 9 || (gDepth != 15 && gDepth != 16 && gDepth != 24 && gDepth != 32)) return false;
    if (!PixmapSizeOk(width, height)) return false;
    startPercent = std::clamp(startPercent, 0, 100);
    endPercent = std::clamp(endPercent, 0, 100);
    // Transparency in percent becomes opacity from 0 to 255: 25 gives 255 - 63 = 192. Clamping
    // first keeps both values in the range that the blending needs.
    int e = 255 - endPercent * 255 / 100;
    int s = 255 - startPercent * 255 / 100;
    // IncludeInferiors makes the copy take in child windows too. The server grab keeps other
    // clients from drawing until the copy request is in. When source and destination are the same,
    // nothing is copied and x and y have no effect.
    if (source != destination) {
        XFlush(gDisplay);
        GrabServer(gDisplay);
        XSetSubwindowMode(gDisplay, gGC, IncludeInferiors);
        XCopyArea(gDisplay, source, destination, gGC, x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), 0, 0);
        UngrabServer(gDisplay);
        XFlush(gDisplay);
    } else {
        XSetSubwindowMode(gDisplay, gGC, IncludeInferiors);
    }
    if (startPercent >= 100 && endPercent >= 100) return true;
    XImage* img = XGetImage(gDisplay, destination, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) {
        XSetSubwindowMode(gDisplay, gGC, ClipByChildren);
        return false;
    }
    unsigned tr = colour.red >> 8, tg = colour.green >> 8, tb = colour.blue >> 8;
    int layout = gDepth == 32 ? 24 : gDepth;
    // The opacity changes in steps across the width.
    int d = std::abs(e - s);
    int step = 0, every = 1;
    // With d = 200, a width of 20 gives a step of 10 in each column, and a width of 400 gives a
    // step of 5 every 10 columns. With d = 30 and a width of 300 the step is 1 every 10 columns.
    if (d != 0) {
        if (width < d) {
            step = d / width;
        } else if (d / 40 != 0) {
            step = d / 40;
            every = std::max(1, width / 40);
        } else {
            step = 1;
            every = d > 1 ? std::max(1, width / (d - 1)) : 1;
        }
        if (s > e) step = -step;
    }
    int a = s;
    for (int col = 0; col < width; ++col) {
        // At opacity 0 the column already shows what it should and is skipped.
        if (a != 0) {
            unsigned ka = static_cast<unsigned>(a), kb = 255u - ka;
            unsigned cr = tr * ka + 128, cg = tg * ka + 128, cb = tb * ka + 128;
            unsigned long solid = RGB8ToPixel(tr, tg, tb, layout);
            for (int row = 0; row < height; ++row) {
                if (a >= 255) {
                    XPutPixel(img, col, row, solid);
                    continue;
                }
                unsigned r, g, b;
                PixelToRGB8(XGetPixel(img, col, row), layout, &r, &g, &b);
                // Adding 128 and then folding in the high byte divides by 255 with rounding,
                // without a division. A channel of 200 under a tint of 100 at opacity 51 gives
                // 46028, then 46207 >> 8 = 180.
                unsigned t1 = r * kb + cr, t2 = g * kb + cg, t3 = b * kb + cb;
                XPutPixel(img, col, row,
                          RGB8ToPixel((t1 + (t1 >> 8)) >> 8, (t2 + (t2 >> 8)) >> 8,
                                      (t3 + (t3 >> 8)) >> 8, layout));
            }
        }
        // The new opacity holds from the next column on. A step that would pass the end value is
        // not taken, so a stays between s and e and the unsigned conversion above cannot see a
        // negative number.
        if (col >= 1 && step != 0 && col % every == 0) {
            int next = a + step;
            if (!((step < 0 && next < e) || (step > 0 && next > e))) a = next;
        }
    }
    XPutImage(gDisplay, destination, gGC, img, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XSetSubwindowMode(gDisplay, gGC, ClipByChildren);
    XDestroyImage(img);
    return true;
}

// Can be called repeatedly, since each handle is cleared once it is freed. Freeing the pixmap
// through Imlib2 frees its mask too, so the mask is only reset. imlib_free_image works on the
// context's image, which has to be set first.
void FreeScreenCapture() {
    if (gScreenCapturePixmap) {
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

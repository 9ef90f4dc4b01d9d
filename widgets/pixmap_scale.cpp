// Scaling, stretching, turning and lengthening of pixmaps.
#include <X11/Xutil.h>

#include <cstdlib>

#include "core/globals.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"

// The sides are tested before the product, and in long long, so the multiplication cannot overflow
// for large arguments. 8192 x 8192 is exactly kMaxPixmapPixels and passes; 8193 x 8192 fails
// although both sides are in range.
bool PixmapSizeOk(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= kMaxPixmapSide && height <= kMaxPixmapSide &&
           width * height <= kMaxPixmapPixels;
}

GC CreateCopyGC(Drawable drawable) {
    XGCValues v{};
    v.graphics_exposures = False;
    return XCreateGC(gDisplay, drawable, GCGraphicsExposures, &v);
}

namespace {

// A client-side image of the size and depth, 32-bit scan lines: Z format,
// and for 1 bit XY pixmap format (an XY bitmap would be drawn in the GC's
// colours).
XImage* NewZImage(int width, int height, int depth) {
    // The zero for bytes per line makes Xlib work out the line length from the width and the
    // 32-bit padding, so the buffer can be sized only after the image exists.
    XImage* img =
        XCreateImage(gDisplay, DefaultVisual(gDisplay, gScreen), static_cast<unsigned>(depth),
                     depth == 1 ? XYPixmap : ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, 0);
    if (!img) return nullptr;
    // The pixels must come from the malloc family, because XDestroyImage releases them with the
    // image. Callers therefore free only the XImage.
    img->data = static_cast<char*>(
        calloc(static_cast<size_t>(img->bytes_per_line), static_cast<size_t>(height)));
    if (!img->data) {
        XDestroyImage(img);
        return nullptr;
    }
    return img;
}

// Reads the whole pixmap back from the server; the size must not exceed the pixmap's real one, or
// the request fails. The caller destroys the image.
XImage* ReadWhole(Pixmap p, int width, int height, int depth) {
    return XGetImage(gDisplay, p, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                     depth == 1 ? 1 : AllPlanes, depth == 1 ? XYPixmap : ZPixmap);
}

// Puts a client-side image into a new pixmap of its size and depth.
Pixmap PutIntoPixmap(XImage* img, int width, int height, int depth) {
    // The GC is made on the new pixmap itself, since a GC works only with drawables of its own
    // depth. The image stays the caller's to destroy.
    Pixmap p = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), static_cast<unsigned>(depth));
    if (!p) return 0;
    GC gc = CreateCopyGC(p);
    XPutImage(gDisplay, p, gc, img, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(gDisplay, gc);
    return p;
}

}  // namespace

// Reads the source to the client, picks one source pixel for each target pixel and uploads the
// result once. The source is left alone and the new pixmap belongs to the caller. 0 means that
// nothing was made.
Pixmap ScalePixmap(Pixmap source, int sourceDepth, int sourceWidth, int sourceHeight, int width,
                   int height, int depth, unsigned long foreground, unsigned long background) {
    if (!source || !gDisplay || !PixmapSizeOk(sourceWidth, sourceHeight) ||
        !PixmapSizeOk(width, height) || depth < 1)
        return 0;
    Pixmap result = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), static_cast<unsigned>(depth));
    if (!result) return 0;
    GC gc = CreateCopyGC(result);
    // Nothing needs resampling here, so the server copies the pixels without a round trip for the
    // image. XCopyArea demands equal depths, which is why the depth is part of the test.
    if (sourceWidth == width && sourceHeight == height && sourceDepth == depth) {
        XCopyArea(gDisplay, source, result, gc, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), 0, 0);
        XFreeGC(gDisplay, gc);
        return result;
    }
    XImage* src = ReadWhole(source, sourceWidth, sourceHeight, sourceDepth);
    if (!src) {
        // Unreadable: a centred cut when the depths agree; a copy between
        // depths would be refused by the server, so fill instead.
        if (depth == 1 || sourceDepth != depth) {
            // A 1-bit result is filled with foreground, so a mask scaled with foreground 1, as
            // PixmapImage does, lets the whole picture show rather than hiding it.
            XSetForeground(gDisplay, gc, depth == 1 ? foreground : background);
            XFillRectangle(gDisplay, result, gc, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height));
        } else {
            // For a source 100 wide and a target 40 wide the cut starts at 50 - 20 = 30. An axis
            // that does not shrink starts at 0, which keeps the offset from going negative.
            int sx = width < sourceWidth ? sourceWidth / 2 - width / 2 : 0;
            int sy = height < sourceHeight ? sourceHeight / 2 - height / 2 : 0;
            XCopyArea(gDisplay, source, result, gc, sx, sy, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, 0);
        }
        XFreeGC(gDisplay, gc);
        return result;
    }
    XImage* dst = NewZImage(width, height, depth);
    if (!dst) {
        XDestroyImage(src);
        XFreeGC(gDisplay, gc);
        XFreePixmap(gDisplay, result);
        return 0;
    }
    // Between different depths pixel values cannot be carried over, so the source is reduced to
    // set and clear: a pixel other than 0 becomes foreground, 0 becomes background.
    bool twoColours = sourceDepth != depth || sourceDepth == 1;
    double fx = static_cast<double>(sourceWidth) / width;
    double fy = static_cast<double>(sourceHeight) / height;
    for (int x = 0; x < width; ++x) {
        // Going from 2 to 5 columns, fx is 0.4 and the products 0, 0.4, 0.8, 1.2, 1.6 truncate to
        // source columns 0, 0, 0, 1, 1. The clamp guards the last column against rounding in the
        // floating-point product.
        int sx = static_cast<int>(x * fx);
        if (sx >= sourceWidth) sx = sourceWidth - 1;
        for (int y = 0; y < height; ++y) {
            int sy = static_cast<int>(y * fy);
            if (sy >= sourceHeight) sy = sourceHeight - 1;
            unsigned long p = XGetPixel(src, sx, sy);
            if (twoColours) p = p ? foreground : background;
            XPutPixel(dst, x, y, p);
        }
    }
    XPutImage(gDisplay, result, gc, dst, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(src);
    XDestroyImage(dst);
    XFreeGC(gDisplay, gc);
    return result;
}

// Sends one server-side copy for each target column, so no pixels travel to the client. The
// caller's GC is used as it stands: it must suit the depth, and its clip and function settings
// affect the result.
Pixmap StretchPixmapColumns(Display* display, Pixmap source, int sourceWidth, int height, int depth,
                            int width, GC gc) {
    if (!display || !source || height < 1 || sourceWidth < 1 || width < 1 ||
        !PixmapSizeOk(width, height) || depth < 1)
        return 0;
    Pixmap p = XCreatePixmap(display, gRoot, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), static_cast<unsigned>(depth));
    if (!p) return 0;
    // Source column floor(x * sourceWidth / width), by a running sum.
    long long sum = 0;
    // sum holds the remainder of the division and is below width at the start of each pass. From 3
    // columns to 5, sx runs 0, 0, 1, 1, 2.
    int sx = 0;
    for (int x = 0; x < width; ++x) {
        XCopyArea(display, source, p, gc, sx, 0, 1, static_cast<unsigned>(height), x, 0);
        sum += sourceWidth;
        // A loop and not a single test, because shrinking can skip several source columns at once.
        // From 10 columns to 4 the source columns taken are 0, 2, 5 and 7.
        while (sum >= width) {
            sum -= width;
            ++sx;
        }
    }
    return p;
}

// The same running sum as in StretchPixmapColumns, along the other axis: each target row is one
// copy of source row floor(y * sourceHeight / height). The width is not changed.
Pixmap StretchPixmapRows(Display* display, Pixmap source, int width, int sourceHeight, int depth,
                         int height, GC gc) {
    if (!display || !source || width < 1 || sourceHeight < 1 || height < 1 ||
        !PixmapSizeOk(width, height) || depth < 1)
        return 0;
    Pixmap p = XCreatePixmap(display, gRoot, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), static_cast<unsigned>(depth));
    if (!p) return 0;
    long long sum = 0;
    int sy = 0;
    for (int y = 0; y < height; ++y) {
        XCopyArea(display, source, p, gc, 0, sy, static_cast<unsigned>(width), 1, 0, y);
        sum += sourceHeight;
        while (sum >= height) {
            sum -= height;
            ++sy;
        }
    }
    return p;
}

// Works in two passes, columns first and then rows, each of which makes a new pixmap. The output
// sizes are written only on success, so callers must check the returned pixmap before using them.
Pixmap StretchPixmap(Display* display, Pixmap source, int sourceWidth, int sourceHeight, int depth,
                     int width, int height, GC gc, int* outWidth, int* outHeight) {
    if (!display || !source || sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1 ||
        depth < 1 || !PixmapSizeOk(sourceWidth, sourceHeight))
        return 0;
    long long dw = static_cast<long long>(sourceWidth) - width;
    long long dh = static_cast<long long>(sourceHeight) - height;
    // Both axes have to be within one pixel. 100 x 50 asked for as 101 x 49 comes back as 100 x
    // 50, while 101 x 60 takes the full stretch on both axes. Callers must go by outWidth and
    // outHeight, not by the size they asked for.
    if (dw >= -1 && dw <= 1 && dh >= -1 && dh <= 1) {
        Pixmap p = XCreatePixmap(display, gRoot, static_cast<unsigned>(sourceWidth),
                                 static_cast<unsigned>(sourceHeight), static_cast<unsigned>(depth));
        if (!p) return 0;
        XCopyArea(display, source, p, gc, 0, 0, static_cast<unsigned>(sourceWidth),
                  static_cast<unsigned>(sourceHeight), 0, 0);
        if (outWidth) *outWidth = sourceWidth;
        if (outHeight) *outHeight = sourceHeight;
        return p;
    }
    // The intermediate pixmap is width x sourceHeight, and that size has to pass PixmapSizeOk as
    // well. It is freed whether or not the second pass succeeds.
    Pixmap columns =
        StretchPixmapColumns(display, source, sourceWidth, sourceHeight, depth, width, gc);
    if (!columns) return 0;
    Pixmap p = StretchPixmapRows(display, columns, width, sourceHeight, depth, height, gc);
    XFreePixmap(display, columns);
    if (p) {
        if (outWidth) *outWidth = width;
        if (outHeight) *outHeight = height;
    }
    return p;
}

// Maps each source pixel to its place in a client-side image and uploads that once. Other angles,
// including negative ones and 360, are refused and not reduced to a quarter turn.
Pixmap RotatePixmap(Pixmap source, int width, int height, int angle, int depth, int* outWidth,
                    int* outHeight) {
    if (!source || !gDisplay || !PixmapSizeOk(width, height) || depth < 1) return 0;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return 0;
    // Quarter turns swap the sides, so the target image must be made with nw and nh; with the old
    // sizes the writes below would fall outside it.
    int nw = (angle == 90 || angle == 270) ? height : width;
    int nh = (angle == 90 || angle == 270) ? width : height;
    XImage* src = ReadWhole(source, width, height, depth);
    if (!src) return 0;
    XImage* dst = NewZImage(nw, nh, depth);
    if (!dst) {
        XDestroyImage(src);
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(src, x, y);
            // With a 3 x 2 source, the top left pixel (0, 0) goes to (0, 2), the bottom left, at
            // 90, and to (1, 0), the top right, at 270.
            switch (angle) {
                case 0:
                    XPutPixel(dst, x, y, p);
                    break;
                case 90:
                    XPutPixel(dst, y, width - 1 - x, p);
                    break;
                case 180:
                    XPutPixel(dst, width - 1 - x, height - 1 - y, p);
                    break;
                default:
                    XPutPixel(dst, height - 1 - y, x, p);
                    break;
            }
        }
    }
    Pixmap result = PutIntoPixmap(dst, nw, nh, depth);
    XDestroyImage(src);
    XDestroyImage(dst);
    if (result) {
        if (outWidth) *outWidth = nw;
        if (outHeight) *outHeight = nh;
    }
    return result;
}

// Works on lines, which are rows when vertical is set and columns otherwise, and leaves the other
// axis alone. All copying is done by the server from source to a new pixmap that the caller owns.
Pixmap ExpandPixmap(Pixmap source, int width, int height, int length, bool vertical, int mode,
                    int depth, int* outWidth, int* outHeight) {
    if (!source || !gDisplay || !PixmapSizeOk(width, height) || depth < 1 || mode < 0 || mode > 2)
        return 0;
    int nw = vertical ? width : length;
    int nh = vertical ? length : height;
    if (!PixmapSizeOk(nw, nh)) return 0;
    Pixmap result = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(nw),
                                  static_cast<unsigned>(nh), static_cast<unsigned>(depth));
    if (!result) return 0;
    GC own = nullptr;
    GC gc = gGC;
    // The shared gGC cannot draw on a 1-bit pixmap unless it has that depth, so a bitmap gets a GC
    // of its own. One is also made when gGC does not exist yet.
    if (depth == 1 || !gc) {
        XGCValues v{};
        v.foreground = 1;
        v.background = 0;
        v.plane_mask = 1;
        v.graphics_exposures = False;
        own = XCreateGC(
            gDisplay, result,
            (depth == 1 ? GCForeground | GCBackground | GCPlaneMask : 0) | GCGraphicsExposures, &v);
        gc = own;
    }
    // Copies count lines starting at source line from to target line to.
    auto copy = [&](int from, int to, int count) {
        // Halves and n - 1 come to 0 for a source of a single line, and such copies are left out.
        // A negative count would turn into a huge unsigned size.
        if (count <= 0) return;
        if (vertical)
            XCopyArea(gDisplay, source, result, gc, 0, from, static_cast<unsigned>(width),
                      static_cast<unsigned>(count), 0, to);
        else
            XCopyArea(gDisplay, source, result, gc, from, 0, static_cast<unsigned>(count),
                      static_cast<unsigned>(height), to, 0);
    };
    int n = vertical ? height : width;
    int d = length - n;
    // Modes 1 and 2 name opposite ends on the two axes.
    bool keepFront = vertical ? mode == 2 : mode == 1;
    if (d > 0) {
        if (mode == 0) {
            copy(0, 0, n / 2);
            for (int i = 0; i < d; ++i) copy(n / 2, n / 2 + i, 1);
            copy(n / 2, length - (n - n / 2), n - n / 2);
        } else if (keepFront) {
            copy(0, 0, n - 1);
            for (int i = n - 1; i < length; ++i) copy(n - 1, i, 1);
        } else {
            copy(1, 0, n - 1);
            for (int i = n - 1; i < length; ++i) copy(0, i, 1);
        }
    } else {
        if (mode == 0) {
            copy(0, 0, length / 2);
            copy(n - (length - length / 2), length / 2, length - length / 2);
        } else if (keepFront) {
            copy(0, 0, length);
        } else {
            copy(n - length, 0, length);
        }
    }
    // Only a GC made here is freed; gGC is shared and must survive the call.
    if (own) XFreeGC(gDisplay, own);
    if (outWidth) *outWidth = nw;
    if (outHeight) *outHeight = nh;
    return result;
}

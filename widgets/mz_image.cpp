// The base picture and its transformations on plain X pixmaps.
#include "widgets/mz_image.h"

#include <cstdio>

#include "config/variables.h"
#include "core/callback.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"

namespace {

void AssertLine(const char* unit, int line) {
    std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", unit, line);
}

// The window's size for a request below 1, and its depth.
void WindowTarget(Window window, int* width, int* height, int* depth) {
    *depth = gDepth;
    if (!window) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(gDisplay, window, &a)) return;
    if (*width < 1) *width = a.width;
    if (*height < 1) *height = a.height;
    *depth = a.depth;
}

// A GC serves only drawables with the root and depth of the one it was created for, so the
// drawable passed must match what is drawn on later; 0 takes the root window. A clip of 0 leaves
// the GC unclipped.
GC NewGC(Drawable on, Pixmap clip) {
    GC gc = CreateCopyGC(on ? on : gRoot);
    if (gc && clip) XSetClipMask(gDisplay, gc, clip);
    return gc;
}

void SetCursors(Window window, int index) {
    if (index >= kCursorCount || !gCursors[index]) return;
    XDefineCursor(gDisplay, gRoot, gCursors[index]);
    if (window && window != gRoot) XDefineCursor(gDisplay, window, gCursors[index]);
}

// Cuts rect out of a 1-bit mask into a new 1-bit pixmap.
Pixmap CutMask(Pixmap mask, const Rect& r) {
    Pixmap m = XCreatePixmap(gDisplay, gRoot, r.width, r.height, 1);
    if (!m) return 0;
    GC gc = CreateCopyGC(m);
    XCopyArea(gDisplay, mask, m, gc, r.x, r.y, r.width, r.height, 0, 0);
    XFreeGC(gDisplay, gc);
    return m;
}

}  // namespace

MzImage::MzImage() = default;

MzImage::MzImage(Pixmap p, GC g, ImageSize size)
    : pixmap(p), gc(g), width(size.width), height(size.height) {}

MzImage::~MzImage() {
    // ReleaseImage has counted down to 0 before it deletes. Another count, as after a direct
    // delete, is reported on stderr, and the freeing goes on.
    if (refCount != 0) AssertLine("image", 102);
    FreeXResources();
    delete frameChangedHook;
    delete redrawHook;
    delete afterRedrawHook;
}

void MzImage::FreeXResources() {
    if (gDisplay) {
        if (gc) XFreeGC(gDisplay, gc);
        if (mask) XFreePixmap(gDisplay, mask);
        if (pixmap) XFreePixmap(gDisplay, pixmap);
    }
    // Cleared so that the destructor can run this again after a subclass has called it, without
    // freeing twice.
    gc = nullptr;
    mask = pixmap = 0;
}

MzImage* MzImage::Wrap(Pixmap p, int w, int h, Drawable gcDrawable) {
    if (!p) return nullptr;
    return new MzImage(p, NewGC(gcDrawable, 0), ImageSize{w, h});
}

void ReleaseImage(MzImage* image) {
    if (!image) return;
    if (image->refCount-- == 1) delete image;
}

// Takes over newMask, which the next SetMask or FreeXResources frees. The old mask is freed first,
// so newMask must not be the mask already held. 0 is X's None and lifts the clipping.
void MzImage::SetMask(Pixmap newMask) {
    if (mask && gDisplay) XFreePixmap(gDisplay, mask);
    mask = newMask;
    if (gc && gDisplay) XSetClipMask(gDisplay, gc, newMask);
}

void MzImage::ReportError(const char* fileName) const {
    static const char* const kMessages[] = {
        "data error: '%s'",      "color error: '%s'",     "not enough memory: '%s'",
        "cannot open file '%s'", "cannot read file '%s'", "unknown/format error: '%s'"};
    // Statuses -1 to -6 pick entries 0 to 5: -4 gives index 3, the message for a file that cannot
    // be opened. Anything outside that range logs nothing.
    if (loadStatus >= 0 || loadStatus < -6) return;
    LogMessage(kMessages[-loadStatus - 1], fileName ? fileName : "");
}

void MzImage::SetFrameChangedHook(BasicCallback* cb) {
    if (frameChangedHook != cb) delete frameChangedHook;
    frameChangedHook = cb;
}
void MzImage::SetRedrawHook(BasicCallback* cb) {
    if (redrawHook != cb) delete redrawHook;
    redrawHook = cb;
}
void MzImage::SetAfterRedrawHook(BasicCallback* cb) {
    if (afterRedrawHook != cb) delete afterRedrawHook;
    afterRedrawHook = cb;
}

// No copy is made: the caller gets this same object, so a later SetMask or DrawImage on it shows
// for every holder.
MzImage* MzImage::Duplicate() {
    ++refCount;
    return this;
}

void MzImage::Display(Drawable drawable, ImagePoint at) {
    if (!pixmap || !gc || !drawable || !gDisplay) return;
    if (refCount < 1) AssertLine("image", 130);
    if (width < 1 || height < 1) return;
    // The clip mask is placed in the coordinates of the target, so it has to move with the
    // picture. The origin stays there afterwards; Display and DrawImage each set it anew.
    XSetClipOrigin(gDisplay, gc, at.x, at.y);
    XCopyArea(gDisplay, pixmap, drawable, gc, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height), at.x, at.y);
}

void MzImage::SetBackground(Window window) {
    if (window && gDisplay) XSetWindowBackgroundPixmap(gDisplay, window, pixmap);
}

MzImage* MzImage::GetCenterImage(int W, int H, Window window) {
    if (!pixmap) return nullptr;
    int depth;
    WindowTarget(window, &W, &H, &depth);
    Pixmap p = PixmapSizeOk(W, H)
                   ? XCreatePixmap(gDisplay, window ? window : gRoot, static_cast<unsigned>(W),
                                   static_cast<unsigned>(H), static_cast<unsigned>(depth))
                   : 0;
    if (!p) {
        LogMessage("Can't 'center' pixmap");
        return nullptr;
    }
    GC g = gGC;
    XGCValues old;
    XGetGCValues(gDisplay, g, GCForeground, &old);
    XSetForeground(gDisplay, g, DesktopColor.pixel);
    XFillRectangle(gDisplay, p, g, 0, 0, static_cast<unsigned>(W), static_cast<unsigned>(H));
    // gGC is shared, so its foreground is put back.
    XSetForeground(gDisplay, g, old.foreground);
    // Each axis is cropped or padded by itself. For a picture 100 wide, W = 60 copies 60 columns
    // from sx 20 to dx 0, and W = 160 copies all 100 to dx 30.
    int cw = W < width ? W : width, ch = H < height ? H : height;
    int sx = W <= width ? (width - W) / 2 : 0, sy = H <= height ? (height - H) / 2 : 0;
    int dx = W > width ? (W - width) / 2 : 0, dy = H > height ? (H - height) / 2 : 0;
    if (cw > 0 && ch > 0)
        XCopyArea(gDisplay, pixmap, p, g, sx, sy, static_cast<unsigned>(cw),
                  static_cast<unsigned>(ch), dx, dy);
    return Wrap(p, W, H, window);
}

MzImage* MzImage::GetStretchImage(int W, int H, Window window) {
    if (!pixmap) return nullptr;
    int depth;
    WindowTarget(window, &W, &H, &depth);
    SetCursors(window, kBusyCursor);
    int rw = 0, rh = 0;
    Pixmap p = StretchPixmap(gDisplay, pixmap, width, height, depth, W, H, gGC, &rw, &rh);
    // Set before the result is checked, so that a failed stretch does not leave the busy cursor.
    SetCursors(window, kArrowCursor);
    if (!p) {
        LogMessage("Can't 'stretch' pixmap");
        return nullptr;
    }
    return Wrap(p, rw, rh, window);
}

// Centring already cuts an axis that is too long. The call is virtual, so a subclass that
// overrides GetCenterImage changes this too.
MzImage* MzImage::GetCropImage(int W, int H, Window window) { return GetCenterImage(W, H, window); }

MzImage* MzImage::GetTileImage(int W, int H, Window window) {
    if (!pixmap) return nullptr;
    int depth;
    WindowTarget(window, &W, &H, &depth);
    Pixmap p = PixmapSizeOk(W, H)
                   ? XCreatePixmap(gDisplay, window ? window : gRoot, static_cast<unsigned>(W),
                                   static_cast<unsigned>(H), static_cast<unsigned>(depth))
                   : 0;
    if (!p) {
        LogMessage("Can't 'tile' pixmap");
        return nullptr;
    }
    // A GC made for this fill spares gGC the tile and fill style. The tiles start at the pixmap's
    // corner: a picture 40 wide fills W = 100 from 0, 40 and 80, the last cut to 20 columns.
    XGCValues v{};
    v.foreground = DesktopColor.pixel;
    v.fill_style = FillTiled;
    v.tile = pixmap;
    v.ts_x_origin = v.ts_y_origin = 0;
    v.graphics_exposures = False;
    GC g = XCreateGC(gDisplay, window ? window : gRoot,
                     GCForeground | GCFillStyle | GCTile | GCTileStipXOrigin | GCTileStipYOrigin |
                         GCGraphicsExposures,
                     &v);
    XFillRectangle(gDisplay, p, g, 0, 0, static_cast<unsigned>(W), static_cast<unsigned>(H));
    XFreeGC(gDisplay, g);
    return Wrap(p, W, H, window);
}

MzImage* MzImage::GetOverImage(double factor) {
    if (!pixmap) return nullptr;
    Pixmap p = ShadePixmap(pixmap, width, height, gDepth, factor);
    if (!p) {
        LogMessage("Can't 'over' pixmap");
        return nullptr;
    }
    return Wrap(p, width, height, 0);
}

MzImage* MzImage::GetOffsetImage(ImagePoint offset) {
    if (offset.x == 0 && offset.y == 0) return Duplicate();
    if (!pixmap || !PixmapSizeOk(width, height)) return nullptr;
    int w = width, h = height;
    // The offset wraps at the picture's size: with w = 100, 130 gives 30, while -30 stays -30 here
    // and becomes 70 below.
    int ox = offset.x % w, oy = offset.y % h;
    // A negative remainder rolls the other way.
    if (ox < 0) ox += w;
    if (oy < 0) oy += h;
    Pixmap p = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(w), static_cast<unsigned>(h),
                             static_cast<unsigned>(gDepth));
    if (!p) return nullptr;
    auto copy = [&](int sx, int sy, int cw, int ch, int dx, int dy) {
        if (cw > 0 && ch > 0)
            XCopyArea(gDisplay, pixmap, p, gGC, sx, sy, static_cast<unsigned>(cw),
                      static_cast<unsigned>(ch), dx, dy);
    };
    // Pixel (ox, oy) moves to the corner and the four pieces swap places: with w = 100 and ox =
    // 30, columns 30 to 99 land at 0 and columns 0 to 29 at 70. An offset of 0 on one axis leaves
    // two pieces empty, which copy skips.
    copy(ox, oy, w - ox, h - oy, 0, 0);
    copy(ox, 0, w - ox, oy, 0, h - oy);
    copy(0, oy, ox, h - oy, w - ox, 0);
    copy(0, 0, ox, oy, w - ox, h - oy);
    return Wrap(p, w, h, 0);
}

MzImage* MzImage::GetSubImage(const Rect& rect, bool withMask) {
    if (rect.x == 0 && rect.y == 0 && static_cast<int64_t>(rect.width) == width &&
        static_cast<int64_t>(rect.height) == height)
        return Duplicate();
    if (!pixmap || width < 1 || height < 1) return nullptr;
    Rect r = rect;
    // The size is cut before the place, so that width - r.width below cannot be negative. A
    // rectangle over the edge is moved back whole, not trimmed: in a picture 100 wide, x 80 with
    // width 40 becomes x 60, and x -10 becomes 0, still 40 wide.
    if (r.width > static_cast<uint32_t>(width)) r.width = static_cast<uint32_t>(width);
    if (r.height > static_cast<uint32_t>(height)) r.height = static_cast<uint32_t>(height);
    if (static_cast<int64_t>(r.x) + r.width > width) r.x = width - static_cast<int>(r.width);
    if (static_cast<int64_t>(r.y) + r.height > height) r.y = height - static_cast<int>(r.height);
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    if (r.width == 0 || r.height == 0) return nullptr;
    Pixmap p = XCreatePixmap(gDisplay, gRoot, r.width, r.height, static_cast<unsigned>(gDepth));
    if (!p) return nullptr;
    XCopyArea(gDisplay, pixmap, p, gGC, r.x, r.y, r.width, r.height, 0, 0);
    MzImage* img = Wrap(p, static_cast<int>(r.width), static_cast<int>(r.height), 0);
    // The mask is cut with the adjusted r, so it matches the picture; if that fails, the result
    // has no mask.
    if (withMask && mask) img->SetMask(CutMask(mask, r));
    return img;
}

void MzImage::DrawImage(MzImage* other, int x, int y, GC* maskGC) {
    if (!other || !other->pixmap || !other->gc || !pixmap) return;
    if (other->width < 1 || other->height < 1) return;
    // Moves other's clip mask to where it is drawn, so that pixels outside the mask leave this
    // picture as it is.
    XSetClipOrigin(gDisplay, other->gc, x, y);
    XCopyArea(gDisplay, other->pixmap, pixmap, other->gc, 0, 0, static_cast<unsigned>(other->width),
              static_cast<unsigned>(other->height), x, y);
    XSetClipOrigin(gDisplay, other->gc, 0, 0);
    if (maskGC && *maskGC) {
        XSetClipOrigin(gDisplay, *maskGC, 0, height - other->height);
        // Needs a mask on both sides. The function and colours of maskGC decide how the copied
        // plane joins the bits already there.
        if (mask && other->mask)
            XCopyPlane(gDisplay, other->mask, mask, *maskGC, 0, 0,
                       static_cast<unsigned>(other->width), static_cast<unsigned>(other->height), x,
                       y, 1);
        XSetClipOrigin(gDisplay, *maskGC, 0, 0);
    }
}

MzImage* MzImage::GetRotatedImage(int angle, bool withMask) {
    if (angle != 90 && angle != 180 && angle != 270) return Duplicate();
    if (!pixmap) return nullptr;
    int nw = 0, nh = 0;
    Pixmap p = RotatePixmap(pixmap, width, height, angle, gDepth, &nw, &nh);
    if (!p) return nullptr;
    MzImage* img = Wrap(p, nw, nh, 0);
    if (withMask && mask) {
        int mw, mh;
        // The mask turns with the same source size and angle but depth 1; a result of 0 leaves the
        // rotated image unmasked.
        img->SetMask(RotatePixmap(mask, width, height, angle, 1, &mw, &mh));
    }
    return img;
}

MzImage* MzImage::GetExpandedImage(int length, bool vertical, int mode, bool withMask) {
    // The cast turns a negative mode into a large number, so one test sends it to Duplicate
    // together with 3 and above.
    if (static_cast<unsigned>(mode) >= 3 || length == (vertical ? height : width))
        return Duplicate();
    if (!pixmap) return nullptr;
    int nw = 0, nh = 0;
    Pixmap p = ExpandPixmap(pixmap, width, height, length, vertical, mode, gDepth, &nw, &nh);
    if (!p) return nullptr;
    MzImage* img = Wrap(p, nw, nh, 0);
    if (withMask && mask) {
        int mw, mh;
        img->SetMask(ExpandPixmap(mask, width, height, length, vertical, mode, 1, &mw, &mh));
    }
    return img;
}

MzImage* MzImage::GetScaledImage(ImageSize size, bool withMask) {
    if (!pixmap) return nullptr;
    Pixmap p = ScalePixmap(pixmap, gDepth, width, height, size.width, size.height, gDepth, 0, 0);
    if (!p) return nullptr;
    // Scaled first so that NewGC can set it as the clip mask; the mask field is then filled
    // directly, without SetMask.
    Pixmap m = withMask && mask
                   ? ScalePixmap(mask, 1, width, height, size.width, size.height, 1, 1, 0)
                   : 0;
    auto* img = new MzImage(p, NewGC(p, m), size);
    img->mask = m;
    return img;
}

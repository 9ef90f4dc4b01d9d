// Imlib2-backed pictures: loading, scaling, rendering and the Imlib2
// versions of the transformations.
#include "widgets/extra_image.h"

#include <Imlib2.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/variables.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "widgets/image_file.h"
#include "widgets/picture_decode.h"
#include "widgets/pixmap_ops.h"
#include "widgets/pixmap_upload.h"

namespace {

// ExtraImage holds its picture as a plain void pointer, so each Imlib2 call that takes the member
// goes through this cast.
Imlib_Image Img(void* p) { return static_cast<Imlib_Image>(p); }

// Only a dimension below 1 is replaced: a request for 0 x 300 on an 800 x 600 window becomes 800 x
// 300. Without a window, or when the query fails, the values stay as they were, so callers check
// them with PixmapSizeOk afterwards.
void WindowSize(Window window, int* width, int* height) {
    if ((*width >= 1 && *height >= 1) || !window) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(gDisplay, window, &a)) return;
    if (*width < 1) *width = a.width;
    if (*height < 1) *height = a.height;
}

// An index past the table or a cursor that was not created leaves the present cursors alone. The
// root is set in either case, the window only when it is a different one.
void SetCursors(Window window, int index) {
    if (index >= kCursorCount || !gCursors[index]) return;
    XDefineCursor(gDisplay, gRoot, gCursors[index]);
    if (window && window != gRoot) XDefineCursor(gDisplay, window, gCursors[index]);
}

// A new W x H Imlib2 picture filled with the desktop colour.
Imlib_Image DesktopCanvas(int W, int H) {
    Imlib_Image canvas = imlib_create_image(W, H);
    if (!canvas) return nullptr;
    // Imlib2 calls work on one current image. The canvas is still current on return, and
    // GetCenterImage blends into it without selecting it again.
    imlib_context_set_image(canvas);
    imlib_image_set_has_alpha(1);
    // The high byte of a 16-bit channel is the 8-bit value.
    imlib_context_set_color(DesktopColor.red >> 8, DesktopColor.green >> 8, DesktopColor.blue >> 8,
                            255);
    imlib_image_fill_rectangle(0, 0, W, H);
    return canvas;
}

// XPM colour names as the server's colour database knows them.
bool XpmColourByName(const char* name, uint32_t* rgb) {
    XColor c;
    // On failure *rgb is not written. Each channel is cut to its high byte and packed as 0xRRGGBB,
    // so red 0xFFFF with the others 0 gives 0xFF0000.
    if (!gDisplay || !XParseColor(gDisplay, DefaultColormap(gDisplay, gScreen), name, &c))
        return false;
    *rgb = static_cast<uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
    return true;
}

// The new object owns the picture and renders it at once. A null picture gives null, which lets
// the Get functions pass on a failed Imlib2 call without a test of their own.
ExtraImage* FromPicture(Imlib_Image picture) {
    return picture ? new ExtraImage(static_cast<void*>(picture)) : nullptr;
}

}  // namespace

ExtraImage::ExtraImage() = default;

// A constructor returns nothing, so the outcome of Load is kept in loadStatus for the creator to
// check.
ExtraImage::ExtraImage(const char* fileName, int size, bool keepCopy) {
    loadStatus = Load(fileName, size, keepCopy);
}

ExtraImage::ExtraImage(const uint32_t* argbData, int w, int h, int size) {
    if (!argbData || !PixmapSizeOk(w, h)) {
        loadStatus = IMAGE_DATA_ERROR;
        return;
    }
    // Imlib2 copies the pixels, so the caller's array may go away afterwards; the cast only
    // satisfies the parameter type.
    Imlib_Image picture =
        imlib_create_image_using_copied_data(w, h, const_cast<uint32_t*>(argbData));
    if (!picture) {
        loadStatus = IMAGE_DATA_ERROR;
        return;
    }
    imlib_context_set_image(picture);
    imlib_image_set_has_alpha(1);
    imlibImage = picture;
    // With size 48 and tolerance 3, a 50 x 46 icon is kept as it is, since both sides lie in
    // 45..51; a 64 x 64 one is scaled.
    loadStatus = ScaleTo(size, size, false, 3);
}

ExtraImage::ExtraImage(void* picture) {
    if (!picture) return;
    TakePicture(picture);
}

ExtraImage::~ExtraImage() {
    if (imlibImage) {
        // imlib_free_image frees whichever image is current, so the picture has to be selected
        // first. The same pairing is needed at each release in this class.
        imlib_context_set_image(Img(imlibImage));
        imlib_free_image();
        imlibImage = nullptr;
    }
}

// Does nothing unless a pixmap exists, because otherwise nothing drawable would remain. Once
// imlibImage is null, Display and most of the Get functions take their base class route.
void ExtraImage::ForgetPicture() {
    if (!imlibImage || !pixmap) return;
    imlib_context_set_image(Img(imlibImage));
    imlib_free_image();
    imlibImage = nullptr;
}

// Overwrites imlibImage without freeing it: a caller replacing the picture must release the old
// one first, while DrawImage passes the same picture back just to render it again. The GC is
// rebuilt after RenderPixmaps because its clip mask must be the mask made there, not the one just
// freed.
void ExtraImage::TakePicture(void* picture) {
    imlibImage = picture;
    imlib_context_set_image(Img(picture));
    RenderPixmaps();
    if (gc) XFreeGC(gDisplay, gc);
    gc = CreateCopyGC(gRoot);
    if (mask) XSetClipMask(gDisplay, gc, mask);
}

int ExtraImage::Load(const char* fileName, int size, bool keepCopy) {
    std::string path, bytes;
    if (!fileName || !*fileName || !ImagePathFor(fileName, &path)) return IMAGE_DATA_ERROR;
    // Only a regular file of bounded size is read, without blocking on a
    // FIFO or a device; the decoder sees the bytes read once, so the file
    // cannot change between the checks and the decoding.
    if (ReadImageFile(path.c_str(), &bytes) != IMAGE_FILE_OK) return IMAGE_DATA_ERROR;
    Imlib_Image picture = DecodePicture(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size(), XpmColourByName);
    if (!picture) return IMAGE_DATA_ERROR;
    imlib_context_set_image(picture);
    // Marked before ScaleTo, which may free this picture.
    imlib_image_set_has_alpha(1);
    // The old picture is released only after the new one has been decoded, so a failed load leaves
    // the object as it was.
    if (imlibImage) {
        imlib_context_set_image(Img(imlibImage));
        imlib_free_image();
    }
    FreeXResources();
    imlibImage = picture;
    // The size stays 0 x 0 until RenderPixmaps sets it, so after a load with size 0 these fields
    // do not tell the picture's dimensions.
    width = height = 0;
    if (size == 0) return IMAGE_OK;
    return ScaleTo(size, size, keepCopy, 3);
}

// Works in two stages: first it obtains a picture, either scaled, cloned or this object's own,
// then it hands that to the receiver, which is target or this object. The failure returns all come
// before anything is freed, so an error leaves both objects unchanged. A width or height of 0 is
// refused, while a negative one skips the scaling and keeps the natural size.
int ExtraImage::ScaleTo(int W, int H, bool keepCopy, int tolerance, ExtraImage* target) {
    if (!imlibImage || W == 0 || H == 0) return IMAGE_DATA_ERROR;
    imlib_context_set_image(Img(imlibImage));
    int w = imlib_image_get_width(), h = imlib_image_get_height();
    Imlib_Image picture;
    // Both sides must be close enough: for 48 x 48 with tolerance 3, a 50 x 47 picture passes and
    // a 50 x 60 one is scaled. Tolerance 0 accepts the exact size only.
    bool within =
        W - tolerance <= w && w <= W + tolerance && H - tolerance <= h && h <= H + tolerance;
    if (W >= 1 && H >= 1 && !within) {
        if (!PixmapSizeOk(W, H)) return IMAGE_DATA_ERROR;
        picture = imlib_create_cropped_scaled_image(0, 0, w, h, W, H);
        if (!picture) return IMAGE_DATA_ERROR;
        imlib_context_set_image(picture);
        imlib_image_set_has_alpha(1);
    } else if (keepCopy || target) {
        // Clones the image selected at the top. A target needs its own copy, since each object
        // frees its picture in its destructor.
        picture = imlib_clone_image();
        if (!picture) return IMAGE_DATA_ERROR;
    } else {
        picture = Img(imlibImage);
    }
    ExtraImage* receiver = target ? target : this;
    // When the picture is this object's own it must survive, so nothing is freed and TakePicture
    // merely renders it again. Otherwise the old one is released here, because TakePicture would
    // overwrite the pointer and leak it.
    if (!target && picture != Img(imlibImage)) {
        FreeXResources();
        imlib_context_set_image(Img(imlibImage));
        imlib_free_image();
        imlibImage = nullptr;
    }
    // The target may already hold a picture, which is released for the same reason.
    if (target && target->imlibImage) {
        imlib_context_set_image(Img(target->imlibImage));
        imlib_free_image();
        target->imlibImage = nullptr;
    }
    receiver->TakePicture(picture);
    return IMAGE_OK;
}

// Replaces both X pixmaps with ones matching the present picture. The handles are zeroed right
// after freeing, so a later failure cannot leave a dead ID to be used or freed twice.
void ExtraImage::RenderPixmaps() {
    if (pixmap) XFreePixmap(gDisplay, pixmap);
    if (mask) XFreePixmap(gDisplay, mask);
    pixmap = mask = 0;
    if (!imlibImage) return;
    imlib_context_set_image(Img(imlibImage));
    width = imlib_image_get_width();
    height = imlib_image_get_height();
    // Imlib2 makes a mask for every picture marked as having alpha; one
    // without a transparent pixel needs none.
    const uint32_t threshold = static_cast<uint32_t>(imlib_context_get_mask_alpha_threshold());
    // When this succeeds, pixmap and mask are already set and the route through Imlib2's own
    // pixmaps is skipped.
    if (UploadSmallPicture(imlib_image_get_data_for_reading_only(), width, height,
                           imlib_image_has_alpha(), threshold, &pixmap, &mask))
        return;
    imlib_context_set_drawable(gRoot);
    // Blending would mix in the new pixmap's undefined contents.
    char blend = imlib_context_get_blend();
    // The blend flag belongs to the shared context, so the previous value is put back right after
    // rendering.
    imlib_context_set_blend(0);
    Pixmap tp = 0, tm = 0;
    imlib_render_pixmaps_for_whole_image(&tp, &tm);
    imlib_context_set_blend(blend);
    if (tp) {
        // Imlib2's pixmaps have to go back through imlib_free_pixmap_and_mask, but this class
        // releases its own with XFreePixmap. The contents are therefore copied into a pixmap the
        // object owns.
        pixmap = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), static_cast<unsigned>(gDepth));
        GC g = CreateCopyGC(pixmap);
        XCopyArea(gDisplay, tp, pixmap, g, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), 0, 0);
        XFreeGC(gDisplay, g);
    }
    // A pixel counts as transparent when its alpha is below the threshold: with a threshold of
    // 128, alpha 127 does and 128 does not. The scan ends at the first such pixel, and if none is
    // found mask stays 0.
    bool transparent = false;
    if (tm) {
        const uint32_t* data = imlib_image_get_data_for_reading_only();
        size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; data && i < n && !transparent; ++i)
            transparent = (data[i] >> 24) < threshold;
    }
    if (tm && transparent) {
        mask = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 1);
        // A GC can be used only with drawables of its own depth, so the 1-bit mask needs a
        // separate one. Foreground 1 and background 0 make XCopyPlane reproduce the bits
        // unchanged, and switching graphics exposures off avoids an event for each copy.
        XGCValues v{};
        v.plane_mask = 1;
        v.foreground = 1;
        v.background = 0;
        v.graphics_exposures = False;
        GC g = XCreateGC(gDisplay, mask,
                         GCPlaneMask | GCForeground | GCBackground | GCGraphicsExposures, &v);
        XCopyPlane(gDisplay, tm, mask, g, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), 0, 0, 1);
        XFreeGC(gDisplay, g);
    }
    // Freeing by the pixmap also releases the mask that Imlib2 made with it, so tm has no call of
    // its own.
    if (tp) imlib_free_pixmap_and_mask(tp);
}

namespace {
// The context's image has no alpha channel, or every pixel of it is fully
// opaque.
bool Opaque() {
    if (!imlib_image_has_alpha()) return true;
    const uint32_t* data = imlib_image_get_data_for_reading_only();
    // Without pixel data the answer is no, which makes Display blend: slower, but right for both
    // kinds of picture.
    if (!data) return false;
    const size_t n = static_cast<size_t>(imlib_image_get_width()) *
                     static_cast<size_t>(imlib_image_get_height());
    for (size_t i = 0; i < n; ++i)
        if ((data[i] >> 24) != 0xff) return false;
    return true;
}
}  // namespace

// Draws straight from the Imlib2 picture with its full alpha, not from the rendered pixmap; this
// is why an image loaded with size 0 can still be shown. Once the picture is forgotten, the base
// class draws instead.
void ExtraImage::Display(Drawable drawable, ImagePoint at) {
    if (!imlibImage) {
        MzImage::Display(drawable, at);
        return;
    }
    if (!drawable) return;
    // This only reports an image without references; the drawing goes on.
    if (refCount < 1)
        std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", "extra_image", 257);
    imlib_context_set_image(Img(imlibImage));
    // Blending reads the drawable back from the server (several round
    // trips each time); a picture without a pixel that is not fully opaque
    // looks the same copied.
    imlib_context_set_blend(Opaque() ? 0 : 1);
    imlib_context_set_drawable(drawable);
    imlib_render_image_on_drawable(at.x, at.y);
    // Blending on and the root as drawable are the state left for later users of the shared
    // context.
    imlib_context_set_blend(1);
    imlib_context_set_drawable(gRoot);
}

// Changes this picture in place and needs an Imlib2 picture on both sides; otherwise nothing is
// drawn. The other picture is selected only to read its size, then this one becomes the
// destination of the blend.
void ExtraImage::DrawImage(MzImage* other, int x, int y, GC*) {
    if (!other || !other->imlibImage || !imlibImage) return;
    imlib_context_set_image(Img(other->imlibImage));
    int ow = imlib_image_get_width(), oh = imlib_image_get_height();
    imlib_context_set_image(Img(imlibImage));
    imlib_context_set_blend(1);
    imlib_blend_image_onto_image(Img(other->imlibImage), 1, 0, 0, ow, oh, x, y, ow, oh);
    // Passing the object's own picture frees nothing and brings pixmap, mask and GC into line with
    // the changed pixels.
    TakePicture(imlibImage);
}

MzImage* ExtraImage::GetCenterImage(int W, int H, Window window) {
    if (!imlibImage) return MzImage::GetCenterImage(W, H, window);
    WindowSize(window, &W, &H);
    if (!PixmapSizeOk(W, H)) return nullptr;
    imlib_context_set_image(Img(imlibImage));
    int w = imlib_image_get_width(), h = imlib_image_get_height();
    Imlib_Image canvas = DesktopCanvas(W, H);
    if (!canvas) return nullptr;
    // Each axis is handled alone. A picture 60 wide on a canvas of 100 is copied whole at dx 20;
    // one 100 wide on a canvas of 40 loses 30 on the left and starts at dx 0.
    int cw = std::min(W, w), ch = std::min(H, h);
    int sx = W <= w ? (w - W) / 2 : 0, sy = H <= h ? (h - H) / 2 : 0;
    int dx = W > w ? (W - w) / 2 : 0, dy = H > h ? (H - h) / 2 : 0;
    imlib_context_set_blend(1);
    // The 0 leaves the canvas's own alpha untouched, so the result stays opaque even under
    // translucent parts of the picture.
    imlib_blend_image_onto_image(Img(imlibImage), 0, sx, sy, cw, ch, dx, dy, cw, ch);
    return FromPicture(canvas);
}

// Scales each axis on its own, so the proportions may change. The arrow cursor comes back before
// the result is examined, hence also after a failure.
MzImage* ExtraImage::GetStretchImage(int W, int H, Window window) {
    if (!imlibImage) return MzImage::GetStretchImage(W, H, window);
    WindowSize(window, &W, &H);
    if (!PixmapSizeOk(W, H)) return nullptr;
    SetCursors(window, kBusyCursor);
    imlib_context_set_image(Img(imlibImage));
    Imlib_Image scaled = imlib_create_cropped_scaled_image(0, 0, imlib_image_get_width(),
                                                           imlib_image_get_height(), W, H);
    SetCursors(window, kArrowCursor);
    return FromPicture(scaled);
}

MzImage* ExtraImage::GetCropImage(int W, int H, Window window) {
    if (!imlibImage) return MzImage::GetCropImage(W, H, window);
    WindowSize(window, &W, &H);
    if (!PixmapSizeOk(W, H)) return nullptr;
    imlib_context_set_image(Img(imlibImage));
    int w = imlib_image_get_width(), h = imlib_image_get_height();
    // A picture too small in either direction is centred on the desktop colour instead of being
    // enlarged.
    if (W > w || H > h) return GetCenterImage(W, H, window);
    // r is the largest scale at which a W x H shaped area still fits the picture. For 400 x 300
    // onto 200 x 200 it starts as 2, but 2 * 200 exceeds 300, so it becomes 1.5. The middle 300 x
    // 300, from x 50 and y 0, is then reduced to 200 x 200.
    double r = static_cast<double>(w) / W;
    if (r * H > h) r = static_cast<double>(h) / H;
    int cw = static_cast<int>(W * r), ch = static_cast<int>(H * r);
    SetCursors(window, kBusyCursor);
    imlib_context_set_image(Img(imlibImage));
    Imlib_Image scaled =
        imlib_create_cropped_scaled_image((w - cw) / 2, (h - ch) / 2, cw, ch, W, H);
    SetCursors(window, kArrowCursor);
    return FromPicture(scaled);
}

MzImage* ExtraImage::GetTileImage(int W, int H, Window window) {
    if (!imlibImage) return MzImage::GetTileImage(W, H, window);
    WindowSize(window, &W, &H);
    if (!PixmapSizeOk(W, H)) return nullptr;
    imlib_context_set_image(Img(imlibImage));
    int w = imlib_image_get_width(), h = imlib_image_get_height();
    Imlib_Image canvas = imlib_create_image(W, H);
    if (!canvas) return nullptr;
    imlib_context_set_image(canvas);
    imlib_image_set_has_alpha(1);
    // A new Imlib2 image has undefined pixels, so it is cleared to transparent before the tiles
    // are blended in with their alpha.
    imlib_image_clear();
    imlib_context_set_blend(1);
    // A zero width or height would keep the loops from advancing. Tiles crossing the right or
    // bottom edge are clipped: with a 40 wide tile on 100, they start at 0, 40 and 80, and the
    // last shows 20 columns.
    if (w > 0 && h > 0)
        for (int y = 0; y < H; y += h)
            for (int x = 0; x < W; x += w)
                imlib_blend_image_onto_image(Img(imlibImage), 1, 0, 0, w, h, x, y, w, h);
    return FromPicture(canvas);
}

// Returns a lightened copy for a positive factor and a darkened one for a negative factor, leaving
// this picture alone. Factor 0 gives an unchanged copy.
MzImage* ExtraImage::GetOverImage(double factor) {
    if (!imlibImage) return nullptr;
    imlib_context_set_image(Img(imlibImage));
    Imlib_Image copy = imlib_clone_image();
    if (!copy) return nullptr;
    imlib_context_set_image(copy);
    // The change for each channel value is worked out once: i times the absolute factor, cut to a
    // whole number and capped at 255. With 0.5, value 100 has a change of 50 and becomes 150; with
    // -0.5 it becomes 50.
    unsigned t[256];
    double f = factor < 0 ? -factor : factor;
    for (int i = 0; i < 256; ++i) {
        double v = factor == 0 ? 0 : i * f;
        t[i] = v >= 255.0 ? 255u : static_cast<unsigned>(v);
    }
    bool up = factor > 0;
    // The result is held within 0..255, since a carry or borrow would spill into the neighbouring
    // channel of the packed pixel.
    auto shade = [&](unsigned c) {
        return up ? std::min(c + t[c], 255u) : (c > t[c] ? c - t[c] : 0u);
    };
    uint32_t* data = imlib_image_get_data();
    if (data) {
        size_t n = static_cast<size_t>(imlib_image_get_width()) *
                   static_cast<size_t>(imlib_image_get_height());
        for (size_t i = 0; i < n; ++i) {
            uint32_t p = data[i];
            // Fully transparent pixels are left alone; the others keep their alpha and change only
            // in colour.
            if ((p >> 24) == 0) continue;
            data[i] = (p & 0xFF000000u) | (shade((p >> 16) & 0xFF) << 16) |
                      (shade((p >> 8) & 0xFF) << 8) | shade(p & 0xFF);
        }
        // Writable data taken from Imlib2 must be handed back, which also tells it that the pixels
        // have changed.
        imlib_image_put_back_data(data);
    }
    return FromPicture(copy);
}

MzImage* ExtraImage::GetScaledImage(ImageSize size, bool withMask) {
    // The mask always follows an Imlib2 picture.
    if (!imlibImage) return MzImage::GetScaledImage(size, withMask);
    // The empty image serves as target, so this picture stays untouched. Tolerance 0 asks for the
    // exact size, and a width or height of 0 fails and gives null.
    auto* img = new ExtraImage;
    if (ScaleTo(size.width, size.height, true, 0, img) != IMAGE_OK) {
        ReleaseImage(img);
        return nullptr;
    }
    return img;
}

// The reference-counted picture: an X pixmap, an optional 1-bit mask and a
// GC whose clip mask is that mask. Whoever stores an image holds one
// reference and gives it back with ReleaseImage; Duplicate and every
// operation named Get... return a reference that belongs to the caller
// (null on failure) and leave the image they are called on unchanged.
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class BasicCallback;

struct ImageSize {
    int width = 0;
    int height = 0;
};
struct ImagePoint {
    int x = 0;
    int y = 0;
};

// Load statuses of loadStatus.
enum ImageLoadStatus {
    IMAGE_OK = 0,
    IMAGE_DATA_ERROR = -1,
    IMAGE_COLOR_ERROR = -2,
    IMAGE_NO_MEMORY = -3,
    IMAGE_CANNOT_OPEN = -4,
    IMAGE_CANNOT_READ = -5,
    IMAGE_FORMAT_ERROR = -6,
};

class MzImage {
public:
    MzImage();
    // Takes over pixmap and gc; no mask.
    MzImage(Pixmap pixmap, GC gc, ImageSize size);
    virtual ~MzImage();
    MzImage(const MzImage&) = delete;
    MzImage& operator=(const MzImage&) = delete;

    virtual MzImage* Duplicate();
    virtual void Display(Drawable drawable, ImagePoint at);
    virtual void SetBackground(Window window);
    // width or height below 1: the window's own.
    virtual MzImage* GetCenterImage(int width, int height, Window window);
    virtual MzImage* GetStretchImage(int width, int height, Window window);
    virtual MzImage* GetCropImage(int width, int height, Window window);
    virtual MzImage* GetTileImage(int width, int height, Window window);
    // factor > 0 brightens, < 0 darkens; 1.0 means no highlighting.
    virtual MzImage* GetOverImage(double factor);
    virtual MzImage* GetOffsetImage(ImagePoint offset);
    virtual MzImage* GetSubImage(const Rect& rect, bool withMask);
    // Draws other into this image at (x, y); maskGC, a 1-bit GC, also
    // merges other's mask into this one.
    virtual void DrawImage(MzImage* other, int x, int y, GC* maskGC);
    virtual MzImage* GetRotatedImage(int angle, bool withMask);
    // mode 0 stretches the middle, 1 and 2 the ends (see ExpandPixmap).
    virtual MzImage* GetExpandedImage(int length, bool vertical, int mode, bool withMask);
    virtual MzImage* GetScaledImage(ImageSize size, bool withMask);

    // Replaces the mask (0 for none) and makes it the clip mask of gc.
    void SetMask(Pixmap newMask);
    // Logs the message of loadStatus with the file name (nothing for 0).
    void ReportError(const char* fileName) const;
    // Installing a hook deletes the one it replaces; the image owns it.
    void SetFrameChangedHook(BasicCallback* cb);
    void SetRedrawHook(BasicCallback* cb);
    void SetAfterRedrawHook(BasicCallback* cb);

    Pixmap pixmap = 0;
    Pixmap mask = 0;
    GC gc = nullptr;
    int width = 0;
    int height = 0;
    int refCount = 1;
    int loadStatus = IMAGE_OK;
    BasicCallback* frameChangedHook = nullptr;
    BasicCallback* redrawHook = nullptr;
    BasicCallback* afterRedrawHook = nullptr;
    void* imlibImage = nullptr;  // Imlib_Image of an ExtraImage

protected:
    // Frees pixmap, mask and gc and clears them (for subclasses that
    // render anew).
    void FreeXResources();
    // A new base image on pixmap with a GC made on drawable (the root when
    // 0), no mask.
    static MzImage* Wrap(Pixmap pixmap, int width, int height, Drawable gcDrawable);
};

// Gives one reference back; the last one deletes the image. Null is ignored.
void ReleaseImage(MzImage* image);
// Releases *image and clears it.
inline void ReleaseImage(MzImage** image) {
    ReleaseImage(*image);
    *image = nullptr;
}

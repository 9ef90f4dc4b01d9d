// Pictures kept as Imlib2 images with full alpha, next to a rendered X
// pixmap and mask for the X operations of the base class: image files
// (XPM through our own reader, PNG, JPEG and the other formats that
// picture_decode lets through to Imlib2), ARGB icons of client windows and
// computed pictures.
#pragma once
#include <cstdint>

#include "widgets/mz_image.h"

class ExtraImage : public MzImage {
public:
    ExtraImage();
    // Loads a file (see Load).
    ExtraImage(const char* fileName, int size, bool keepCopy);
    // Copies width x height ARGB pixels (alpha in the top byte), scaled to
    // size x size unless within 3 pixels of it.
    ExtraImage(const uint32_t* argbData, int width, int height, int size);
    // Takes over an Imlib2 image (Imlib_Image).
    explicit ExtraImage(void* imlib2Image);
    ~ExtraImage() override;

    void Display(Drawable drawable, ImagePoint at) override;
    MzImage* GetCenterImage(int width, int height, Window window) override;
    MzImage* GetStretchImage(int width, int height, Window window) override;
    MzImage* GetCropImage(int width, int height, Window window) override;
    MzImage* GetTileImage(int width, int height, Window window) override;
    MzImage* GetOverImage(double factor) override;
    void DrawImage(MzImage* other, int x, int y, GC* maskGC) override;
    MzImage* GetScaledImage(ImageSize size, bool withMask) override;

    // A relative name is taken in the images folder. size 0 renders nothing
    // (the image can then only be drawn with Display); below 0 the natural
    // size; else size x size unless within 3 pixels. Only regular files of
    // a bounded size and pictures of a bounded pixel count are decoded.
    int Load(const char* fileName, int size, bool keepCopy);
    // 0 or -1; with target, target receives the picture and this image is
    // left as it is.
    int ScaleTo(int width, int height, bool keepCopy, int tolerance, ExtraImage* target = nullptr);
    // Renders the Imlib2 image into pixmap and mask.
    void RenderPixmaps();
    // Frees the client-side picture; the pixmap and mask stay, and what
    // needs pixels works from them from now on.
    void ForgetPicture();

private:
    void TakePicture(void* picture);
};

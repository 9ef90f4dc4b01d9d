// A picture (SVG or PNG) asked for at a fixed size whose decoding waits
// until it is first drawn: its size is known from the file's head without
// decoding, and the loader of its format (and the libraries it brings) is
// loaded only when a picture of that format is shown. Made by LoadIconImage only while a
// DeferScalablePictures is in scope, for holders that use only the size
// and the virtual operations (the menus' item icons).
#pragma once

#include <string>

#include "widgets/extra_image.h"

class DeferScalablePictures {
public:
    DeferScalablePictures();
    ~DeferScalablePictures();
    DeferScalablePictures(const DeferScalablePictures&) = delete;
    DeferScalablePictures& operator=(const DeferScalablePictures&) = delete;
    static bool Active();
};

// The deferred picture of the file, or null when its size is not known
// without decoding (another format, no regular file): the caller then
// loads it at once.
MzImage* DeferScalablePicture(const char* path, int size, bool keepCopy);

class DeferredPicture : public ExtraImage {
public:
    DeferredPicture(const char* path, int size, bool keepCopy, int width, int height);

    void Display(Drawable drawable, ImagePoint at) override;
    void SetBackground(Window window) override;
    MzImage* GetCenterImage(int width, int height, Window window) override;
    MzImage* GetStretchImage(int width, int height, Window window) override;
    MzImage* GetCropImage(int width, int height, Window window) override;
    MzImage* GetTileImage(int width, int height, Window window) override;
    MzImage* GetOverImage(double factor) override;
    MzImage* GetOffsetImage(ImagePoint offset) override;
    MzImage* GetSubImage(const Rect& rect, bool withMask) override;
    void DrawImage(MzImage* other, int x, int y, GC* maskGC) override;
    MzImage* GetRotatedImage(int angle, bool withMask) override;
    MzImage* GetExpandedImage(int length, bool vertical, int mode, bool withMask) override;
    MzImage* GetScaledImage(ImageSize size, bool withMask) override;

private:
    // Decodes once; a picture that fails stays empty (nothing is drawn)
    // and keeps its size, so that what was laid out around it holds.
    void Decode();
    std::string path_;
    int size_;
    bool keepCopy_;
    int laidOutWidth_;
    int laidOutHeight_;
    bool decoded_ = false;
};

#include "widgets/deferred_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "widgets/picture_decode.h"
#include "widgets/pixmap_ops.h"

namespace {

int gDeferring = 0;

// The head of a regular file says SVG.
bool IsSvgFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    unsigned char head[4096];
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, head, sizeof head) : -1;
    close(fd);
    return n > 0 && SniffPicture(head, static_cast<size_t>(n)) == PICTURE_SVG;
}

}  // namespace

DeferScalablePictures::DeferScalablePictures() { ++gDeferring; }
DeferScalablePictures::~DeferScalablePictures() { --gDeferring; }
bool DeferScalablePictures::Active() { return gDeferring > 0; }

MzImage* DeferScalablePicture(const char* path, int size, bool keepCopy) {
    if (!path || size < 1 || size > kMaxPixmapSide || !IsSvgFile(path)) return nullptr;
    return new (std::nothrow) DeferredPicture(path, size, keepCopy);
}

DeferredPicture::DeferredPicture(const char* path, int size, bool keepCopy)
    : path_(path), size_(size), keepCopy_(keepCopy) {
    width = height = size;
}

void DeferredPicture::Decode() {
    if (decoded_) return;
    decoded_ = true;
    if (Load(path_.c_str(), size_, keepCopy_) != IMAGE_OK) {
        ReportError(path_.c_str());
        width = height = size_;
    }
}

void DeferredPicture::Display(Drawable drawable, ImagePoint at) {
    Decode();
    ExtraImage::Display(drawable, at);
}
void DeferredPicture::SetBackground(Window window) {
    Decode();
    ExtraImage::SetBackground(window);
}
MzImage* DeferredPicture::GetCenterImage(int w, int h, Window window) {
    Decode();
    return ExtraImage::GetCenterImage(w, h, window);
}
MzImage* DeferredPicture::GetStretchImage(int w, int h, Window window) {
    Decode();
    return ExtraImage::GetStretchImage(w, h, window);
}
MzImage* DeferredPicture::GetCropImage(int w, int h, Window window) {
    Decode();
    return ExtraImage::GetCropImage(w, h, window);
}
MzImage* DeferredPicture::GetTileImage(int w, int h, Window window) {
    Decode();
    return ExtraImage::GetTileImage(w, h, window);
}
MzImage* DeferredPicture::GetOverImage(double factor) {
    Decode();
    return ExtraImage::GetOverImage(factor);
}
MzImage* DeferredPicture::GetOffsetImage(ImagePoint offset) {
    Decode();
    return ExtraImage::GetOffsetImage(offset);
}
MzImage* DeferredPicture::GetSubImage(const Rect& rect, bool withMask) {
    Decode();
    return ExtraImage::GetSubImage(rect, withMask);
}
void DeferredPicture::DrawImage(MzImage* other, int x, int y, GC* maskGC) {
    Decode();
    ExtraImage::DrawImage(other, x, y, maskGC);
}
MzImage* DeferredPicture::GetRotatedImage(int angle, bool withMask) {
    Decode();
    return ExtraImage::GetRotatedImage(angle, withMask);
}
MzImage* DeferredPicture::GetExpandedImage(int length, bool vertical, int mode, bool withMask) {
    Decode();
    return ExtraImage::GetExpandedImage(length, vertical, mode, withMask);
}
MzImage* DeferredPicture::GetScaledImage(ImageSize size, bool withMask) {
    Decode();
    return ExtraImage::GetScaledImage(size, withMask);
}

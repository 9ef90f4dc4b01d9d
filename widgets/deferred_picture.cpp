/*
 * Stands in for an SVG or PNG whose size is needed before its pixels. DeferScalablePicture reads
 * the head of the file to learn the size and builds a DeferredPicture with it; the first drawing
 * or deriving call then runs Decode and goes on to the ExtraImage version. An operation of
 * ExtraImage that needs pixels must be overridden here in the same way, or it would work on an
 * empty picture.
 */
#include "widgets/deferred_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "widgets/picture_decode.h"
#include "widgets/pixmap_ops.h"

namespace {

// A count and not a flag, so that leaving an inner scope does not end the deferring of an outer
// one.
int gDeferring = 0;

// The size the picture will have once decoded at `size`, read from the
// head of a regular file: an SVG is drawn at the size asked for; a PNG
// keeps its own size within the loader's tolerance of 3 pixels and is
// scaled to the size asked for otherwise. False for other formats, whose
// size is not known without decoding.
bool SizeFromHead(const char* path, int size, int* width, int* height) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the S_ISREG test then
    // turns such files away before anything is read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    unsigned char head[4096];
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, head, sizeof head) : -1;
    close(fd);
    if (n <= 0) return false;
    switch (SniffPicture(head, static_cast<size_t>(n))) {
        case PICTURE_SVG:
            *width = *height = size;
            return true;
        // The 8 signature bytes and the chunk's length put the type at offset 12, the width at 16
        // and the height at 20, hence at least 24 bytes. PNG stores these numbers with the high
        // byte first.
        case PICTURE_PNG: {
            // The signature, then the IHDR chunk: length, type, width, height.
            if (n < 24 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
            auto be32 = [&](int at) {
                return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
                       (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
            };
            const uint32_t w = be32(16), h = be32(20);
            // The upper bound also has to come before the casts to int below.
            if (w < 1 || h < 1 || w > kMaxPixmapSide || h > kMaxPixmapSide) return false;
            const auto near = [size](uint32_t v) {
                return static_cast<int>(v) >= size - 3 && static_cast<int>(v) <= size + 3;
            };
            // Both sides must be near. With size 48, a 46x50 picture keeps its size, while 46x64
            // is laid out as 48x48.
            const bool within = near(w) && near(h);
            *width = within ? static_cast<int>(w) : size;
            *height = within ? static_cast<int>(h) : size;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

DeferScalablePictures::DeferScalablePictures() { ++gDeferring; }
DeferScalablePictures::~DeferScalablePictures() { --gDeferring; }
bool DeferScalablePictures::Active() { return gDeferring > 0; }

// Does not test Active(); that is left to the caller. Null also comes back when the object cannot
// be allocated.
MzImage* DeferScalablePicture(const char* path, int size, bool keepCopy) {
    int w = 0, h = 0;
    if (!path || size < 1 || size > kMaxPixmapSide || !SizeFromHead(path, size, &w, &h))
        return nullptr;
    return new (std::nothrow) DeferredPicture(path, size, keepCopy, w, h);
}

DeferredPicture::DeferredPicture(const char* path, int size, bool keepCopy, int w, int h)
    : path_(path), size_(size), keepCopy_(keepCopy), laidOutWidth_(w), laidOutHeight_(h) {
    width = w;
    height = h;
}

void DeferredPicture::Decode() {
    if (decoded_) return;
    // Set before loading, so a file that fails is not read again at each draw.
    decoded_ = true;
    if (Load(path_.c_str(), size_, keepCopy_) != IMAGE_OK) {
        ReportError(path_.c_str());
        // A failed Load may have changed the size, so the one given to the constructor is put
        // back. After a success the size Load left stands, which is why SizeFromHead has to
        // predict it.
        width = laidOutWidth_;
        height = laidOutHeight_;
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
// Only this picture, the target, is decoded here, not the one drawn into it.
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

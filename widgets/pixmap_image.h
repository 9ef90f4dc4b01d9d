// Pictures from XPM source: compiled-in data, text in memory, or a file.
#pragma once
#include <cstddef>

#include "widgets/mz_image.h"

class PixmapImage : public MzImage {
public:
    // size below 1 keeps the natural size, else size x size. The flag is
    // accepted and not used.
    PixmapImage(const char* const* xpmData, int size, bool flag = false);
    PixmapImage(const char* text, size_t length, int size, bool flag);
    // A name without a leading "/" is taken in the images folder.
    PixmapImage(const char* fileName, int size, bool flag);
    ~PixmapImage() override;

    int CreateFromData(const char* const* xpmData, int size);
    int CreateFromText(const char* text, size_t length, int size);
};

// Safe reading of picture files: only regular files, opened without
// blocking, up to a fixed size.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

constexpr off_t kMaxImageFileBytes = 32LL * 1024 * 1024;
// Largest picture, in pixels, that is decoded.
constexpr long long kMaxImagePixels = 64LL * 1024 * 1024;

enum ImageFileResult {
    IMAGE_FILE_OK = 0,
    IMAGE_FILE_CANNOT_OPEN = 1,  // missing, no permission
    IMAGE_FILE_NOT_REGULAR = 2,  // a folder, a FIFO, a device
    IMAGE_FILE_TOO_BIG = 3,
    IMAGE_FILE_READ_ERROR = 4,
};

// Checks that path names a regular file of at most kMaxImageFileBytes,
// without blocking on FIFOs or devices; its size goes to size.
ImageFileResult CheckImageFile(const char* path, off_t* size);
// Reads the whole file into out after the same checks.
ImageFileResult ReadImageFile(const char* path, std::string* out);
// path, or the images folder (GetZorDir 15), "/" and path when path is
// relative; false when it does not fit in a 4096-byte buffer.
bool ImagePathFor(const char* name, std::string* out);

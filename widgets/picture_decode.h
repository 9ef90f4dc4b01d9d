// Decoding of picture files' bytes into Imlib2 images, by what the bytes
// are rather than by the file's name. XPM text goes through our own reader
// and never reaches Imlib2; other content goes to Imlib2 only in the
// formats whose signature it shows, and only when the size its header
// announces can be decoded. No X calls (XPM colour names go to a lookup).
#pragma once
#include <cstddef>

#include "widgets/xpm_text.h"

enum PictureFormat {
    PICTURE_REFUSED = 0,  // no known signature, or a format not decoded
    PICTURE_XPM,
    PICTURE_PNG,
    PICTURE_JPEG,
    PICTURE_GIF,
    PICTURE_BMP,  // recognised, not decoded
    PICTURE_ICO,
    PICTURE_TIFF,
    PICTURE_WEBP,
    PICTURE_SVG,
    PICTURE_PNM,
};

// The format the content shows. Any text that names XPM near its start is
// XPM, whatever its name says.
PictureFormat SniffPicture(const unsigned char* data, size_t size);

// The picture (an Imlib_Image) or null: refused content, a header whose
// size is out of range, or a decoder failure.
void* DecodePicture(const unsigned char* data, size_t size, XpmColourLookup lookup);

// Imlib2 tries every loader it has on bytes that the loader of their format
// refuses, including loaders of formats never let through (whose readers
// fault on hostile bytes). This makes the loaders of the decoded formats
// the only ones it knows: links to them from systemLoaders in privateDir
// (made with mode 0700, refused unless it is the user's own folder), read
// before anything else is loaded. False when that could not be done.
bool RestrictImlibLoaders(const char* systemLoaders, const char* privateDir);

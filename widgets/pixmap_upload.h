// Small pictures sent to the server as they are: on a 24- or 32-bit
// TrueColor screen their pixels are the visual's pixels already, so a
// pixmap (and a mask) is one PutImage each, without the shared-memory
// segment and the round trip of a rendering library.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// ARGB pixels of a width x height picture into a new pixmap of the screen's
// depth and, when withAlpha and some pixel's alpha is below threshold, a
// 1-bit mask set where the alpha reaches it (else *mask is 0). False, with
// nothing made, when the screen or the picture does not suit this way.
bool UploadSmallPicture(const uint32_t* argb, int width, int height, bool withAlpha,
                        uint32_t threshold, Pixmap* pixmap, Pixmap* mask);

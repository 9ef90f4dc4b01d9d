// What cursor the X server shows: the image under the pointer, and the
// image of a font cursor for comparison.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace harness {

struct CursorImage {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const CursorImage&) const = default;
};

// The cursor shown now (XFixes); empty when the extension is missing.
CursorImage CurrentCursor(Display* dpy);
// The image of a font cursor (XC_watch, XC_left_ptr, ...): shown for a
// moment in a window of the caller under the pointer, which then goes.
CursorImage FontCursorImage(Display* dpy, unsigned shape);

}  // namespace harness

// Least forms of the pixmap operations that dimming uses, until the pixmap
// and image operations land; their owner takes them over.
#pragma once
#include <X11/Xlib.h>

// Turns every pixel of the image grey (equal red, green and blue).
void GrayXImage(XImage* image, int width, int height, int depth);
// A GC that draws through an 8 x 8 stipple with one pixel in four set; the
// caller frees the GC and the stipple.
GC CreateStippleGC(Drawable drawable, Pixmap* stipple);

// The screen capture kept while the screen is dimmed.
extern Pixmap gScreenCapturePixmap;
extern Pixmap gScreenCaptureMask;
extern void* gScreenCaptureImage;  // Imlib_Image
void FreeScreenCapture();

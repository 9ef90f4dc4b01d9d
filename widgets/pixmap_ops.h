// Pixel operations on X pixmaps and client-side images (no Imlib2): scaling,
// stretching, turning, lengthening, shading, greying, tinting. They work on
// the TrueColor layouts of depths 15, 16, 24 and 32; sizes of 0 or below
// give no pixmap before any request is made.
#pragma once
#include <X11/Xlib.h>

// Largest side and pixel count of a pixmap these operations make.
constexpr int kMaxPixmapSide = 32767;
constexpr long long kMaxPixmapPixels = 64LL * 1024 * 1024;
// True when width x height is a size worth a request.
bool PixmapSizeOk(long long width, long long height);
// A GC whose copies bring no GraphicsExpose or NoExpose events: nothing in
// dar-od reads them, and one per copy piles up during a rebuild. Every GC
// dar-od makes is one of these or sets graphics_exposures off itself.
GC CreateCopyGC(Drawable drawable);

// 8-bit channels of a pixel in the layout of the depth; false (channels 0)
// for a depth without a known layout.
bool PixelToRGB8(unsigned long pixel, int depth, unsigned* r, unsigned* g, unsigned* b);
// The pixel of 8-bit channels in the layout of the depth.
unsigned long RGB8ToPixel(unsigned r, unsigned g, unsigned b, int depth);

// Nearest-neighbour scale of source to width x height at depth. A 1-bit
// source (or one of another depth) is drawn in foreground on background.
Pixmap ScalePixmap(Pixmap source, int sourceDepth, int sourceWidth, int sourceHeight, int width,
                   int height, int depth, unsigned long foreground, unsigned long background);

// Stretch by whole columns and rows. Sizes within one pixel of the source
// give a copy at the source size; the result's size goes to outWidth and
// outHeight when given.
Pixmap StretchPixmap(Display* display, Pixmap source, int sourceWidth, int sourceHeight, int depth,
                     int width, int height, GC gc, int* outWidth = nullptr,
                     int* outHeight = nullptr);
Pixmap StretchPixmapColumns(Display* display, Pixmap source, int sourceWidth, int height, int depth,
                            int width, GC gc);
Pixmap StretchPixmapRows(Display* display, Pixmap source, int width, int sourceHeight, int depth,
                         int height, GC gc);

// Quarter turns: angle 0, 90 (counter-clockwise), 180 or 270 (clockwise).
Pixmap RotatePixmap(Pixmap source, int width, int height, int angle, int depth, int* outWidth,
                    int* outHeight);

// Lengthens or shortens along one axis to length by repeating or dropping
// lines: mode 0 in the middle, 1 and 2 at the two ends (opposite ends on
// the two axes).
Pixmap ExpandPixmap(Pixmap source, int width, int height, int length, bool vertical, int mode,
                    int depth, int* outWidth, int* outHeight);

// Brightened (factor > 0) or darkened copy; 0 at depth 16 or less and for
// the factor 1.0.
Pixmap ShadePixmap(Pixmap source, int width, int height, int depth, double factor);
void ShadeXImage(XImage* image, int width, int height, int depth, double factor);
void GrayXImage(XImage* image, int width, int height, int depth);

// A GC that draws through an 8 x 8 stipple with one pixel in four set; the
// caller frees the GC and the stipple.
GC CreateStippleGC(Drawable drawable, Pixmap* stipple);

// Copies the area (x, y, width, height) of source to (0, 0) of destination
// and tints it with colour, its transparency going from startPercent to
// endPercent across the width (0 only the colour, 100 only the picture).
bool TintArea(Drawable source, Drawable destination, int x, int y, int width, int height,
              int startPercent, int endPercent, const XColor& colour);

// The screen capture kept while the screen is dimmed.
extern Pixmap gScreenCapturePixmap;
extern Pixmap gScreenCaptureMask;
extern void* gScreenCaptureImage;  // Imlib_Image
void FreeScreenCapture();

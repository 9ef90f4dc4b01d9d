// Dithered colour gradients: a pattern of pixel values for two colours and
// a number of steps (built once, kept by its owner), and 4-pixel-thick
// pixmaps of any length drawn from it for tiled window backgrounds.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// levels x 28 columns x 4 rows of pixel values; entry (column j, row k) is
// pixels[j * 4 + k]. The level count travels with the pixels, so a pixmap
// never reads past the pattern when the steps setting changes later.
struct GradientPattern {
    int levels = 0;
    unsigned long* pixels = nullptr;
    ~GradientPattern() { delete[] pixels; }
};

// Columns per level and rows of the dither table.
constexpr int kGradientColumns = 28;
constexpr int kGradientRows = 4;

// Allocates the colours from -> to in (steps - 1) / 3 levels; a steps
// setting that gives no level is set to 4 (one level).
GradientPattern* CreateGradientPattern(const XColor& from, const XColor& to, int& steps);
// A new pixmap of length x 4 (horizontal) or 4 x length, owned by the
// caller; 0 when it cannot be created. Without a pattern it is filled with
// MenuActiveColor.
Pixmap CreateGradientPixmap(const GradientPattern* pattern, int length, Drawable drawable,
                            bool horizontal, int* outWidth, int* outHeight);
// The column of the pattern that each position along length shows
// (length entries); the layout the pixmap uses.
void GradientColumnMap(int levels, int length, int* out);
// The dither table: which of the four level colours (0 lower stop, 1 a
// third, 2 two thirds, 3 upper stop) an entry shows.
int GradientDither(int row, int column);

/*
 * Renders a dithered gradient between two colours as a thin strip pixmap. CreateGradientPattern
 * allocates the colours and expands them into a table of pixels, independent of any length.
 * GradientColumnMap then stretches or shrinks the table's columns to a given length, and
 * CreateGradientPixmap uses both to fill an image and upload it. One pattern can therefore serve
 * pixmaps of many lengths and both directions.
 */
#include "wm/gradient.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/colors.h"
#include "widgets/preset_colors.h"

namespace {

// Each entry picks one of a level's four colours. The first column is all 0 and the last all 3,
// and colour 3 of a level is colour 0 of the next, so levels join without a seam.
const unsigned char kDither[kGradientRows][kGradientColumns] = {
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 1, 1, 1, 2, 1, 2, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3},
    {0, 0, 2, 0, 1, 0, 2, 0, 2, 0, 2, 0, 2, 1, 2, 1, 3, 1, 3, 1, 3, 1, 3, 2, 3, 1, 3, 3},
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 1, 1, 1, 2, 1, 2, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3},
    {0, 0, 1, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 1, 2, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 2, 3, 3},
};

// The column groups of a level, in their order along the gradient.
struct Group {
    int first;
    int count;
};
// The groups adjoin and cover columns 0 to 27. GradientColumnMap repeats or drops columns within a
// group, which keeps the dither texture when the length changes.
const Group kGroups[] = {{0, 2},  {2, 4},  {6, 2},  {8, 2},  {10, 2}, {12, 4},
                         {16, 2}, {18, 2}, {20, 2}, {22, 4}, {26, 2}};

// Truncates toward zero and gives exactly the end colour at num == den: 0 to 65535 at 1 of 4 is
// 16383. The product fits an int for num up to 32768.
unsigned short Mix(unsigned short from, unsigned short to, int num, int den) {
    return static_cast<unsigned short>(from + (static_cast<int>(to) - from) * num / den);
}

unsigned short MixFraction(unsigned short from, unsigned short to, double at, int den) {
    return static_cast<unsigned short>(from +
                                       static_cast<int>((static_cast<int>(to) - from) * at / den));
}

void FillPixmap(Pixmap p, unsigned long pixel, int w, int h) {
    XSetForeground(gDisplay, gGC, pixel);
    XFillRectangle(gDisplay, p, gGC, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

}  // namespace

int GradientDither(int row, int column) {
    if (row < 0 || row >= kGradientRows || column < 0 || column >= kGradientColumns) return 0;
    return kDither[row][column];
}

// Each level spans three colour steps, so 10 steps give 3 levels, and so do 12. A count too small
// for one level is changed to 4 in the caller's variable. The caller takes over the new pattern.
GradientPattern* CreateGradientPattern(const XColor& from, const XColor& to, int& steps) {
    int levels = (steps - 1) / 3;
    if (levels <= 0) {
        steps = 4;
        levels = 1;
    }
    std::vector<XColor> stops(static_cast<size_t>(levels) + 1);
    static const char kName[] = "titlebar or root background gradient";
    auto alloc = [&](int i, const XColor* fallback) {
        AllocColorRGB(Mix(from.red, to.red, i, levels), Mix(from.green, to.green, i, levels),
                      Mix(from.blue, to.blue, i, levels), &stops[static_cast<size_t>(i)], fallback,
                      kName);
    };
    // Filled from both ends: on a full colormap a stop takes its neighbour.
    const int half = (levels + 1) / 2;
    // With 4 levels the order is 0, 1, then 4, 3, 2, so a fallback is a stop that is already
    // filled.
    for (int i = 0; i < half; ++i) alloc(i, i > 0 ? &stops[static_cast<size_t>(i) - 1] : nullptr);
    for (int i = levels; i >= half; --i)
        alloc(i, i < levels ? &stops[static_cast<size_t>(i) + 1] : nullptr);

    auto* pattern = new GradientPattern;
    pattern->levels = levels;
    pattern->pixels =
        new unsigned long[static_cast<size_t>(levels) * kGradientColumns * kGradientRows];
    for (int i = 0; i < levels; ++i) {
        const XColor& a = stops[static_cast<size_t>(i)];
        const XColor& b = stops[static_cast<size_t>(i) + 1];
        XColor c1{}, c2{};
        // The two colours at about one and two thirds of the level fall back to the nearer stop.
        AllocColorRGB(MixFraction(from.red, to.red, i + 0.33, levels),
                      MixFraction(from.green, to.green, i + 0.33, levels),
                      MixFraction(from.blue, to.blue, i + 0.33, levels), &c1, &a, nullptr);
        AllocColorRGB(MixFraction(from.red, to.red, i + 0.66, levels),
                      MixFraction(from.green, to.green, i + 0.66, levels),
                      MixFraction(from.blue, to.blue, i + 0.66, levels), &c2, &b, nullptr);
        const unsigned long colours[4] = {a.pixel, c1.pixel, c2.pixel, b.pixel};
        // The rows of a column lie together: level 1, column 2, row 3 is at (28 + 2) * 4 + 3 =
        // 123.
        for (int c = 0; c < kGradientColumns; ++c)
            for (int k = 0; k < kGradientRows; ++k)
                pattern
                    ->pixels[(static_cast<size_t>(i) * kGradientColumns + c) * kGradientRows + k] =
                    colours[kDither[k][c]];
    }
    return pattern;
}

// Needs room for length ints in out. For one level and length 56, the first group ends at 4 and
// fills positions 0 to 2 with columns 0, 1, 0; the next fills 3 to 10 with 2, 3, 4, 5 twice.
void GradientColumnMap(int levels, int length, int* out) {
    if (length <= 0 || !out) return;
    const int64_t total = static_cast<int64_t>(levels) * kGradientColumns;
    int pos = 0;
    for (int64_t block = 0; total > 0 && block + kGradientColumns <= total;
         block += kGradientColumns) {
        for (const Group& g : kGroups) {
            const int64_t end = ((block + g.first + g.count) * length) / total;
            // On a short length a group may get no pixel of its own and is skipped.
            if (end - 1 <= pos) continue;
            for (int p = pos, n = 0; p <= end - 2; ++p, n = (n + 1) % g.count)
                out[p] = static_cast<int>(block + g.first + n);
            pos = static_cast<int>(end - 1);
        }
    }
    // Groups stop one pixel short of their end, so at least the last pixel is left for the final
    // column, which holds the pure end colour.
    for (int p = pos; p < length; ++p) out[p] = static_cast<int>(total > 0 ? total - 1 : 0);
}

Pixmap CreateGradientPixmap(const GradientPattern* pattern, int length, Drawable drawable,
                            bool horizontal, int* outWidth, int* outHeight) {
    if (!gDisplay || length < 1) return 0;
    // X drawing coordinates are signed 16-bit; the reported size is the clipped one.
    if (length > 32767) length = 32767;
    const int w = horizontal ? length : kGradientRows;
    const int h = horizontal ? kGradientRows : length;
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
    Pixmap p = XCreatePixmap(gDisplay, drawable ? drawable : gRoot, static_cast<unsigned>(w),
                             static_cast<unsigned>(h), static_cast<unsigned>(gDepth));
    if (!p) return 0;
    if (!pattern || !pattern->pixels || pattern->levels < 1) {
        LogMessage("Cant create gradient pixmap without pattern!");
        FillPixmap(p, MenuActiveColor.pixel, w, h);
        return p;
    }
    // Must come from malloc, because XDestroyImage frees it along with the image. Four bytes a
    // pixel suffice for up to 32 bits.
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(w) * h * 4));
    XImage* image =
        data ? XCreateImage(gDisplay, gVisual, static_cast<unsigned>(gDepth), ZPixmap, 0, data,
                            static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0)
             : nullptr;
    // No image has taken over the buffer here, so it is freed directly, and the strip becomes
    // plain start colour.
    if (!image) {
        std::free(data);
        LogMessage("Cant get image by XGetImage()!");
        FillPixmap(p, pattern->pixels[0], w, h);
        return p;
    }
    std::vector<int> columns(static_cast<size_t>(length));
    GradientColumnMap(pattern->levels, length, columns.data());
    // The gradient runs along pos and the dither rows across it; a vertical strip only swaps the
    // axes.
    for (int pos = 0; pos < length; ++pos)
        for (int k = 0; k < kGradientRows; ++k) {
            unsigned long px =
                pattern->pixels[static_cast<size_t>(columns[static_cast<size_t>(pos)]) *
                                    kGradientRows +
                                k];
            if (horizontal)
                XPutPixel(image, pos, k, px);
            else
                XPutPixel(image, k, pos, px);
        }
    XPutImage(gDisplay, p, gGC, image, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XDestroyImage(image);
    return p;
}

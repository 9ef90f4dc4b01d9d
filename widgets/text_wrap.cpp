/*
 * Breaks a text into lines that fit a pixel width and reports the line count and the box they
 * need. WrapText works on its own copy: escapes become newlines first, then a text with newlines
 * keeps just those breaks, one that fits or has no blank stays a single line, and the rest is
 * filled word by word. A break overwrites the blank before a word, so wrapping never lengthens the
 * copy. Widths come from GetTextExtents in the given slot.
 */
#include "widgets/text_wrap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/variables.h"
#include "widgets/font_slots.h"
#include "widgets/text_draw.h"

namespace {

int Width(int slot, const char* text, size_t length) {
    XRectangle r;
    GetTextExtents(slot, text, static_cast<int>(length), &r);
    return r.width;
}

int Height(int slot, const char* text, size_t length) {
    XRectangle r;
    GetTextExtents(slot, text, static_cast<int>(length), &r);
    return r.height;
}

// XRectangle sizes have 16 bits: 70000 becomes 65535 here, where a plain cast would give 4464.
unsigned short Clamp16(long v) {
    return static_cast<unsigned short>(std::clamp<long>(v, 0, 65535));
}

}  // namespace

// Works in place because the write position never passes the read position: each pair shrinks from
// two bytes to one.
int UnescapeNewlines(char* text) {
    if (!text) return 0;
    int count = 0;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\n';
            ++in;
            ++count;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return count;
}

char* WrapText(const char* text, int slot, int maxWidth, int, int maxLines, int* lineCount,
               XRectangle* rect, int extraWidth, int extraHeight) {
    char* copy = strdup(text ? text : "");
    if (!copy) return nullptr;
    const int S = Width(slot, " ", 1);
    int H;
    if (UseXft) {
        XftFont* font = slot >= 0 && slot < kFontSlots ? gSlotXftFonts[slot] : nullptr;
        if (font) {
            H = font->height;
        } else {
            // A slot without an Xft font still gets a usable line height, so the sums below go on.
            std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", "util", 3193);
            H = 32;
        }
    } else {
        H = Height(slot, " ", 1);
    }
    // Only x and y of this measure reach rect; its size is built up below.
    XRectangle whole;
    GetTextExtents(slot, copy, static_cast<int>(std::strlen(copy)), &whole);
    long outWidth = 0, outHeight = H;
    int count = 1;
    if (std::strstr(copy, "\\n")) UnescapeNewlines(copy);
    const size_t length = std::strlen(copy);

    if (std::strchr(copy, '\n')) {
        size_t start = 0;
        for (;;) {
            char* nl = std::strchr(copy + start, '\n');
            size_t end = nl ? static_cast<size_t>(nl - copy) : length;
            outWidth = std::max<long>(outWidth, Width(slot, copy + start, end - start));
            if (!nl) break;
            // At the limit the text ends at this newline: with maxLines 2, three lines keep the
            // first two.
            if (count >= maxLines) {
                *nl = '\0';
                break;
            }
            ++count;
            start = end + 1;
        }
        outHeight = static_cast<long>(H) * count;
    } else if (Width(slot, copy, length) <= maxWidth) {
        outWidth = Width(slot, copy, length);
        outHeight = Height(slot, copy, length);
    } else if (!std::strchr(copy, ' ')) {
        outWidth = maxWidth;
        outHeight = Height(slot, copy, length);
    } else {
        // Word wrap: the words lie between single blanks.
        std::vector<size_t> starts{0};
        // Two blanks in a row make an empty word of width 0, which still moves x on by one blank.
        for (size_t i = 0; i < length; ++i)
            if (copy[i] == ' ') starts.push_back(i + 1);
        std::vector<int> widths(starts.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : length;
            widths[i] = Width(slot, copy + starts[i], end - starts[i]);
        }
        // x counts a blank after each placed word. With maxWidth 100, a blank of 5 and words of
        // 40, 50 and 30, the second ends at 95 and fits; the third would reach 130, so it starts a
        // new line and leaves x at 35.
        long x = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            const int w = widths[i];
            if (x + w <= maxWidth) {
                x += w + S;
            } else if (i == 0) {
                x += w;
            } else {
                copy[starts[i] - 1] = '\n';
                if (x > outWidth) outWidth = std::min<long>(x, maxWidth);
                x = w + S;
                if (count < maxLines) {
                    ++count;
                    outHeight += H;
                } else {
                    break;
                }
            }
        }
        if (x - S > outWidth) outWidth = std::min<long>(x - S, maxWidth);
    }
    // An empty text still yields a box of at least one pixel.
    if (outWidth == 0) outWidth = 1;
    if (outHeight == 0) outHeight = 1;
    if (rect) {
        rect->x = whole.x;
        rect->y = whole.y;
        rect->width = Clamp16(outWidth + extraWidth);
        rect->height = Clamp16(outHeight + extraHeight);
    }
    if (lineCount) *lineCount = count;
    return copy;
}

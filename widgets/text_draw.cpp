#include "widgets/text_draw.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "widgets/font_fallback.h"
#include "widgets/font_slots.h"

namespace {

// One Xft drawing context for every drawable, retargeted as needed.
XftDraw* gTextDraw = nullptr;
Drawable gTextDrawTarget = 0;

bool ValidSlot(int slot) { return slot >= 0 && slot < kFontSlots; }

XftFont* SlotXft(int slot) { return ValidSlot(slot) && UseXft ? gSlotXftFonts[slot] : nullptr; }

XFontSet SlotFontSet(int slot) { return ValidSlot(slot) ? gSlotFontSets[slot] : nullptr; }

// Measures without the cache (the shortener tries many prefixes).
void MeasureText(int slot, const char* text, int length, XRectangle* out);

int Width(int slot, const char* text, int length) {
    XRectangle r;
    GetTextExtents(slot, text, length, &r);
    return r.width;
}

int UncachedWidth(int slot, const char* text, int length) {
    XRectangle r;
    MeasureText(slot, text, length, &r);
    return r.width;
}

// The extents of the texts measured last, by font: widgets measure their
// texts when they draw, and an expose then costs no measuring.
struct MeasuredText {
    const void* font = nullptr;
    std::string text;
    XRectangle extents{};
};
constexpr size_t kMeasuredTexts = 64;
constexpr int kLongestMeasured = 1024;  // longer texts are measured each time
MeasuredText gMeasured[kMeasuredTexts];
size_t gNextMeasured = 0;

void ForgetMeasuredTexts() {
    for (MeasuredText& m : gMeasured) m = MeasuredText{};
    gNextMeasured = 0;
}

// Points the shared context at the drawable. A target destroyed since the
// last call makes the release of its picture fail: that error is expected.
bool TargetDrawable(Drawable drawable) {
    if (!gDisplay) return false;
    if (!gTextDraw) {
        gTextDraw = XftDrawCreate(gDisplay, drawable, DefaultVisual(gDisplay, gScreen),
                                  DefaultColormap(gDisplay, gScreen));
        gTextDrawTarget = gTextDraw ? drawable : 0;
        return gTextDraw != nullptr;
    }
    if (gTextDrawTarget != drawable) {
        XErrorTrap trap(gDisplay);
        XftDrawChange(gTextDraw, drawable);
        gTextDrawTarget = drawable;
    }
    return true;
}

// Bytes of one measuring call: Xft adds the advances in 16 bits.
constexpr int kMeasureChunk = 1024;

int CharStart(const char* text, int n) {
    if (gUtf8Locale)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Text bytes whose drawing request stays within the server's maximum
// request length: at most eight bytes of request a character (a 32-bit
// glyph and its share of the element headers), with room for the header.
int RequestBoundBytes(int length) {
    if (!gDisplay) return length;
    long units = XExtendedMaxRequestSize(gDisplay);
    if (units <= 0) units = XMaxRequestSize(gDisplay);
    long chars = (units * 4 - 1024) / 8;
    if (chars < 0) chars = 0;
    return length > chars ? static_cast<int>(chars) : length;
}

// The first bytes of text, in whole pieces of a few characters, whose
// advance reaches width (all of them when the text is narrower).
int VisibleBytes(int slot, const char* text, int length, int width) {
    constexpr int kPiece = 64;
    if (length <= kPiece) return length;
    long advance = 0;
    int at = 0;
    while (at < length && advance < width) {
        int n = length - at;
        if (n > kPiece) n = CharStart(text + at, kPiece);
        if (n <= 0) n = TextCharLength(text, at, length);
        advance += Width(slot, text + at, n);
        at += n;
    }
    return at;
}

}  // namespace

int TextBytesForWidth(const char* text, int length, int width) {
    if (!text || length <= 0 || width <= 0) return 0;
    const long bound = 8L * (width > kMaxTextWidth ? kMaxTextWidth : width);
    if (length <= bound) return length;
    return CharStart(text, static_cast<int>(bound));
}

int TextCharLength(const char* text, int pos, int length) {
    if (!text || pos >= length) return 0;
    if (!gUtf8Locale) return 1;
    int n = 1;
    while (pos + n < length && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) ++n;
    return n;
}

void GetTextExtents(int slot, const char* text, int length, XRectangle* out) {
    if (!out) return;
    *out = XRectangle{};
    length = TextBytesForWidth(text, length, kMaxTextWidth);
    if (!text || length <= 0 || !gDisplay) return;
    const void* font = SlotXft(slot);
    if (!font) font = SlotFontSet(slot);
    if (!font) return;
    const std::string_view wanted(text, static_cast<size_t>(length));
    for (const MeasuredText& m : gMeasured)
        if (m.font == font && m.text == wanted) {
            *out = m.extents;
            return;
        }
    MeasureText(slot, text, length, out);
    if (length > kLongestMeasured) return;
    MeasuredText& slotEntry = gMeasured[gNextMeasured];
    gNextMeasured = (gNextMeasured + 1) % kMeasuredTexts;
    slotEntry.font = font;
    slotEntry.text.assign(wanted);
    slotEntry.extents = *out;
}

namespace {

void MeasureText(int slot, const char* text, int length, XRectangle* out) {
    if (!out) return;
    *out = XRectangle{};
    if (!text || length <= 0 || !gDisplay) return;
    if (XftFont* font = SlotXft(slot)) {
        // Measured a piece at a time and added up to the widest text.
        XGlyphInfo g{};
        long advance = 0;
        for (int at = 0; at < length && advance < kMaxTextWidth;) {
            int n = length - at;
            if (n > kMeasureChunk) n = CharStart(text + at, kMeasureChunk);
            if (n <= 0) n = TextCharLength(text, at, length);
            XGlyphInfo piece{};
            FallbackTextExtents(gDisplay, font, text + at, n, gUtf8Locale, &piece);
            if (at == 0) g = piece;
            g.height = piece.height > g.height ? piece.height : g.height;
            advance += piece.xOff;
            at += n;
        }
        if (advance > kMaxTextWidth) advance = kMaxTextWidth;
        if (advance < 0) advance = 0;
        out->x = static_cast<short>(length <= kMeasureChunk ? g.width - g.xOff : 0);
        out->y = static_cast<short>(-g.y);
        out->width = static_cast<unsigned short>(advance);
        out->height = g.height;
        return;
    }
    if (XFontSet fs = SlotFontSet(slot)) {
        XRectangle ink, logical;
        XmbTextExtents(fs, text, length, &ink, &logical);
        *out = logical;
    }
}

}  // namespace

int GetTextWidth(int slot, const char* label) {
    if (!label) return 0;
    if (label[0] == '\\' && label[1] == 'B') label += 2;
    const char* mark = std::strstr(label, "\\&");
    if (mark) {
        const int before = static_cast<int>(mark - label);
        return Width(slot, label, before) +
               Width(slot, mark + 2, static_cast<int>(std::strlen(mark + 2)));
    }
    return Width(slot, label, static_cast<int>(std::strlen(label)));
}

char* ShortenText(int slot, const char* text, int maxWidth) {
    if (!text) return strdup("");
    const int E = kEllipsisWidth;
    // Only what can show in the width is measured: text beyond that never
    // fits.
    const int full = static_cast<int>(std::strlen(text));
    const int length = TextBytesForWidth(text, full, maxWidth);
    if (length == full && UncachedWidth(slot, text, length) <= maxWidth) return strdup(text);
    if (maxWidth < E - 2) return strdup("");
    if (maxWidth <= E + 2) return strdup("...");
    const int room = maxWidth - E;
    int keep = 0;
    if (UncachedWidth(slot, text, length) < 2 * room) {
        // Backward: the longest prefix that fits, cut at a character start.
        int n = length;
        while (n > 0) {
            if (UncachedWidth(slot, text, n) <= room) {
                keep = n;
                break;
            }
            --n;
            if (gUtf8Locale)
                while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        }
    } else {
        // Forward: stop at the first prefix at least as wide as the room
        // and keep the one before it.
        int n = 0;
        while (n < length) {
            int next = n + TextCharLength(text, n, length);
            if (UncachedWidth(slot, text, next) >= room) break;
            n = next;
        }
        keep = n;
    }
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(keep) + 1));
    if (!out) return nullptr;
    std::memcpy(out, text, static_cast<size_t>(keep));
    out[keep] = '\0';
    return out;
}

WindowTextDraw::~WindowTextDraw() {
    if (draw_ && gDisplay) {
        XErrorTrap trap(gDisplay);
        XftDrawDestroy(draw_);
    }
}

XftDraw* WindowTextDraw::On(Drawable window) {
    if (!gDisplay || !window) return nullptr;
    if (draw_ && target_ != window) {
        XErrorTrap trap(gDisplay);
        XftDrawChange(draw_, window);
        target_ = window;
    }
    if (!draw_) {
        draw_ = XftDrawCreate(gDisplay, window, DefaultVisual(gDisplay, gScreen),
                              DefaultColormap(gDisplay, gScreen));
        target_ = draw_ ? window : 0;
    }
    return draw_;
}

void DrawString(Drawable drawable, int slot, const XColor* color, GC gc, int x, int y,
                const char* text, int length) {
    DrawString(nullptr, drawable, slot, color, gc, x, y, text, length);
}

void DrawString(WindowTextDraw* own, Drawable drawable, int slot, const XColor* color, GC gc, int x,
                int y, const char* text, int length) {
    if (!gDisplay || !drawable || !text || length <= 0) return;
    // Text is drawn as far as a screen can show it: Xrender packs a string
    // of a few hundred thousand glyphs into a request that Xlib cannot
    // follow, and draws nothing of one whose advance passes 16 bits.
    length = TextBytesForWidth(text, length, kMaxTextWidth);
    length = VisibleBytes(slot, text, length, DisplayWidth(gDisplay, gScreen));
    const int requestBound = RequestBoundBytes(length);
    if (requestBound < length) length = CharStart(text, requestBound);
    if (length <= 0) return;
    if (gc && color) XSetForeground(gDisplay, gc, color->pixel);
    if (UseXft) {
        XftFont* font = SlotXft(slot);
        if (!font) return;
        XftDraw* draw = own ? own->On(drawable) : TargetDrawable(drawable) ? gTextDraw : nullptr;
        if (!draw) return;
        XRenderColor rc{0, 0, 0, 0xffff};
        if (color) rc = XRenderColor{color->red, color->green, color->blue, 0xffff};
        XftColor c{};
        c.color = rc;
        // TrueColor pixel for the render colour; Xft draws with the
        // components, the pixel only matters for core fallbacks.
        c.pixel = color ? color->pixel : BlackPixel(gDisplay, gScreen);
        FallbackDrawString(draw, &c, font, x, y, text, length, gUtf8Locale);
        return;
    }
    XFontSet fs = SlotFontSet(slot);
    if (fs && gc) XmbDrawString(gDisplay, drawable, fs, gc, x, y, text, length);
}

void DrawTextWithMnemonic(Drawable drawable, int slot, const XColor* color, GC gc, int x, int y,
                          const char* label) {
    if (!label) return;
    bool bold = false;
    if (label[0] == '\\' && label[1] == 'B') {
        label += 2;
        bold = true;
    }
    auto draw = [&](int px, const char* s, int n) {
        DrawString(drawable, slot, color, gc, px, y, s, n);
        if (bold) DrawString(drawable, slot, color, gc, px, y + 1, s, n);
    };
    const char* mark = std::strstr(label, "\\&");
    if (!mark) {
        draw(x, label, static_cast<int>(std::strlen(label)));
        return;
    }
    const int before = static_cast<int>(mark - label);
    draw(x, label, before);
    const int x2 = x + Width(slot, label, before);
    const char* after = mark + 2;
    const int afterLength = static_cast<int>(std::strlen(after));
    draw(x2, after, afterLength);
    if (!gc || !gDisplay) return;
    if (color) XSetForeground(gDisplay, gc, color->pixel);
    const int w = Width(slot, after, TextCharLength(after, 0, afterLength));
    XDrawLine(gDisplay, drawable, gc, x2, y + 1, x2 + w, y + 1);
}

void ForgetTextDrawable(Drawable drawable) {
    if (!gTextDraw || gTextDrawTarget != drawable || !gDisplay) return;
    XftDrawChange(gTextDraw, DefaultRootWindow(gDisplay));
    gTextDrawTarget = DefaultRootWindow(gDisplay);
}

void FreeTextDrawContext() {
    ForgetMeasuredTexts();
    if (gTextDraw && gDisplay) {
        XErrorTrap trap(gDisplay);
        XftDrawDestroy(gTextDraw);
    }
    gTextDraw = nullptr;
    gTextDrawTarget = 0;
}

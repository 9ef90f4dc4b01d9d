#include "widgets/font_fallback.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <unordered_map>
#include <vector>

namespace {

// Bounds against a text made of many different rare characters: the
// characters remembered per font and the fallback fonts opened for it.
constexpr size_t kMaxRememberedChars = 4096;
constexpr size_t kMaxFallbackFonts = 24;
// Matches against the installed fonts cost about a millisecond each: a
// text of many characters that no font opened yet has (a hostile title)
// may ask for that many per second; the others take the font's own glyph
// until a later drawing.
constexpr int kMatchesPerSecond = 100;

bool TakeMatch() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point start;
    static int taken = 0;
    const Clock::time_point now = Clock::now();
    if (now - start >= std::chrono::seconds(1)) start = now, taken = 0;
    if (taken >= kMatchesPerSecond) return false;
    ++taken;
    return true;
}

struct Fallbacks {
    Display* display = nullptr;
    std::vector<XftFont*> fonts;                    // opened here, closed by Forget
    std::unordered_map<FcChar32, XftFont*> byChar;  // null: no font has it
};

std::unordered_map<XftFont*, Fallbacks>& Cache() {
    static std::unordered_map<XftFont*, Fallbacks> cache;
    return cache;
}

// Characters that only shape their neighbours (joiners, variation
// selectors, direction marks): where no font has them they take no room
// instead of showing as a box.
bool Ignorable(FcChar32 c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// The font's size and rendering, and the character: the pattern fontconfig
// matches against the installed fonts.
FcPattern* FallbackPattern(XftFont* font, FcChar32 c) {
    FcPattern* p = FcPatternCreate();
    if (!p) return nullptr;
    static const char* const kKept[] = {FC_PIXEL_SIZE, FC_WEIGHT,   FC_SLANT,      FC_ANTIALIAS,
                                        FC_HINTING,    FC_AUTOHINT, FC_HINT_STYLE, FC_RGBA,
                                        FC_LCD_FILTER, FC_DPI,      FC_MATRIX};
    for (const char* object : kKept) {
        FcValue v;
        if (font->pattern && FcPatternGet(font->pattern, object, 0, &v) == FcResultMatch)
            FcPatternAdd(p, object, v, FcTrue);
    }
    if (FcCharSet* cs = FcCharSetCreate()) {
        FcCharSetAddChar(cs, c);
        FcPatternAddCharSet(p, FC_CHARSET, cs);
        FcCharSetDestroy(cs);
    }
    return p;
}

XftFont* Lookup(Display* display, XftFont* font, FcChar32 c) {
    Fallbacks& f = Cache()[font];
    f.display = display;
    if (auto it = f.byChar.find(c); it != f.byChar.end()) return it->second;
    if (f.byChar.size() >= kMaxRememberedChars) f.byChar.clear();
    XftFont* found = nullptr;
    for (XftFont* candidate : f.fonts)
        if (XftCharExists(display, candidate, c)) {
            found = candidate;
            break;
        }
    if (!found && f.fonts.size() < kMaxFallbackFonts) {
        if (!TakeMatch()) return font;
        if (FcPattern* p = FallbackPattern(font, c)) {
            FcResult result = FcResultNoMatch;
            FcPattern* match = XftFontMatch(display, DefaultScreen(display), p, &result);
            FcPatternDestroy(p);
            XftFont* opened = match ? XftFontOpenPattern(display, match) : nullptr;
            if (!opened && match) FcPatternDestroy(match);
            if (opened && opened != font && XftCharExists(display, opened, c)) {
                f.fonts.push_back(opened);
                found = opened;
            } else if (opened) {
                XftFontClose(display, opened);
            }
        }
    }
    f.byChar.emplace(c, found);
    return found;
}

struct Run {
    XftFont* font;  // null: characters that take no room
    int start;
    int length;
};

// One list of runs for every call (no call runs inside another), so that
// drawing allocates nothing once it has grown.
std::vector<Run>& ReusedRuns() {
    static std::vector<Run> runs;
    runs.clear();
    return runs;
}

// Splits the text into runs of one font each, in order. Like Xft, an
// invalid UTF-8 sequence ends the text.
void SplitRuns(Display* display, XftFont* font, const char* text, int length, bool utf8,
               std::vector<Run>& runs) {
    const auto* bytes = reinterpret_cast<const FcChar8*>(text);
    int pos = 0;
    while (pos < length) {
        FcChar32 c = bytes[pos];
        int n = 1;
        if (utf8) {
            n = FcUtf8ToUcs4(bytes + pos, &c, length - pos);
            if (n <= 0) break;
        }
        XftFont* use = font;
        if (c >= 0x20 && !XftCharExists(display, font, c)) {
            use = Lookup(display, font, c);
            if (!use && !Ignorable(c)) use = font;
        }
        if (!runs.empty() && runs.back().font == use)
            runs.back().length += n;
        else
            runs.push_back(Run{use, pos, n});
        pos += n;
    }
}

void RunExtents(Display* display, const Run& run, const char* text, bool utf8, XGlyphInfo* g) {
    *g = XGlyphInfo{};
    if (!run.font) return;
    const auto* bytes = reinterpret_cast<const FcChar8*>(text + run.start);
    if (utf8)
        XftTextExtentsUtf8(display, run.font, bytes, run.length, g);
    else
        XftTextExtents8(display, run.font, bytes, run.length, g);
}

}  // namespace

void FallbackTextExtents(Display* display, XftFont* font, const char* text, int length, bool utf8,
                         XGlyphInfo* out) {
    *out = XGlyphInfo{};
    if (!display || !font || !text || length <= 0) return;
    std::vector<Run>& runs = ReusedRuns();
    SplitRuns(display, font, text, length, utf8, runs);
    if (runs.size() == 1 && runs[0].font == font && runs[0].length == length) {
        RunExtents(display, runs[0], text, utf8, out);
        return;
    }
    // The ink boxes of the runs, each at its pen position, joined.
    int pen = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const Run& run : runs) {
        XGlyphInfo g;
        RunExtents(display, run, text, utf8, &g);
        if (g.width && g.height) {
            left = std::min(left, pen - g.x);
            right = std::max(right, pen - g.x + g.width);
            top = std::min(top, -g.y);
            bottom = std::max(bottom, -g.y + g.height);
        }
        pen += g.xOff;
    }
    out->xOff = static_cast<short>(std::clamp(pen, SHRT_MIN, SHRT_MAX));
    if (left > right) return;
    out->x = static_cast<short>(std::clamp(-left, SHRT_MIN, SHRT_MAX));
    out->y = static_cast<short>(std::clamp(-top, SHRT_MIN, SHRT_MAX));
    out->width = static_cast<unsigned short>(std::min(right - left, USHRT_MAX));
    out->height = static_cast<unsigned short>(std::min(bottom - top, USHRT_MAX));
}

void FallbackDrawString(XftDraw* draw, const XftColor* color, XftFont* font, int x, int y,
                        const char* text, int length, bool utf8) {
    if (!draw || !color || !font || !text || length <= 0) return;
    Display* display = XftDrawDisplay(draw);
    std::vector<Run>& runs = ReusedRuns();
    SplitRuns(display, font, text, length, utf8, runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        if (run.font) {
            const auto* bytes = reinterpret_cast<const FcChar8*>(text + run.start);
            if (utf8)
                XftDrawStringUtf8(draw, color, run.font, x, y, bytes, run.length);
            else
                XftDrawString8(draw, color, run.font, x, y, bytes, run.length);
        }
        if (i + 1 < runs.size()) {
            XGlyphInfo g;
            RunExtents(display, run, text, utf8, &g);
            x += g.xOff;
        }
    }
}

void ForgetFallbackFonts(Display* display, XftFont* font) {
    auto& cache = Cache();
    auto close = [display](Fallbacks& f) {
        Display* d = f.display ? f.display : display;
        if (d)
            for (XftFont* opened : f.fonts) XftFontClose(d, opened);
    };
    if (font) {
        auto it = cache.find(font);
        if (it == cache.end()) return;
        close(it->second);
        cache.erase(it);
        return;
    }
    for (auto& [base, f] : cache) close(f);
    cache.clear();
}

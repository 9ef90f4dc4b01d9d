/*
 * Turns colour names and RGB components into X colours. GetColorByName tries the built-in table
 * first, then Xlib's parser and the colormap, or the local numeric parser when there is no
 * display. AllocColorRGB starts from components and can substitute a fallback colour.
 * GetTableColor maps a level to one of the configured level colours, clamping at both ends.
 */
#include "widgets/colors.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/preset_colors.h"

namespace {

// Built-in names, in the order they are compared, with the preset each
// one copies (and its components, for use without a display).
struct Preset {
    // The components serve only when there is no display; with one, the colour is copied from
    // gPresetColors at index color, pixel included.
    const char* name;
    int color;
    unsigned short r, g, b;
};
const Preset kPresets[] = {
    {"mzgray", kColorGray, 0xc0c0, 0xc0c0, 0xc0c0},
    {"mzdarkgray", kColorDarkGray, 0x6060, 0x6060, 0x6060},
    {"mzgrey", kColorGray, 0xc0c0, 0xc0c0, 0xc0c0},
    {"mzdarkgrey", kColorDarkGray, 0x6060, 0x6060, 0x6060},
    {"mzblue", kColorBlue, 0x0000, 0x0000, 0x8080},
    {"mzlightblue", kColorLightBlue, 0xa6a6, 0xcaca, 0xf0f0},
    {"mzroyalblue", kColorRoyalBlue, 0x3a3a, 0x6e6e, 0xa5a5},
    {"mzyellow", kColorYellow, 0xf5f5, 0xdbdb, 0x9595},
    {"mzlightyellow", kColorLightYellow, 0xffff, 0xffff, 0xe1e1},
};

// Scales a run of 1-4 hex digits to 16 bits.
bool HexComponent(const char* s, int n, unsigned short* out) {
    if (n < 1 || n > 4) return false;
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(s[i]))
                                      ? s[i] - '0'
                                      : std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10);
    }
    // The largest value of n digits maps to 65535: "8" gives 8 * 65535 / 15 = 0x8888 and "80"
    // gives 0x8080. Four digits still fit, since 65535 * 65535 is below 2^32.
    unsigned max = (1u << (4 * n)) - 1;
    *out = static_cast<unsigned short>(v * 65535u / max);
    return true;
}

// The numeric forms of Xlib's parser, for use without a display.
bool ParseNumericColor(const char* name, XColor* out) {
    if (name[0] == '#') {
        const char* h = name + 1;
        int len = static_cast<int>(std::strlen(h));
        // The digits must split evenly into three runs of one to four, so "#ff8000" has runs of
        // two and a length of 4 or 15 is refused.
        if (len == 0 || len % 3 || len > 12) return false;
        int n = len / 3;
        // "#rgb" forms repeat the digits into the high bits.
        unsigned short c[3];
        for (int i = 0; i < 3; ++i) {
            unsigned short v;
            if (!HexComponent(h + i * n, n, &v)) return false;
            c[i] = v;
        }
        out->red = c[0];
        out->green = c[1];
        out->blue = c[2];
        return true;
    }
    if (std::strncmp(name, "rgb:", 4) == 0) {
        const char* p = name + 4;
        unsigned short c[3];
        for (int i = 0; i < 3; ++i) {
            // The third run is ended by the terminating null, which strchr can find. A fourth
            // component as in "rgb:1/2/3/4" makes that run "3/4", and HexComponent refuses the
            // slash.
            const char* end = std::strchr(p, i < 2 ? '/' : '\0');
            if (!end) return false;
            if (!HexComponent(p, static_cast<int>(end - p), &c[i])) return false;
            p = end + 1;
        }
        out->red = c[0];
        out->green = c[1];
        out->blue = c[2];
        return true;
    }
    return false;
}

}  // namespace

int GetColorByName(const char* name, XColor* out) {
    if (!name || !*name || !out) return -1;
    std::string text = name;
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    for (const Preset& p : kPresets) {
        if (text != p.name) continue;
        if (gDisplay) {
            *out = gPresetColors[p.color];
        } else {
            *out = XColor{};
            out->red = p.r, out->green = p.g, out->blue = p.b;
            out->flags = DoRed | DoGreen | DoBlue;
        }
        return 0;
    }
    // A pair of quotes with nothing between them passes the first check and ends here.
    if (text.empty()) return -1;
    if (!gDisplay) {
        // No server to ask: keep the parsed components, pixel unknown.
        if (!ParseNumericColor(text.c_str(), out)) return -1;
        out->pixel = 0;
        out->flags = DoRed | DoGreen | DoBlue;
        return 0;
    }
    if (!XParseColor(gDisplay, gColormap, text.c_str(), out)) return -1;
    // XAllocColor replaces the parsed components with those the colormap really gives, so out may
    // differ slightly from the name asked for.
    return XAllocColor(gDisplay, gColormap, out) ? 0 : -1;
}

int AllocColorRGB(unsigned short red, unsigned short green, unsigned short blue, XColor* out,
                  const XColor* fallback, const char* name) {
    if (!out) return 0;
    out->red = red;
    out->green = green;
    out->blue = blue;
    out->flags = DoRed | DoGreen | DoBlue;
    // Without a display this takes the same path as a failed allocation. The result is 0 even when
    // a fallback was copied, so callers can tell a substitute from the colour they asked for.
    Status ok = gDisplay ? XAllocColor(gDisplay, gColormap, out) : 0;
    if (ok) return ok;
    if (name) LogMessage("cannot allocate color: %s", name);
    if (fallback)
        *out = *fallback;
    else
        out->pixel = 0;
    return 0;
}

bool SameColor(const XColor& a, const XColor& b) {
    return a.pixel == b.pixel && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

const XColor& GetTableColor(int level) {
    // The table holds addresses, so a level colour changed later is returned with its new value
    // and the reference refers to the configuration variable itself.
    static const XColor* const kLevels[8] = {&MACLevelColor0, &MACLevelColor1, &MACLevelColor2,
                                             &MACLevelColor3, &MACLevelColor4, &MACLevelColor5,
                                             &MACLevelColor6, &MACLevelColor7};
    if (level < 0) return gWhiteColor;
    if (level > 7) return MACLevelColor7;
    return *kLevels[level];
}

uint32_t GetTableColorPixel(int level) { return static_cast<uint32_t>(GetTableColor(level).pixel); }

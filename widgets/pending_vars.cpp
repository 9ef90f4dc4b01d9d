/*
 * Resolves a colour name to an XColor, trying the built-in table first so that its names never
 * reach the server's colour database. With a display open, other names go through Xlib's parser,
 * and both routes end in an allocation in gColormap. Without one, ParseNumericColor handles the
 * "#" and "rgb:" forms, using HexComponent for each channel.
 */
#include "widgets/pending_vars.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/globals.h"

namespace {

// Channels have 16 bits, as in XColor; each table value is an 8-bit one with its byte repeated,
// 0xc0 becoming 0xc0c0.
struct Preset {
    const char* name;
    unsigned short r, g, b;
};

// Built-in names, in the order they are compared.
const Preset kPresets[] = {
    {"mzgray", 0xc0c0, 0xc0c0, 0xc0c0},        {"mzdarkgray", 0x6060, 0x6060, 0x6060},
    {"mzgrey", 0xc0c0, 0xc0c0, 0xc0c0},        {"mzdarkgrey", 0x6060, 0x6060, 0x6060},
    {"mzblue", 0x0000, 0x0000, 0x8080},        {"mzlightblue", 0xa6a6, 0xcaca, 0xf0f0},
    {"mzroyalblue", 0x3a3a, 0x6e6e, 0xa5a5},   {"mzyellow", 0xf5f5, 0xdbdb, 0x9595},
    {"mzlightyellow", 0xffff, 0xffff, 0xe1e1},
};

// Scales a run of 1-4 hex digits to 16 bits.
bool HexComponent(const char* s, int n, unsigned short* out) {
    // Also turns away the empty component of a name such as "rgb:/0/0".
    if (n < 1 || n > 4) return false;
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(s[i]))
                                      ? s[i] - '0'
                                      : std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10);
    }
    // The largest value of n digits maps to 65535: "a" gives 10 * 65535 / 15 = 0xaaaa, and "80"
    // gives 128 * 65535 / 255 = 0x8080. Even four digits keep the product within 32 bits.
    unsigned max = (1u << (4 * n)) - 1;
    *out = static_cast<unsigned short>(v * 65535u / max);
    return true;
}

// The numeric forms of Xlib's parser, for use without a display.
bool ParseNumericColor(const char* name, XColor* out) {
    if (name[0] == '#') {
        const char* h = name + 1;
        int len = static_cast<int>(std::strlen(h));
        // Three equal runs of one to four digits are accepted.
        if (len == 0 || len % 3 || len > 12) return false;
        int n = len / 3;
        // "#rgb" forms repeat the digits into the high bits.
        unsigned short c[3];
        for (int i = 0; i < 3; ++i) {
            unsigned short v;
            if (!HexComponent(h + i * n, n, &v)) return false;
            c[i] = v;
        }
        // The result is written only once all three channels have parsed, so a failure leaves it
        // untouched.
        out->red = c[0];
        out->green = c[1];
        out->blue = c[2];
        return true;
    }
    if (std::strncmp(name, "rgb:", 4) == 0) {
        const char* p = name + 4;
        unsigned short c[3];
        for (int i = 0; i < 3; ++i) {
            // Searching for the terminator makes the third component run to the end of the string,
            // so a further slash lands inside it and fails as a non-digit.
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
    // Removes one pair of enclosing quotes; the length check keeps a lone quote from counting as
    // both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    for (const Preset& p : kPresets) {
        if (text == p.name) {
            out->red = p.r;
            out->green = p.g;
            out->blue = p.b;
            out->flags = DoRed | DoGreen | DoBlue;
            // The allocation sets the pixel and may replace the components with those the colormap
            // really provides.
            if (gDisplay && !XAllocColor(gDisplay, gColormap, out)) return -1;
            return 0;
        }
    }
    if (!gDisplay) {
        // No server to ask: keep the parsed components, pixel unknown.
        if (!ParseNumericColor(text.c_str(), out)) return -1;
        out->pixel = 0;
        out->flags = DoRed | DoGreen | DoBlue;
        return 0;
    }
    if (!XParseColor(gDisplay, gColormap, text.c_str(), out)) return -1;
    return XAllocColor(gDisplay, gColormap, out) ? 0 : -1;
}

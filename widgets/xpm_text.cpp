/*
 * Turns XPM source text into checked strings and those into pixels. ParseXpmText pulls the quoted
 * strings one after another through NextXpmString, which advances a shared cursor and remaining
 * count. It has ParseXpmHeader read the first string, and copies colour lines and rows into an
 * XpmArray once the counts are known to fit the text. XpmToArgb then needs only that array: it
 * maps each pixel key to the colour LineColour picks from its line, and looks up the rows in that
 * map.
 */
#include "widgets/xpm_text.h"

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

bool NextXpmString(const char** cursor, size_t* remaining, const char** start, size_t* length) {
    const char* p = *cursor;
    size_t n = *remaining;
    while (n > 0 && *p != '"') ++p, --n;
    if (n == 0) return false;
    ++p, --n;  // opening quote
    const char* s = p;
    while (n > 0 && *p != '"') ++p, --n;
    if (n == 0) return false;
    *start = s;
    *length = static_cast<size_t>(p - s);
    ++p, --n;  // closing quote
    // The cursor moves only on success. For the five characters "ab", it stops at the comma with
    // length 2; without the comma nothing is left after the closing quote and the string is
    // refused.
    if (n == 0) return false;
    *cursor = p;
    *remaining = n;
    return true;
}

// Text behind the fourth number is ignored, so "16 16 2 1 0 0" gives 16, 16, 2 and 1.
bool ParseXpmHeader(const char* text, size_t length, int values[4]) {
    size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
        bool negative = false;
        if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        size_t digits = 0;
        int64_t v = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i] - '0');
            // Checked after every digit, so v stays far inside 64 bits however long the number is.
            if (v > INT_MAX) return false;
            ++i, ++digits;
        }
        if (digits == 0) return false;
        values[k] = static_cast<int>(negative ? -v : v);
        // Numbers are separated by blanks.
        if (k < 3 && (i >= length || (text[i] != ' ' && text[i] != '\t'))) return false;
    }
    return true;
}

namespace {
// libXpm walks the strings up to the counts it was told, so a NUL inside
// one would end it early.
bool HasNul(const char* s, size_t n) { return std::memchr(s, '\0', n) != nullptr; }
}  // namespace

bool ParseXpmText(const char* text, size_t length, XpmArray* out, size_t minHeader) {
    if (!text || !out) return false;
    const char* cursor = text;
    size_t remaining = length;
    const char* s;
    size_t n;
    if (!NextXpmString(&cursor, &remaining, &s, &n) || n < minHeader || HasNul(s, n)) return false;
    int v[4];
    if (!ParseXpmHeader(s, n, v)) return false;
    // The header reader accepts zero and negative numbers; they are refused here, before they
    // become sizes and loop counts.
    for (int x : v)
        if (x < 1) return false;
    const int64_t width = v[0], height = v[1], colors = v[2], cpp = v[3];
    // Every string takes at least its two quotes; every row width x cpp
    // characters more.
    const int64_t rest = static_cast<int64_t>(remaining);
    // This also bounds the reserve below: 16 colours and 16 rows need at least 64 characters of
    // remaining text.
    if (colors + height > rest / 2) return false;
    // The product of two ints fits in 64 bits, and the height is multiplied in only after width x
    // cpp has proved no larger than the text.
    if (width * cpp > rest || width * cpp * height > rest) return false;
    if (colors * cpp > rest) return false;

    // Up to here a failure leaves out untouched; a bad string further down empties the strings but
    // keeps these four numbers.
    out->width = v[0], out->height = v[1], out->colors = v[2], out->cpp = v[3];
    out->strings.clear();
    out->strings.reserve(static_cast<size_t>(colors + height + 1));
    // Four positive ints take at most 43 characters with their blanks, so the header is never cut.
    char header[80];
    std::snprintf(header, sizeof header, "%d %d %d %d", v[0], v[1], v[2], v[3]);
    out->strings.emplace_back(header);
    for (int64_t i = 0; i < colors; ++i) {
        // A colour line may be longer than cpp, as the key and colour follow its pixel characters;
        // a row must match exactly.
        if (!NextXpmString(&cursor, &remaining, &s, &n) || static_cast<int64_t>(n) < cpp ||
            HasNul(s, n)) {
            out->strings.clear();
            return false;
        }
        out->strings.emplace_back(s, n);
    }
    const size_t rowLength = static_cast<size_t>(width * cpp);
    for (int64_t i = 0; i < height; ++i) {
        if (!NextXpmString(&cursor, &remaining, &s, &n) || n != rowLength || HasNul(s, n)) {
            out->strings.clear();
            return false;
        }
        out->strings.emplace_back(s, n);
    }
    return true;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rgb", "#rrggbb", "#rrrgggbbb" or "#rrrrggggbbbb" as 0xRRGGBB.
bool HexColour(const std::string& s, uint32_t* rgb) {
    // The caller passes a string that starts with "#"; on an empty one this subtraction would wrap
    // round.
    size_t digits = s.size() - 1;
    if (digits == 0 || digits % 3 != 0 || digits > 12) return false;
    size_t n = digits / 3;
    uint32_t out = 0;
    // Channel c starts at 1 + c * n: in "#123456" n is 2, and green is read from positions 3 and
    // 4.
    for (size_t c = 0; c < 3; ++c) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            int d = HexDigit(s[1 + c * n + i]);
            if (d < 0) return false;
            v = v << 4 | static_cast<uint32_t>(d);
        }
        // The top eight bits of the channel.
        v = n >= 2 ? v >> (4 * (n - 2)) : v * 0x11;
        // One digit is doubled, f becoming 0xFF; of three, 0xABC gives 0xAB. Red goes in first and
        // ends up in the top byte.
        out = out << 8 | (v & 0xFF);
    }
    *rgb = out;
    return true;
}

bool IsColourKey(const std::string& t) {
    return t == "c" || t == "m" || t == "g" || t == "g4" || t == "s";
}

// The colour of a colour line's text after its pixel characters: the
// value of the "c" key, else of "g", "g4" or "m".
uint32_t LineColour(const char* text, size_t length, XpmColourLookup lookup) {
    std::string values[5];  // c, g, g4, m, s
    std::string* current = nullptr;
    size_t i = 0;
    while (i < length) {
        while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < length && text[i] != ' ' && text[i] != '\t') ++i;
        if (start == i) break;
        std::string token(text + start, i - start);
        if (IsColourKey(token)) {
            // The index is also the order of preference in the loop below.
            int k = token == "c" ? 0 : token == "g" ? 1 : token == "g4" ? 2 : token == "m" ? 3 : 4;
            current = &values[k];
            // A key given twice keeps only its last value.
            current->clear();
        } else if (current) {
            // Names of several words are joined again with single blanks, as in "light blue";
            // words before the first key are dropped.
            if (!current->empty()) *current += ' ';
            *current += token;
        }
    }
    // Stops before index 4: the "s" value is collected only to keep its words out of the colours.
    for (int k = 0; k < 4; ++k) {
        const std::string& v = values[k];
        if (v.empty()) continue;
        uint32_t rgb = 0;
        // Zero has no alpha, unlike black, which is returned as 0xFF000000.
        if (strcasecmp(v.c_str(), "none") == 0) return 0;
        if (v[0] == '#') {
            if (!HexColour(v, &rgb)) rgb = 0;
        } else if (!lookup || !lookup(v.c_str(), &rgb)) {
            rgb = 0;
        }
        return 0xFF000000u | (rgb & 0xFFFFFFu);
    }
    return 0xFF000000u;
}

}  // namespace

bool XpmToArgb(const XpmArray& xpm, XpmColourLookup lookup, std::vector<uint32_t>* pixels) {
    // With the string count proved here, the indexing below needs no further bounds checks.
    if (!pixels || xpm.cpp < 1 || xpm.width < 1 || xpm.height < 1 ||
        xpm.strings.size() != static_cast<size_t>(1) + xpm.colors + xpm.height)
        return false;
    const size_t cpp = static_cast<size_t>(xpm.cpp);
    std::unordered_map<std::string, uint32_t> table;
    for (int i = 0; i < xpm.colors; ++i) {
        const std::string& line = xpm.strings[static_cast<size_t>(1 + i)];
        if (line.size() < cpp) return false;
        // When two lines define the same pixel characters, the later one wins.
        table[line.substr(0, cpp)] = LineColour(line.data() + cpp, line.size() - cpp, lookup);
    }
    pixels->assign(static_cast<size_t>(xpm.width) * static_cast<size_t>(xpm.height), 0);
    std::string key(cpp, ' ');
    size_t at = 0;
    for (int y = 0; y < xpm.height; ++y) {
        const std::string& row = xpm.strings[static_cast<size_t>(1 + xpm.colors + y)];
        if (row.size() != cpp * static_cast<size_t>(xpm.width)) return false;
        // Steps by whole pixels: with cpp 2 and width 3, x is 0, 2 and 4.
        for (size_t x = 0; x < row.size(); x += cpp) {
            key.assign(row, x, cpp);
            auto it = table.find(key);
            if (it == table.end()) {
                pixels->clear();
                return false;
            }
            (*pixels)[at++] = it->second;
        }
    }
    return true;
}

#include "widgets/xpm_text.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
    if (n == 0) return false;
    *cursor = p;
    *remaining = n;
    return true;
}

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

bool ParseXpmText(const char* text, size_t length, XpmArray* out) {
    if (!text || !out) return false;
    const char* cursor = text;
    size_t remaining = length;
    const char* s;
    size_t n;
    if (!NextXpmString(&cursor, &remaining, &s, &n) || n < 8 || HasNul(s, n)) return false;
    int v[4];
    if (!ParseXpmHeader(s, n, v)) return false;
    for (int x : v)
        if (x < 1) return false;
    const int64_t width = v[0], height = v[1], colors = v[2], cpp = v[3];
    // Every string takes at least its two quotes; every row width x cpp
    // characters more.
    const int64_t rest = static_cast<int64_t>(remaining);
    if (colors + height > rest / 2) return false;
    if (width * cpp > rest || width * cpp * height > rest) return false;
    if (colors * cpp > rest) return false;

    out->width = v[0], out->height = v[1], out->colors = v[2], out->cpp = v[3];
    out->strings.clear();
    out->strings.reserve(static_cast<size_t>(colors + height + 1));
    char header[80];
    std::snprintf(header, sizeof header, "%d %d %d %d", v[0], v[1], v[2], v[3]);
    out->strings.emplace_back(header);
    for (int64_t i = 0; i < colors; ++i) {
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

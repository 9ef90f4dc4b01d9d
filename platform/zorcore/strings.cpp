// String lists on List<char> and small text conversions.
#include "zorcore/strings.h"

#include <strings.h>

#include <cstring>
#include <string>

char* ZorStrDup(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* c = new char[n + 1];
    std::memcpy(c, s, n + 1);
    return c;
}

// Null items are skipped and not counted, so the answer can be lower than the number of nodes. The
// copies are separate arrays: freeing one list leaves the other intact.
int CopyStringList(List<char>* dst, const List<char>* src) {
    if (!dst || !src) return 0;
    int n = 0;
    for (ListNode<char>* node = src->head; node; node = node->next) {
        if (!node->item) continue;
        dst->InsertTail(ZorStrDup(node->item));
        ++n;
    }
    return n;
}

// The answer is the stored string itself, not a copy, so the caller must not free it while the
// list still holds it.
char* ListFindString(List<char>* list, const char* s, bool ignoreCase) {
    if (!list || !s) return nullptr;
    for (ListNode<char>* node = list->head; node; node = node->next) {
        if (!node->item) continue;
        if (ignoreCase ? strcasecmp(node->item, s) == 0 : std::strcmp(node->item, s) == 0)
            return node->item;
    }
    return nullptr;
}

int ListFromString(List<char>* list, const char* text, char separator, bool escaped) {
    if (!list || !text || !*text) return 0;
    int n = 0;
    std::string piece;
    // The loop has no end test because the NUL must also pass through the body: it closes the last
    // piece. "a;b;" with ';' therefore gives three pieces, the last one empty.
    for (const char* p = text;; ++p) {
        // This comes before the separator test, so an escaped separator stays inside its piece. A
        // lone backslash at the end of the text has nothing to escape and is kept.
        if (escaped && *p == '\\' && p[1]) {
            piece += *++p;
            continue;
        }
        if (*p == separator || *p == '\0') {
            list->InsertTail(ZorStrDup(piece.c_str()));
            ++n;
            piece.clear();
            if (*p == '\0') break;
            continue;
        }
        piece += *p;
    }
    return n;
}

bool ListToString(const List<char>* list, char* out, size_t size, char separator, bool escaped) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!list) return true;
    size_t len = 0;
    bool first = true;
    for (ListNode<char>* node = list->head; node; node = node->next) {
        std::string piece;
        if (!first) piece += separator;
        for (const char* p = node->item ? node->item : ""; *p; ++p) {
            if (escaped && (*p == separator || *p == '\\')) piece += '\\';
            piece += *p;
        }
        // The separator is already part of piece, so an entry goes in whole or not at all, and out
        // never ends in a dangling separator.
        if (len + piece.size() + 1 > size) return false;
        std::memcpy(out + len, piece.data(), piece.size());
        len += piece.size();
        out[len] = '\0';
        first = false;
    }
    return true;
}

void FreeStringList(List<char>* list) {
    if (list) list->Clear(true, true);
}

bool isValidUtf8(const char* s, int len) {
    if (!s) return false;
    const unsigned char* p = (const unsigned char*)s;
    // A null end marks NUL-terminated input; with a given length, a NUL byte inside counts as an
    // ordinary character.
    const unsigned char* end = len < 0 ? nullptr : p + len;
    while (end ? p < end : *p) {
        unsigned c = *p;
        int more;
        // The smallest code point that needs this sequence length; a lower result means an
        // overlong form, such as C0 80 for 0.
        unsigned min;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // In NUL-terminated input the NUL itself fails the 10xxxxxx test, so a sequence cut
            // short never reads beyond the end.
            if ((end && p >= end) || (*p & 0xC0) != 0x80) return false;
            c = (c << 6) | (*p & 0x3F);
        }
        // Rejects overlong forms, values above the Unicode range and the UTF-16 surrogates.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    }
    return true;
}

namespace {

// KOI8-R bytes of the Cyrillic letters U+0410..U+044F, then Ё and ё.
const unsigned char kKoiUpper[32] = {
    0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
    0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE, 0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC, 0xE0, 0xF1};

int KoiOf(unsigned cp) {
    if (cp < 0x80) return (int)cp;
    if (cp >= 0x410 && cp <= 0x42F) return kKoiUpper[cp - 0x410];
    // Small letters lie 0x20 below their capitals in KOI8-R, so one table serves both: U+0430
    // takes 0xE1 and gives 0xC1.
    if (cp >= 0x430 && cp <= 0x44F) return kKoiUpper[cp - 0x430] - 0x20;
    if (cp == 0x401) return 0xB3;
    if (cp == 0x451) return 0xA3;
    return '?';
}

}  // namespace

bool utf2koi(const char* in, char* out, size_t size) {
    if (!out || size == 0) return false;
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)(in ? in : "");
    while (*p && n + 1 < size) {
        unsigned c = *p++;
        if (c >= 0x80) {
            int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
            // Leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
            // following bytes. D0 90 becomes 0x10, then 0x410.
            c &= 0x3F >> more;
            for (int i = 0; i < more && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
            // A stray byte becomes a code point that KoiOf doesn't know, so it comes out as '?'.
            if (more == 0) c = 0xFFFD;
        }
        out[n++] = (char)KoiOf(c);
    }
    out[n] = '\0';
    return *p == '\0';
}

bool isEscapedUtf8(const char* in, char* out, size_t size) {
    if (!in || !out || size == 0) return false;
    size_t n = 0;
    bool decoded = false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (const char* p = in; *p; ++p) {
        if (n + 1 >= size) return false;
        // The tests run left to right and stop at the NUL, so a '%' near the end is copied as it
        // is.
        if (*p == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
            char c = (char)(hex(p[1]) * 16 + hex(p[2]));
            // A decoded NUL would cut the result short, so %00 fails the whole text.
            if (c == '\0') return false;
            out[n++] = c;
            p += 2;
            decoded = true;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
    return decoded && isValidUtf8(out);
}

const char* fileNameExtension(const char* name, int maxLen) {
    if (!name) return nullptr;
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    // A leading dot marks a hidden file, not an extension: ".profile" gives null, while "a.tar.gz"
    // gives "gz".
    if (!dot || dot == base) return nullptr;
    size_t len = std::strlen(dot + 1);
    if (len == 0 || (int)len > maxLen) return nullptr;
    return dot + 1;
}

// The pieces of a dropped URI list: decoding a piece to its path, the
// outgoing file URIs and the places of the dropped icons.
#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/drop_uris.h"
#include "zorcore/strings.h"

namespace {

// Both letter cases count. The -1 for other characters lets the decoders spot a broken escape by
// its sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool KoiLocale(const char* locale) { return locale && strcasestr(locale, "koi"); }

// The zero-filled buffer has one byte more than the UTF-8 text, for the terminator; the resize
// then cuts the result at its first NUL.
std::string ToKoi(const std::string& utf8) {
    std::string out(utf8.size() + 1, '\0');
    utf2koi(utf8.c_str(), out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The escapes decoded; false for a '%' without two hexadecimal digits or
// for an escaped NUL, either of which would name another file.
bool StrictDecode(std::string_view text, std::string* out) {
    // An escape needs two characters after the '%', so "a%4" is refused (i is 1, and 1 + 2 reaches
    // the size 3). On false, out is left untouched.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' &&
            (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0 ||
             (text[i + 1] == '0' && text[i + 2] == '0')))
            return false;
    *out = PercentDecode(text);
    return true;
}

// Empty when the path can't be resolved, for example because it doesn't exist.
std::string RealPath(const std::string& p) {
    char out[PATH_MAX];
    return realpath(p.c_str(), out) ? out : "";
}

}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int hi = -1, lo = -1;
        // A '%' too near the end leaves both values at -1 and is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            hi = HexValue(text[i + 1]);
            lo = HexValue(text[i + 2]);
        }
        if (hi >= 0 && lo >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, 'A'. Decoding is a single pass: "%2541" becomes "%41"
            // and not 'A'.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string FileUri(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // The bytes must be unsigned: the shift below then gives an index from 0 to 15 for bytes above
    // 127 too, so 0xE9 becomes "%E9".
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || std::strchr("/-._~", c);
        // strchr also finds the terminator of its set, so a NUL byte has to be ruled out
        // separately.
        if (keep && c) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string DropPiecePath(const std::string& piece, int kind, const char* locale,
                          bool (*exists)(const char* path)) {
    std::string path = piece;
    if (kind == 3 || kind == 4) {
        // Kinds 3 and 4 get the piece back unchanged, prefix included, when it names a file as it
        // stands or after its first five characters. Otherwise the whole piece is decoded below.
        if ((piece.size() > 5 && exists(piece.c_str() + 5)) || exists(piece.c_str())) return piece;
    } else if (piece.size() > 5 && piece.compare(0, 5, "file:") == 0) {
        size_t start = 5;
        while (start + 1 < piece.size() && piece[start] == '/' && piece[start + 1] == '/') ++start;
        path = piece.substr(start);
        // The literal name is tried before decoding, so an existing file really called "a%20b" is
        // not mistaken for "a b".
        if (exists(path.c_str())) return path;
    }
    std::string decoded = path;
    if (path.find('%') != std::string::npos && !StrictDecode(path, &decoded)) return "";
    if (KoiLocale(locale)) return isValidUtf8(decoded.c_str()) ? ToKoi(decoded) : decoded;
    // The escapes name bytes, whether or not they make UTF-8 (a name in
    // another encoding arrives as %FF and the like).
    return decoded;
}

bool DropSourceRefused(const std::string& path, const std::string& destination) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name == "/") return true;
    const std::string real = RealPath(path), into = RealPath(destination);
    // A path that can't be resolved is not refused here.
    if (real.empty() || into.empty()) return false;
    if (real == into || real == "/") return true;
    // The slash test keeps siblings apart: "/home/a" is a parent of "/home/a/b" but not of
    // "/home/ab". The root needs its own test above, as its slash is already part of the prefix.
    return into.compare(0, real.size(), real) == 0 && into[real.size()] == '/';
}

Point DroppedIconPlace(const Point& drop, int index, int iconSize, int vSpacing, int hSpacing,
                       int workAreaHeight) {
    const int64_t firstY = drop.y - iconSize, step = iconSize + vSpacing;
    // Rounded up, so every icon whose top lies above the height counts. With firstY 52, step 64
    // and height 300 it is 311 / 64 = 4, with tops at 52, 116, 180 and 244; index 5 then goes to
    // column 1, row 1. The fallback to 1 lays the icons out in a row and avoids dividing by zero.
    const int64_t perColumn =
        firstY >= workAreaHeight || step < 1 ? 1 : (workAreaHeight - firstY + step - 1) / step;
    const int64_t column = index / perColumn, row = index % perColumn;
    return Point{static_cast<int>(drop.x - iconSize + column * (iconSize + hSpacing)),
                 static_cast<int>(firstY + row * step)};
}

std::vector<Point> DroppedIconPlaces(const Point& drop, int count, int iconSize, int vSpacing,
                                     int hSpacing, int workAreaHeight) {
    std::vector<Point> places;
    for (int i = 0; i < count; ++i)
        places.push_back(DroppedIconPlace(drop, i, iconSize, vSpacing, hSpacing, workAreaHeight));
    return places;
}

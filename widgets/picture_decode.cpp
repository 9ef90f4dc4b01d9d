#include "widgets/picture_decode.h"

#include <Imlib2.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/image_file.h"
#include "widgets/pixmap_ops.h"

namespace {

uint32_t Be16(const unsigned char* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[1] << 8 | p[0]); }
uint32_t Be32(const unsigned char* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le32(const unsigned char* p) { return Le16(p + 2) << 16 | Le16(p); }

bool SizeOk(long long w, long long h) {
    return w >= 1 && h >= 1 && w <= kMaxPixmapSide && h <= kMaxPixmapSide &&
           w * h <= kMaxImagePixels;
}

bool Starts(const unsigned char* d, size_t n, const char* magic, size_t m) {
    return n >= m && std::memcmp(d, magic, m) == 0;
}

// How far into the bytes a mention of XPM makes them XPM text: well past
// where any XPM reader looks for its comment.
constexpr size_t kXpmSniffBytes = 4096;

bool LooksLikeSvg(const unsigned char* d, size_t n) {
    size_t i = 0;
    if (Starts(d, n, "\xEF\xBB\xBF", 3)) i = 3;
    while (i < n && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
    if (i >= n || d[i] != '<') return false;
    size_t limit = n < kXpmSniffBytes ? n : kXpmSniffBytes;
    return memmem(d + i, limit - i, "<svg", 4) != nullptr;
}

// The size in the header of each format, so that a picture announcing
// more pixels than can be shown is refused before anything is decoded.
// Also walks the chunks: Imlib2's reader of PNG data in memory reads past
// the end of a truncated stream, so only a file whose chunks are all there,
// up to the end chunk, gets to it.
bool PngSize(const unsigned char* d, size_t n, long long* w, long long* h) {
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    *w = Be32(d + 16), *h = Be32(d + 20);
    size_t at = 8;
    while (n - at >= 12) {
        size_t length = Be32(d + at);
        if (length > n - at - 12) return false;
        if (std::memcmp(d + at + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}

bool JpegSize(const unsigned char* d, size_t n, long long* w, long long* h) {
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return false;
        unsigned m = d[i + 1];
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            i += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return false;  // no frame header before the data
        uint32_t length = Be16(d + i + 2);
        bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (i + 9 > n || length < 7) return false;
            *h = Be16(d + i + 5), *w = Be16(d + i + 7);
            return true;
        }
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

// The screen and every frame: the decoder allocates a frame's own size.
// The blocks are walked to the end, so that a truncated stream is refused.
bool GifSize(const unsigned char* d, size_t n, long long* w, long long* h) {
    if (n < 13) return false;
    *w = Le16(d + 6), *h = Le16(d + 8);
    size_t at = 13;
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);
    auto skipSubBlocks = [&]() {
        while (at < n && d[at] != 0) at += 1 + d[at];
        if (at >= n) return false;
        ++at;
        return true;
    };
    while (at < n) {
        unsigned char b = d[at];
        if (b == 0x3B) return true;
        if (b == 0x21) {
            at += 2;
            if (at > n || !skipSubBlocks()) return false;
        } else if (b == 0x2C) {
            if (n - at < 11) return false;
            if (!SizeOk(Le16(d + at + 5), Le16(d + at + 7))) return false;
            unsigned flags = d[at + 9];
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            ++at;  // code size
            if (at > n || !skipSubBlocks()) return false;
        } else {
            return false;
        }
    }
    return false;
}

bool WebpSize(const unsigned char* d, size_t n, long long* w, long long* h) {
    if (n < 30) return false;
    if (std::memcmp(d + 12, "VP8X", 4) == 0) {
        *w = 1 + (Le16(d + 24) | d[26] << 16), *h = 1 + (Le16(d + 27) | d[29] << 16);
        return true;
    }
    if (std::memcmp(d + 12, "VP8L", 4) == 0) {
        uint32_t b = Le32(d + 21);
        *w = 1 + (b & 0x3FFF), *h = 1 + ((b >> 14) & 0x3FFF);
        return true;
    }
    if (std::memcmp(d + 12, "VP8 ", 4) == 0) {
        *w = Le16(d + 26) & 0x3FFF, *h = Le16(d + 28) & 0x3FFF;
        return true;
    }
    return false;
}

bool TiffSize(const unsigned char* d, size_t n, long long* w, long long* h) {
    if (n < 8) return false;
    bool le = d[0] == 'I';
    auto u16 = [&](size_t at) { return le ? Le16(d + at) : Be16(d + at); };
    auto u32 = [&](size_t at) { return le ? Le32(d + at) : Be32(d + at); };
    size_t ifd = u32(4);
    if (ifd > n || n - ifd < 2) return false;
    size_t count = u16(ifd);
    *w = *h = -1;
    for (size_t k = 0; k < count; ++k) {
        size_t e = ifd + 2 + 12 * k;
        if (e > n || n - e < 12) return false;
        uint32_t tag = u16(e), type = u16(e + 2);
        long long v = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : -1;
        if (tag == 256) *w = v;
        if (tag == 257) *h = v;
    }
    return *w >= 0 && *h >= 0;
}

// P1 to P6: magic, then width and height in ASCII, comments allowed.
bool PnmSize(const unsigned char* d, size_t n, long long* w, long long* h) {
    size_t i = 2;
    long long v[2];
    for (long long& x : v) {
        for (;;) {
            while (i < n && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
            if (i < n && d[i] == '#') {
                while (i < n && d[i] != '\n') ++i;
                continue;
            }
            break;
        }
        if (i >= n || d[i] < '0' || d[i] > '9') return false;
        x = 0;
        while (i < n && d[i] >= '0' && d[i] <= '9') {
            x = x * 10 + (d[i++] - '0');
            if (x > kMaxPixmapSide) return false;
        }
    }
    *w = v[0], *h = v[1];
    return true;
}

const char* HintName(PictureFormat f) {
    switch (f) {
        case PICTURE_PNG:
            return "picture.png";
        case PICTURE_JPEG:
            return "picture.jpg";
        case PICTURE_GIF:
            return "picture.gif";
        case PICTURE_ICO:
            return "picture.ico";
        case PICTURE_TIFF:
            return "picture.tiff";
        case PICTURE_WEBP:
            return "picture.webp";
        case PICTURE_SVG:
            return "picture.svg";
        case PICTURE_PNM:
            return "picture.pnm";
        default:
            return nullptr;
    }
}

void* DecodeXpm(const unsigned char* data, size_t size, XpmColourLookup lookup) {
    XpmArray xpm;
    // Files take any header that holds the four numbers.
    if (!ParseXpmText(reinterpret_cast<const char*>(data), size, &xpm, 7) ||
        !SizeOk(xpm.width, xpm.height))
        return nullptr;
    std::vector<uint32_t> pixels;
    if (!XpmToArgb(xpm, lookup, &pixels)) return nullptr;
    Imlib_Image picture =
        imlib_create_image_using_copied_data(xpm.width, xpm.height, pixels.data());
    if (!picture) return nullptr;
    imlib_context_set_image(picture);
    imlib_image_set_has_alpha(1);
    return picture;
}

// Loaders of the formats that DecodePicture lets through.
const char* const kLoaders[] = {"png", "jpeg", "gif", "tiff", "webp", "svg", "pnm"};

// A 1 x 1 PNG: its loading makes Imlib2 read the loader folder.
const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

bool RestrictImlibLoaders(const char* systemLoaders, const char* privateDir) {
    if (!systemLoaders || !privateDir || !*privateDir) return false;
    mkdir(privateDir, 0700);
    struct stat st;
    if (lstat(privateDir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077))
        return false;
    const std::string dir = privateDir;
    // Where the link of a name should point, empty for a name not wanted.
    auto wanted = [&](const std::string& entry) {
        for (const char* name : kLoaders)
            if (entry == std::string(name) + ".so") return std::string(systemLoaders) + "/" + entry;
        return std::string();
    };
    // Another dar-od of the user may be reading the folder at this moment
    // (Imlib2 lists it in two passes): links that are right stay, only
    // others go.
    if (DIR* d = opendir(privateDir)) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const std::string path = dir + "/" + e->d_name, to = wanted(e->d_name);
            char target[PATH_MAX];
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            if (to.empty() || n < 0 || std::string(target, static_cast<size_t>(n)) != to ||
                access(to.c_str(), R_OK) != 0)
                unlink(path.c_str());
        }
        closedir(d);
    }
    int linked = 0;
    for (const char* name : kLoaders) {
        const std::string from = std::string(systemLoaders) + "/" + name + ".so";
        if (access(from.c_str(), R_OK) != 0) continue;
        const std::string link = dir + "/" + name + ".so";
        char target[PATH_MAX];
        ssize_t n = -1;
        if (symlink(from.c_str(), link.c_str()) == 0 ||
            (errno == EEXIST && (n = readlink(link.c_str(), target, sizeof target - 1)) >= 0 &&
             std::string(target, static_cast<size_t>(n)) == from))
            ++linked;
    }
    if (linked == 0) return false;
    // Imlib2 reads the folder once, at its first load; the variable is put
    // back at once so that programs started later see the usual loaders.
    const char* before = getenv("IMLIB2_LOADER_PATH");
    const std::string saved = before ? before : "";
    setenv("IMLIB2_LOADER_PATH", privateDir, 1);
    Imlib_Image probe = imlib_load_image_mem("probe.png", kTinyPng, sizeof kTinyPng);
    if (before)
        setenv("IMLIB2_LOADER_PATH", saved.c_str(), 1);
    else
        unsetenv("IMLIB2_LOADER_PATH");
    if (!probe) return false;
    imlib_context_set_image(probe);
    imlib_free_image();
    return true;
}

PictureFormat SniffPicture(const unsigned char* d, size_t n) {
    if (!d) return PICTURE_REFUSED;
    size_t head = n < kXpmSniffBytes ? n : kXpmSniffBytes;
    if (memmem(d, head, "XPM", 3)) return PICTURE_XPM;
    if (Starts(d, n, "\x89PNG\r\n\x1A\n", 8)) return PICTURE_PNG;
    if (Starts(d, n, "\xFF\xD8\xFF", 3)) return PICTURE_JPEG;
    if (Starts(d, n, "GIF87a", 6) || Starts(d, n, "GIF89a", 6)) return PICTURE_GIF;
    if (Starts(d, n, "BM", 2)) return PICTURE_BMP;
    if (Starts(d, n, "\0\0\1\0", 4) || Starts(d, n, "\0\0\2\0", 4)) return PICTURE_ICO;
    if (Starts(d, n, "II*\0", 4) || Starts(d, n, "MM\0*", 4)) return PICTURE_TIFF;
    if (n >= 12 && Starts(d, n, "RIFF", 4) && std::memcmp(d + 8, "WEBP", 4) == 0)
        return PICTURE_WEBP;
    if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
        (d[2] == ' ' || d[2] == '\t' || d[2] == '\r' || d[2] == '\n' || d[2] == '#'))
        return PICTURE_PNM;
    if (LooksLikeSvg(d, n)) return PICTURE_SVG;
    return PICTURE_REFUSED;
}

void* DecodePicture(const unsigned char* data, size_t size, XpmColourLookup lookup) {
    PictureFormat format = SniffPicture(data, size);
    if (format == PICTURE_REFUSED) return nullptr;
    if (format == PICTURE_XPM) return DecodeXpm(data, size, lookup);
    long long w = 1, h = 1;
    bool known = true;
    switch (format) {
        case PICTURE_PNG:
            known = PngSize(data, size, &w, &h);
            break;
        case PICTURE_JPEG:
            known = JpegSize(data, size, &w, &h);
            break;
        case PICTURE_GIF:
            known = GifSize(data, size, &w, &h);
            break;
        case PICTURE_BMP:
            // Imlib2's BMP reader divides by zero on some bit-field headers:
            // BMP is not decoded.
            known = false;
            break;
        case PICTURE_ICO:
            // Imlib2's ICO reader allocates from fields no header check
            // bounds (2 GB for a few hundred fuzzed bytes): ICO is not
            // decoded.
            known = false;
            break;
        case PICTURE_TIFF:
            known = TiffSize(data, size, &w, &h);
            break;
        case PICTURE_WEBP:
            known = WebpSize(data, size, &w, &h);
            break;
        case PICTURE_PNM:
            known = PnmSize(data, size, &w, &h);
            break;
        default:
            break;  // SVG is checked once it is drawn
    }
    if (!known || !SizeOk(w, h)) return nullptr;
    Imlib_Image picture = imlib_load_image_mem(HintName(format), data, size);
    if (!picture) return nullptr;
    imlib_context_set_image(picture);
    if (!SizeOk(imlib_image_get_width(), imlib_image_get_height()) ||
        !imlib_image_get_data_for_reading_only()) {
        imlib_free_image_and_decache();
        return nullptr;
    }
    return picture;
}

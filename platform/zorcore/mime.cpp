// MIME types of files: by the name's extension, and by a look at the file
// itself for what names don't tell.
#include "zorcore/mime.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "zorcore/strings.h"

const char xdg_mime_type_unknown[] = "application/octet-stream";

namespace {

struct ExtType {
    const char* ext;
    const char* type;
};

// Searched from the top without regard to case, so the first match wins. Extensions are written
// without the dot, and the answers are string literals that a caller must not free.
const ExtType kTypes[] = {
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"log", "text/x-log"},
    {"c", "text/x-csrc"},
    {"h", "text/x-chdr"},
    {"cpp", "text/x-c++src"},
    {"cc", "text/x-c++src"},
    {"hpp", "text/x-c++hdr"},
    {"py", "text/x-python"},
    {"sh", "application/x-shellscript"},
    {"csh", "application/x-csh"},
    {"ksh", "application/x-shellscript"},
    {"pl", "application/x-perl"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"xml", "application/xml"},
    {"json", "application/json"},
    {"js", "application/javascript"},
    {"md", "text/markdown"},
    {"csv", "text/csv"},
    {"desktop", "application/x-desktop"},
    {"ini", "text/plain"},
    {"conf", "text/plain"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"xpm", "image/x-xpixmap"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml-compressed"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ico", "image/vnd.microsoft.icon"},
    {"webp", "image/webp"},
    {"ppm", "image/x-portable-pixmap"},
    {"pgm", "image/x-portable-graymap"},
    {"pdf", "application/pdf"},
    {"ps", "application/postscript"},
    {"djvu", "image/vnd.djvu"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"rtf", "application/rtf"},
    {"zip", "application/zip"},
    {"tar", "application/x-tar"},
    {"gz", "application/gzip"},
    {"tgz", "application/x-compressed-tar"},
    {"bz2", "application/x-bzip"},
    {"xz", "application/x-xz"},
    {"7z", "application/x-7z-compressed"},
    {"rar", "application/vnd.rar"},
    {"deb", "application/vnd.debian.binary-package"},
    {"iso", "application/x-cd-image"},
    {"wav", "audio/x-wav"},
    {"au", "audio/basic"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/x-vorbis+ogg"},
    {"oga", "audio/ogg"},
    {"flac", "audio/flac"},
    {"mp4", "video/mp4"},
    {"mkv", "video/x-matroska"},
    {"avi", "video/x-msvideo"},
    {"webm", "video/webm"},
    {"mov", "video/quicktime"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"exe", "application/x-ms-dos-executable"},
};

}  // namespace

const char* xdg_mime_get_mime_type_from_file_name(const char* name) {
    const char* ext = fileNameExtension(name, 8);
    if (!ext) return xdg_mime_type_unknown;
    for (const auto& t : kTypes)
        if (strcasecmp(t.ext, ext) == 0) return t.type;
    return xdg_mime_type_unknown;
}

// Goes from cheap to costly: the kind of file from its mode, then its size, then its first bytes.
// The name's extension plays no part, so a caller that wants it too has to ask
// xdg_mime_get_mime_type_from_file_name itself.
const char* xdg_mime_get_mime_type_for_file(const char* path, struct stat* given) {
    if (!path) return xdg_mime_type_unknown;
    struct stat st;
    if (given) {
        // The status decides how links are seen: one filled by lstat gives "inode/symlink", one
        // filled by stat describes the target, and the open below then follows the link as well.
        st = *given;
    } else if (lstat(path, &st) != 0) {
        return xdg_mime_type_unknown;
    }
    // The special kinds must be answered before the open below, because opening a FIFO or a device
    // can block or have side effects.
    if (S_ISLNK(st.st_mode)) return "inode/symlink";
    if (S_ISDIR(st.st_mode)) return "inode/directory";
    if (S_ISFIFO(st.st_mode)) return "inode/fifo";
    if (S_ISSOCK(st.st_mode)) return "inode/socket";
    if (S_ISCHR(st.st_mode)) return "inode/chardevice";
    if (S_ISBLK(st.st_mode)) return "inode/blockdevice";
    // Files that report no size, as many in /proc do, also end here without being read.
    if (st.st_size == 0) return "application/x-zerosize";
    // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since its status was
    // taken, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return xdg_mime_type_unknown;
    unsigned char buf[512];
    // The buffer is not zero-terminated and may be partly filled, so everything below has to stay
    // within n bytes.
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n <= 0) return xdg_mime_type_unknown;
    // The length is tested first, so a file shorter than the magic never has unread bytes of buf
    // compared.
    auto starts = [&](const char* magic, size_t len) {
        return (size_t)n >= len && std::memcmp(buf, magic, len) == 0;
    };
    // The literal is split because E is a hex digit: written together, the \x escape would swallow
    // it.
    if (starts("\x7f"
               "ELF",
               4)) {
        // e_type 3 is a shared object, which is also how PIE programs look.
        bool exec = n > 16 && (buf[16] == 2 || (buf[16] == 3 && (st.st_mode & S_IXUSR)));
        // A PIE program with mode 0755 counts as executable, while a type 3 file with mode 0644
        // counts as a shared library.
        return exec ? "application/x-executable" : "application/x-sharedlib";
    }
    if (starts("#!", 2)) {
        std::string first((const char*)buf, (size_t)n);
        // Only the interpreter line is searched, so a word in the script's body can't decide.
        // Without a newline find gives npos and the whole text stays.
        first = first.substr(0, first.find('\n'));
        // A substring is enough, so "#!/usr/bin/env python3" is Python and "#!/bin/tcsh" matches
        // "csh". The plain shell answer must come last, as it takes whatever is left.
        if (first.find("python") != std::string::npos) return "text/x-python";
        if (first.find("perl") != std::string::npos) return "application/x-perl";
        if (first.find("csh") != std::string::npos) return "application/x-csh";
        return "application/x-shellscript";
    }
    if (starts("\x89PNG", 4)) return "image/png";
    if (starts("\xff\xd8\xff", 3)) return "image/jpeg";
    if (starts("GIF8", 4)) return "image/gif";
    if (starts("%PDF", 4)) return "application/pdf";
    // Office documents such as docx and odt are zip archives too and get this answer; only the
    // extension table tells them apart.
    if (starts("PK\x03\x04", 4)) return "application/zip";
    if (starts("\x1f\x8b", 2)) return "application/gzip";
    if (starts("BZh", 3)) return "application/x-bzip";
    if (starts("/* XPM */", 9)) return "image/x-xpixmap";
    // RIFF is a container: bytes 4 to 7 hold a size and bytes 8 to 11 the kind, hence the need for
    // 12 bytes. Other kinds, such as WebP, fall through.
    if (starts("RIFF", 4) && n >= 12 && std::memcmp(buf + 8, "WAVE", 4) == 0) return "audio/x-wav";
    if (starts("[Desktop Entry]", 15)) return "application/x-desktop";
    // A zero byte rules text out. A UTF-8 character has at most 4 bytes, so dropping up to 3 is
    // enough: if the read ends after two bytes of a three-byte character, the test passes at cut
    // 2.
    if (std::memchr(buf, 0, (size_t)n) == nullptr) {
        // Text when it is UTF-8 apart from a character cut at the end.
        for (int cut = 0; cut < 4 && n - cut > 0; ++cut)
            if (isValidUtf8((const char*)buf, (int)(n - cut))) return "text/plain";
    }
    return xdg_mime_type_unknown;
}

#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The longest log line, its prefix included and its newline not.
constexpr size_t kMaxLogLine = 255;

// Length of text cut to at most max bytes without splitting a UTF-8
// character: the cut moves back over continuation bytes.
size_t CutAtCharacter(const char* text, size_t len, size_t max) {
    if (len <= max) return len;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

// The prefix, the format and the newline are joined in a buffer of 256
// bytes first (a format that does not fit loses its end and its newline);
// the arguments are then formatted into that text, and the line is cut at
// 255 bytes (keeping its newline).
void LogMessage(const char* format, ...) {
    char fmt[256];
    std::snprintf(fmt, sizeof fmt, "dar-od: %s\n", format ? format : "");
    char line[4096];
    va_list ap;
    va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(line, sizeof line, fmt, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    size_t len = std::strlen(line);
    bool newline = len > 0 && line[len - 1] == '\n';
    size_t text = newline ? len - 1 : len;
    if (text > kMaxLogLine) {
        text = CutAtCharacter(line, text, kMaxLogLine);
        line[text] = '\n';
        line[text + 1] = '\0';
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

void AssertFailed(const char* file, int line) {
    const char* base = std::strrchr(file, '/');
    std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", base ? base + 1 : file, line);
}

#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The prefix, the format and the newline are joined in a buffer of 256
// bytes first (a format that does not fit loses its end and its newline);
// the arguments are then formatted into that text.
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
    std::fputs(line, stderr);
    std::fflush(stderr);
}

void AssertFailed(const char* file, int line) {
    const char* base = std::strrchr(file, '/');
    std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", base ? base + 1 : file, line);
}

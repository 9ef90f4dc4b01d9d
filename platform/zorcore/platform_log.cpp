/*
 * Writes one formatted line to standard error and flushes it, cutting texts beyond 2047 bytes.
 */
#include "zorcore/platform_log.h"

#include <errno.h>

#include <cstdarg>
#include <cstdio>

void ZorLog(const char* format, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text);
    std::fflush(stderr);
}

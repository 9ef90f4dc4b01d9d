// The log: one line per message on standard error, prefixed "dar-od: ".
#pragma once

void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Internal consistency check: prints the unit and line, and lets the
// operation continue.
void AssertFailed(const char* file, int line);
#define ZOR_ASSERT(cond)                               \
    do {                                               \
        if (!(cond)) AssertFailed(__FILE__, __LINE__); \
    } while (0)

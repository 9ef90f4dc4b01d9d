// Log lines of the platform layer: "<program>: <text>" on standard error.
// The layer is also linked into small companion programs, so it does not use
// the window manager's own log.
#pragma once

void ZorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

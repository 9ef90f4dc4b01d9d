// Reading files that come from outside (settings, sessions, includes,
// sounds): only a regular file is opened, without blocking on a FIFO or a
// device, and only up to a size bound. A file refused for what it is gets
// one log line naming it; a missing file is left to the caller.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Bound of the text files dar-od reads (rc, ini, session and state files).
constexpr size_t kMaxSettingsFileBytes = 4u << 20;
// Bound of a sound file.
constexpr size_t kMaxSoundFileBytes = 64u << 20;

// The whole file into out; false when it is missing, unreadable, no
// regular file or larger than maxBytes (the last two logged as
// "<what> <path> refused: <reason>").
bool ReadRegularFile(const char* path, size_t maxBytes, std::string* out, const char* what);

// A read stream on the file after the same checks (closed with fclose);
// null, with the same log line, when it is refused. On null, errno tells
// why (EINVAL no regular file, EFBIG too large, else the open's error).
FILE* OpenRegularFile(const char* path, size_t maxBytes, const char* what);

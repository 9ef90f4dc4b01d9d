// The one way dar-od (and its platform layer) replaces a file: the text goes
// into a temporary file in the same folder, is synced to disk and renamed
// over the old file, so that a failed or interrupted write never leaves a
// half-written file behind.
#pragma once
#include <sys/types.h>

#include <string>

// Writes text to path. An existing file keeps its permission bits; a new one
// gets newFileMode less the umask. On failure the old file is untouched, the
// temporary file is gone, errno tells why, and the result is false.
bool WriteFileAtomically(const std::string& path, const std::string& text,
                         mode_t newFileMode = 0644);

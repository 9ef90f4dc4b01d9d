// Reading the one password line that the locker writes to standard input.
#pragma once
#include <cstddef>

// Longest password taken from the line; the rest of a longer line is left unread.
constexpr size_t kPasswordMax = 254;

enum class LineResult { kLine, kEndOfInput };

// Reads bytes from `fd` into `buf` (at least kPasswordMax + 1 bytes) up to and
// without the newline, at most kPasswordMax of them, and terminates the text.
// Reads one byte at a time so that no copy of the secret stays in a buffer
// of the C library. Returns kEndOfInput when the input ended (or failed for
// good) before any byte or newline came.
LineResult ReadPasswordLine(int fd, char* buf);

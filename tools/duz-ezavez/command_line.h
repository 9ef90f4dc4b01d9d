// The command line that duz-ezavez hands to the window manager.
#pragma once
#include <cstddef>

// Size of the line buffer: the joined arguments, the newline and the NUL.
constexpr size_t kCommandLineMax = 16384;

// Joins the `count` arguments with single blanks and appends a newline into
// `out` (kCommandLineMax bytes). Nothing is quoted or escaped. False when the
// line does not fit.
bool JoinCommandLine(int count, char* const* args, char* out);

// The command line that duz-ezavez hands to the window manager.
#pragma once
#include <cstddef>

#include "zorcore/command_fifo.h"

// Joins the `count` arguments with single blanks and appends a newline into
// `out` (kCommandLineMax bytes: the line, its newline and the NUL). Nothing is quoted or escaped.
// False when the line does not fit.
bool JoinCommandLine(int count, char* const* args, char* out);

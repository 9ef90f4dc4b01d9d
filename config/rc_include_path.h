// Expansion of the name written after "include" into the path to open.
#pragma once

// A new path for the name (a leading "~" or "$" expanded), or null.
char* RcExpandPath(const char* name);
void RcReleasePath(char* path);

// Includes that are left out because they hold a syntax error and lie
// outside the user's configuration (so no repair may touch them). The list
// outlives the restart that follows the error: it is handed to the new
// process in the environment, which takes it back out at its first parse.
bool RcIncludeSkipped(const char* path);
void RcSkipInclude(const char* path);

// Expansion of the name written after "include" into the path to open.
#pragma once

// A new path for the name (a leading "~" or "$" expanded), or null.
char* RcExpandPath(const char* name);
void RcReleasePath(char* path);

// Reading an INI file defensively: only a regular file of sane size is
// handed to the parser (a folder or a device given as a settings file is
// refused rather than measured).
#pragma once
#include "config/var_ini.h"

// Loads path into ini; false when it is no regular file, is larger than
// 4 MiB, cannot be read or does not parse.
bool LoadIniFile(CSimpleIniA* ini, const char* path);

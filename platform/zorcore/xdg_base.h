// Internal helpers of the platform layer: XDG base folders and small file
// operations shared by its parts.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// HOME (else the password entry), XDG_CONFIG_HOME and XDG_DATA_HOME with
// their defaults; no trailing '/'.
std::string ZorHome();
std::string ZorConfigHome();
std::string ZorDataHome();

// The absolute entries of a ':'-separated list in env (fallback when unset
// or empty), without trailing '/'.
std::vector<std::string> ZorSplitPathList(const char* env, const char* fallback);
// XDG_DATA_HOME followed by XDG_DATA_DIRS, the most important first.
std::vector<std::string> ZorDataDirs();
// XDG_CONFIG_DIRS, the most important first.
std::vector<std::string> ZorConfigDirs();

bool ZorIsFile(const std::string& path);
bool ZorIsDir(const std::string& path);
// Creates path and its missing parents with mode; true when it is a folder.
bool ZorMakeDirs(const std::string& path, mode_t mode);
// The whole file into text; false when it can't be read.
bool ZorReadFile(const std::string& path, std::string& text);
// Reads a regular file of at most maxBytes (opened without blocking, so a
// FIFO or a device is refused at once). 0 on success; -1 can't be opened or
// read, -2 not a regular file, -3 larger than maxBytes; the reason text goes
// to why when given.
int ZorReadRegularFile(const std::string& path, std::string& text, size_t maxBytes,
                       const char** why);
// A read stream on a regular file of at most maxBytes, opened without
// blocking (closed with fclose); null otherwise, with errno EINVAL for no
// regular file, EFBIG for too large, else the open's error, and the reason
// text in why when given.
FILE* ZorOpenRegularFile(const std::string& path, size_t maxBytes, const char** why);
// The lines of a file without their line ends; false when it can't be read.
bool ZorReadLines(const std::string& path, std::vector<std::string>& lines);

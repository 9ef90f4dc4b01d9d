// Small services built on program launching: folders, file times, the
// screen refresh and the test whether a display is on this machine.
#pragma once
#include <sys/stat.h>

#include <cstdio>

// 0 when the folder exists afterwards: an existing path is left alone, else
// mkdir with mode, else the missing parents are made first (as "mkdir -p"
// would, in this process).
// The result is that of a final stat (into st when given).
int MakeDirectory(const char* path, struct stat* st, mode_t mode);

FILE* OpenFile(const char* path, const char* mode);

// Sets the file's modification time to now (after delaySeconds when 1 or
// more) through "touch -m -c"; the path is one shell word.
void TouchFileLater(const char* path, int delaySeconds);

// Makes every window expose itself: xrefresh when installed, else a
// short-lived window over the whole desktop.
void RefreshScreen();

// True for a display of this machine: no name, no ':', ":<digit>...",
// "localhost...", "127...", or a host part equal to this host's name.
bool IsDisplayLocal(const char* displayName);

// Paths, programs and command lines.
#pragma once
#include <sys/types.h>

#include <cstddef>

#include "core/list.h"

// Expands a leading "~" (home), "~user" or "$VAR" / "${VAR}" of name into a
// new[] path; null for null or empty name or an unset variable.
char* ExtractPathName(const char* name);

// Looks name up on PATH (a name with '/' is checked as it is). True when an
// executable regular file was found; its full path goes to fullPath when given.
bool FindFileInPATH(const char* name, char* fullPath = nullptr, size_t size = 0);

// Splits a command line into words like the shell does for quoting: blanks
// separate, '...' keeps everything, "..." honours \" \\ \$ \`, a backslash
// outside quotes takes the next byte. No expansion is done. Answers a
// null-terminated vector (free it with FreeArgVector) and the count in argc,
// or null with a reason in *error (unterminated quote, empty line).
char** MakeArgVector(const char* cmdline, int* argc, const char** error);
void FreeArgVector(char** argv);

// What the field codes of a desktop entry's Exec line stand for. Every file
// name, URL or text put in is one shell word in single quotes.
struct ZorExecArgs {
    const char* file = nullptr;         // %f (else the first of files)
    const List<char>* files = nullptr;  // %F (else file)
    const char* url = nullptr;          // %u (else file, else the first of urls)
    const List<char>* urls = nullptr;   // %U (else url, else files)
    const char* icon = nullptr;         // %i: "--icon <icon>" when not empty
    const char* name = nullptr;         // %c: the entry's (translated) name
    const char* desktopFile = nullptr;  // %k: the entry's own path
};

// Expands the field codes %f %F %u %U %i %c %k %% of exec for a shell
// command line; codes without a value, deprecated and unknown codes vanish.
// args may be null (all codes vanish). Answers a new[] text, or null for a
// null exec. A code inside a quoted part of exec still gives one safe word.
char* ExpandExecFormatString(const char* exec, const ZorExecArgs* args);

// Quotes text as one shell word ('...' with '\'' for a quote) into a new[] text.
char* ZorShellQuote(const char* text);

// Makes linkPath a symbolic link to target, written relative to the link's
// folder. False (errno set) on failure; an existing linkPath is not replaced.
bool makeRelativeSymlink(const char* target, const char* linkPath);

// Target of path with every symbolic link resolved; false when it can't be.
bool resolveSymLink(const char* path, char* out, size_t size);

// Parent process id of pid (from /proc), -1 when unknown.
pid_t getPPid(pid_t pid);

// First free path "<folder>/<base><N><ext>" with N from 1 into out; with
// create the file is created exclusively (mode 0600) so nobody else takes it.
bool MakeNewNumberedPath(const char* folder, const char* base, const char* ext, char* out,
                         size_t size, bool create);

// Appends the full paths of the entries of folder that match the shell
// pattern (names beginning with '.' only when the pattern does), sorted by
// name; answers the number appended, -1 when the folder can't be read.
int GetFileList(const char* folder, const char* pattern, List<char>* out);

// True when a program listens on the Unix socket at path.
bool isPathBusy(const char* path);

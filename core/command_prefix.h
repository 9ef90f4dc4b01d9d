// The rewriting a command line goes through before it is launched: the
// new-file-from-template position, the field codes, and the prefixes
// "EXEC " and "PAGE[...]"/"PAGECUR[...]".
#pragma once
#include <cstdint>
#include <string>

#include "core/geometry.h"
#include "core/launch_record.h"

template <class T>
class List;

// The page a launched program's window is to appear on, and the title text
// that recognises it.
struct LaunchTarget {
    int32_t pageX = kNoLaunchPage;
    int32_t pageY = kNoLaunchPage;
    std::string title;
};

// "rid-ivod ... -T/--mkfromtemplate": the position where the new file's icon
// is to appear is put in front of the arguments.
std::string RewriteTemplateCommand(const char* command);

// %f %F %u %U: with selected files (paths; null asks the selection
// provider), each file goes in as one shell-quoted word.
void ExpandSelectionCodes(std::string* command, const List<char>* paths);

// The field codes that nothing filled: removed for a few programs known to
// want that, otherwise a code standing as its own argument leaves the
// program alone.
void StripUnfilledCodes(std::string* command);

// "PAGE[col,row,title] command" and "PAGECUR[title] command": the target
// into target and the command without the prefix into command. False (and
// logged) on a syntax error.
bool ParsePagePrefix(std::string* command, LaunchTarget* target);

// "EXEC program args": the window manager finishes as for a restart and the
// program replaces it. Returns only when the display is not open.
void ExecReplacingWm(const char* rest);

// A path as a "file://" URI (reserved characters %-encoded).
std::string PathToFileUri(const char* path);

// The origin of the page shown now, for PAGECUR[...]; set by the root
// objects' module. Null: the top-left page (0, 0).
using PageOriginFunc = Point (*)();
extern PageOriginFunc gLaunchPageOrigin;

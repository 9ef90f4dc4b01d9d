// Shared pieces of the file operations: the existence and permission test
// with its error box, the questions before sending to the trash, deleting
// and overwriting, and the command lines that open a file for editing or
// show its properties (texts the callers hand to the shell).
#pragma once
#include <string>

#include "core/rect.h"

// True for an empty or missing path. mustExist false: whether the path
// cannot be reached. mustExist true: whether it can; when not and showError,
// the message (format with one %s, or the default) is shown in the shared
// error dialog.
bool CheckFileAccess(const char* path, bool noFollow, bool showError, const char* format,
                     bool mustExist);
// Asks before sending to the trash or deleting; true for Yes. An
// unanswered question answers No.
bool ConfirmDelete(bool toTrash);
// True at once when the path does not exist; otherwise asks (an unanswered
// question answers No).
bool ConfirmOverwrite(const char* path);
// Asked before a copy or move: always allowed.
bool IsMoveAllowed(const char* source, const char* targetFolder, int option);

// The command that opens the file in an editor.
std::string MakeEditCommand(const char* path, const Rect& rect, const char* extraOptions);
// The command that shows a file's or folder's properties; empty when the
// path cannot be examined.
std::string MakePropertiesCommand(const char* path, const Rect& rect);

// Whether a program can be run (PATH look-up; tests replace it).
using ProgramFinder = bool (*)(const char* name);
extern ProgramFinder gProgramFinder;

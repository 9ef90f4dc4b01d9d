// Launching programs: every program the window manager starts goes through
// ExecCommand.
#pragma once
#include <sys/types.h>

// Starts the command line as a child in a session of its own. Returns the
// child's pid, 0 when the child was created but its program could not be
// executed, -1 when nothing was started. With quiet false failures are also
// shown to the user; with notify the launch is announced (start-up
// notification, busy cursor, launch record).
pid_t ExecCommand(const char* command, const char* workDir, bool quiet, bool notify);

// Where the field codes %f %F %u %U of a command get their files from (the
// selected desktop icons): appends paths, or "file://" URIs with asUris, and
// answers the count. Null: no selection.
template <class T>
class List;
using SelectionProvider = int (*)(List<char>* out, bool asUris);
extern SelectionProvider gLaunchSelectionProvider;

// Tells the user that a launch failed (the error dialog, which logs the
// text too); set by the dialogs' module. Null: the text is only logged.
using LaunchErrorReporter = void (*)(const char* text);
extern LaunchErrorReporter gLaunchErrorReporter;

// The same, with the files that the field codes %f %F %u %U stand for
// (paths; null: the selection provider's). Each file goes into the command
// as one shell-quoted word.
pid_t ExecCommandWithFiles(const char* command, const char* workDir, bool quiet, bool notify,
                           const List<char>* files);

// Starts argv[0] (a path, or a name searched in PATH) with the argument
// vector as it is, the way ExecCommand starts a program (session, start-up
// id, notification), but with no field code, prefix or shell applied to
// the words.
pid_t ExecArgv(const char* const argv[], const char* workDir, bool quiet, bool notify);

// Stops watching the launched children that still run (exit).
void ForgetLaunchedChildren();

// Leaving the window manager: the request to end the session and the
// orderly finish that gives every client window back to the root window.
#pragma once
#include <string>

#include "core/exit_hooks.h"  // gRootObjectsReady

// Ends the session: drops the session marker; with a connected outside
// session manager asks it for a global logout (it tells us to die later),
// otherwise finishes at once.
void RequestExit();

// Finishes the window manager. With restart it returns after closing the
// display; otherwise it runs the exit command (gShutdownCommand) and
// KillAtExitCmd and ends the program with code 0.
void FinishZorWM(bool restart);

// Finishes as for a restart before the process is replaced by another
// program (the launcher's "EXEC " prefix); also unblocks every signal.
void FinishForExec();

// Closes the display after the fonts opened on it (closing them needs it),
// then ends fontconfig: FcFini asserts while a font still refers to its
// data.
void CloseDisplayAndFontconfig();

// Runs an exit command: "dm:..." goes to the display manager, "ck:reboot"
// and "ck:halt" to ConsoleKit, anything else is started as a command line.
void RunShutdownCommand(const std::string& command);

// KillAtExitCmd with its first "%d" replaced by the pid; the rest of the
// text is left as it is.
std::string KillAtExitCommandFor(const char* command, long pid);

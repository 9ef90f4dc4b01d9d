// The crash path: a fault (SIGSEGV, SIGBUS, SIGFPE, or SIGILL/SIGABRT raised
// by a fault) logs, optionally prints a debugger back-trace, and restarts the
// window manager or ends it. Everything runs inside the signal handler, with
// calls that are safe there only; what it needs is prepared in advance.
#pragma once

// Builds the restart vector and texts of the crash path from the current
// arguments and failure count. Called when the handlers are installed.
void PrepareCrashRestart();

// The handler body; does not return.
[[noreturn]] void CrashSignalHandler(int sig);

// Runs "gdb <program> <pid>" with "backtrace" and "quit" on its input and
// copies its output to standard output.
void PrintBacktraceWithDebugger(const char* program);

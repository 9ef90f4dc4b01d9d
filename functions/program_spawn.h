// Starting helper programs without start-up notification; nobody waits for
// them (the child reaper collects them). Every child is prepared alike
// (PrepareChildProcess): in a session of its own, default signal state, no
// descriptor of the window manager's but the ones handed to it.
#pragma once
#include <sys/types.h>

// Starts argv[0] (a path, or a name searched in PATH) with the argument
// vector, each element reaching the program unchanged. stdinFd and
// stdoutFd, when not -1, become the child's standard input and output. The
// child's pid, or -1 when it could not be started or its program could not
// be executed.
pid_t SpawnProgram(const char* const argv[], int stdinFd = -1, int stdoutFd = -1);

// Starts a command line that the user or the configuration wrote through
// /bin/sh, with text (when not null) written to its standard input. The
// child's pid, or -1.
pid_t SpawnShellLine(const char* command, const char* text = nullptr);

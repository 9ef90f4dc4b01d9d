// Starting helper programs without a shell and without start-up
// notification; nobody waits for them (the child reaper collects them).
#pragma once
#include <sys/types.h>

// Starts argv[0] (a path, or a name searched in PATH) with the argument
// vector, each element reaching the program unchanged, in a session of its
// own and with the default signal state. The child's pid, or -1 when it
// could not be started or its program could not be executed.
pid_t SpawnProgram(const char* const argv[]);

// Starts a command line that the user or the configuration wrote through
// /bin/sh, with text written to its standard input. The child's pid, or -1.
pid_t SpawnCommandWithInput(const char* command, const char* text);

// Launch scripts: a command that chains several commands with ';' runs as a
// small shell script in the private per-user run folder.
#pragma once
#include <sys/types.h>

#include <cstddef>

// Creates the next launch script exclusively (mode 0700, never through a
// link, never a name that a running chain still uses) holding the command.
// The path goes into path (size bytes). False when it cannot be made.
bool WriteLaunchScript(const char* command, char* path, size_t size);
// The script at path now belongs to the child pid: it is removed when that
// child has ended.
void AssignLaunchScript(const char* path, pid_t pid);
// The child that ran a script has ended: its script goes.
void ReleaseLaunchScript(pid_t pid);
// Removes a script that no child took (the launch failed).
void DiscardLaunchScript(const char* path);
// Removes every launch script of this process and stops watching the
// launched children (exit).
void RemoveLaunchScripts();

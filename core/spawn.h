// The one way the window manager starts a program. The child is created
// with vfork, so that nothing of the window manager's memory is copied, and
// prepared alike for every program: a session of its own, standard input
// from /dev/null unless a descriptor is handed to it, every signal back to
// its default action with nothing blocked, no descriptor of the window
// manager's above standard error. A file without an interpreter line runs
// through /bin/sh.
#pragma once
#include <sys/types.h>

struct ChildSetup {
    const char* workDir = nullptr;  // null or empty: the window manager's folder
    int stdinFd = -1;               // -1: /dev/null
    int stdoutFd = -1;              // -1: the window manager's
    int stderrFd = -1;              // -1: the window manager's
    // A program the user launched: the session environment again,
    // DESKTOP_STARTUP_ID made of the host name and the child's own pid, and
    // DISPLAY unless ROOT_DISPLAY is set.
    bool launch = false;
    // Only DISPLAY unless ROOT_DISPLAY is set (implied by launch).
    bool display = false;
    // The file executed when not null (a path); argv[0] is then only the
    // name the program sees. Null: argv[0], a path or a name searched in
    // PATH.
    const char* program = nullptr;
};

// Runs before every program is started when set (the session manager waits
// there for what its clients need to find).
extern void (*gBeforeSpawn)();

// Starts argv with each element reaching the program unchanged. The
// child's pid when its program runs; -1 when no program runs. When a child
// was created but its program could not be executed, the child is reaped
// and *execError (when not null) gets the reason, else it is set to 0.
pid_t SpawnProgram(const char* const argv[], const ChildSetup& setup = {},
                   int* execError = nullptr);

// The same with only the child's standard input and output given (-1:
// /dev/null and the window manager's).
inline pid_t SpawnProgram(const char* const argv[], int stdinFd, int stdoutFd = -1) {
    ChildSetup setup;
    setup.stdinFd = stdinFd;
    setup.stdoutFd = stdoutFd;
    return SpawnProgram(argv, setup);
}

// Starts a command line that the user or the configuration wrote through
// /bin/sh, with text (when not null) written to its standard input. The
// child's pid, or -1.
pid_t SpawnShellLine(const char* command, const char* text = nullptr);

// Writes all of text into fd, restarting after interruptions; a reader
// that went away ends the writing (SIGPIPE is ignored). Closes fd.
void WriteAllAndClose(int fd, const char* text, size_t len);

// The child preparation, also for the few children that are forked and
// run the window manager's own code (sound, accessories, the crash path):
// every signal back to its default handling, nothing blocked, and every
// descriptor above standard error closed except keepFd. Only system calls.
void PrepareChildProcess(int keepFd = -1);

#include "functions/program_spawn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/exec_command.h"

pid_t SpawnProgram(const char* const argv[], int stdinFd, int stdoutFd) {
    if (!argv || !argv[0]) return -1;
    // The child reports a failed exec through a pipe that a successful one
    // closes, so that the caller knows whether the program runs.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        setsid();
        if (stdinFd >= 0 && stdinFd != 0) dup2(stdinFd, 0);
        if (stdoutFd >= 0 && stdoutFd != 1) dup2(stdoutFd, 1);
        PrepareChildProcess(report[1]);
        execvp(argv[0], const_cast<char* const*>(argv));
        int err = errno;
        ssize_t w = write(report[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return -1;
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    return n > 0 ? -1 : pid;
}

pid_t SpawnShellLine(const char* command, const char* text) {
    if (!command || !*command) return -1;
    const char* argv[] = {"/bin/sh", "-c", command, nullptr};
    if (!text) return SpawnProgram(argv);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = SpawnProgram(argv, fds[0]);
    close(fds[0]);
    if (pid > 0) {
        // A short notice fits into the pipe; a reader that went away must
        // not end the window manager (SIGPIPE is ignored).
        size_t len = std::strlen(text);
        while (len > 0) {
            ssize_t n = write(fds[1], text, len);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text += n;
            len -= static_cast<size_t>(n);
        }
    }
    close(fds[1]);
    return pid;
}

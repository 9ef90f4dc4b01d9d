/*
 * Runs the message-box program as a child process found through PATH and blocks until it exits.
 */
#include "message_box.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

void ShowMessageBox(const char* text) {
    const char* argv[] = {"zor-qmsg", "-c", "UTF-8", "-t",       "Внимание", "-0",   "ok",
                          "-d",       "1",  "-i",    "critical", text,       nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return;
    int status;
    // A signal can interrupt waitpid, so EINTR retries; other errors end the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

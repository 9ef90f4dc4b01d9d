/*
 * Runs one password attempt through a child process and turns its answer into true or false.
 * RunPasswordCheck writes the encoded line to one pipe, then calls wait until the reaper's
 * callback marks the CheckState on its stack as ended, and only then reads the other pipe. A timer
 * callback shares that state and kills a checker that overruns. A failure on the way, from making
 * the pipes to sending the line, gives a refusal.
 */
#include "services/password_check.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/callback.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/spawn.h"
#include "core/timer.h"
#include "services/locker_input.h"
#include "zorcore/dirs.h"

namespace {

// What the waiting attempt learns from the reaper and from the bound.
struct CheckState {
    pid_t pid = 0;
    bool ended = false;
    bool killed = false;
    int status = 0;
    void (*wake)() = nullptr;
};

void OnCheckerExit(pid_t, int status, void* data) {
    auto* s = static_cast<CheckState*>(data);
    s->ended = true;
    s->status = status;
    if (s->wake) s->wake();
}

void OnCheckBound(void* data) {
    auto* s = static_cast<CheckState*>(data);
    // A checker already reaped is left alone, since its pid may belong to another process by now.
    if (s->ended || s->pid <= 0) return;
    s->killed = true;
    kill(s->pid, SIGKILL);
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 counts as failure, so the loop cannot spin without progress.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

}  // namespace

const char* PasswordCheckerPath() {
    static std::string path;
    path = std::string(GetZorBinDir()) + "/dar-odpam";
    return path.c_str();
}

bool RunPasswordCheck(const wchar_t* password, pid_t* checkPid, void (*wait)(), void (*wake)()) {
    int req[2] = {-1, -1}, ans[2] = {-1, -1};
    if (pipe2(req, O_CLOEXEC) != 0 || pipe2(ans, O_CLOEXEC) != 0) {
        LogMessage("Error in creating pipes!");
        // ans needs no closing: either it was never opened, or the failed pipe2 left it at -1.
        CloseFd(&req[0]);
        CloseFd(&req[1]);
        return false;
    }
    // The checker itself, never a shell: the request pipe is its input,
    // the answer pipe its output, and the display as SetDisplayEnv sets it
    // (without telling the bus's activation environment).
    const std::string program = PasswordCheckerPath();
    const char* argv[] = {program.c_str(), gUserName ? gUserName : "", nullptr};
    ChildSetup setup;
    setup.stdinFd = req[0];
    setup.stdoutFd = ans[1];
    setup.display = true;
    pid_t pid = SpawnProgram(argv, setup);
    if (pid < 0) {
        LogMessage("Can't execute '%s'", program.c_str());
        for (int* fd : {&req[0], &req[1], &ans[0], &ans[1]}) CloseFd(fd);
        return false;
    }
    CloseFd(&req[0]);
    CloseFd(&ans[1]);
    *checkPid = pid;
    CheckState state;
    state.pid = pid;
    state.wake = wake;
    WatchChild(pid, OnCheckerExit, &state);

    // The line is built and sent without any buffered stream, and wiped.
    char line[8192];
    long n = EncodePasswordLine(password, line, sizeof line);
    bool sent = false;
    if (n < 0) {
        LogMessage("the password cannot be converted to the locale's encoding; refused");
    } else {
        sent = WriteAll(req[1], line, static_cast<size_t>(n));
    }
    explicit_bzero(line, sizeof line);
    // Gives the checker end of input after the line.
    CloseFd(&req[1]);
    // An unsent password is refused: the checker is not left to answer.
    if (!sent) {
        state.killed = true;
        kill(pid, SIGKILL);
    }

    auto* bound = new GlobalCallbackWithArg(OnCheckBound, &state);
    if (gTimer) gTimer->SetTimeout(kPasswordCheckBoundMs, bound);
    while (!state.ended) wait();
    // state dies with this call, so a bound still queued would later reach through a dangling
    // pointer.
    if (gTimer) gTimer->ResetTimeout(new GlobalCallbackWithArg(OnCheckBound, &state));
    *checkPid = 0;

    char answer[99] = {};
    // The checker has ended, but a process it started may still hold the write end; without
    // O_NONBLOCK an empty pipe would then block here.
    fcntl(ans[0], F_SETFL, O_NONBLOCK);
    ssize_t got = read(ans[0], answer, 98);
    CloseFd(&ans[0]);
    // killed is also set for an unsent line, so sent singles out the timeout.
    if (state.killed && sent)
        LogMessage("the password check gave no answer within %d seconds; refused",
                   static_cast<int>(kPasswordCheckBoundMs / 1000));
    // A checker killed at the bound is refused even if OK is already in the pipe.
    const bool ok = sent && !state.killed && got >= 2 && answer[0] == 'O' && answer[1] == 'K';
    if (ok && WIFEXITED(state.status) && WEXITSTATUS(state.status) != 0)
        LogMessage("waitpid(%d,&status,0) exit status %d", static_cast<int>(pid),
                   WEXITSTATUS(state.status));
    return ok;
}

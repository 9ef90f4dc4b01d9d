#include "app/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/crash.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/signal_pipe.h"
#include "core/spawn.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/function_table.h"
#include "functions/remote_command.h"
#include "functions/session_functions.h"
#include "services/ksm_server.h"
#include "services/screen_saver.h"
#include "services/session.h"
#include "zorcore/dirs.h"

namespace {

int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gHupPending = 0;
volatile sig_atomic_t gTermPending = 0;  // the signal number, 0 when none
bool gTermHandled = false;
// The session-manager server is cleaned up but not deleted at a
// termination signal; it stays reachable here.
KSMServer* gRetiredKSMServer = nullptr;

void WakeMainLoop() {
    int saved = errno;
    if (gSignalPipe[1] >= 0) {
        char c = 1;
        // A full pipe already wakes the loop; the byte may be dropped.
        ssize_t r = write(gSignalPipe[1], &c, 1);
        (void)r;
    }
    errno = saved;
}

void OnSignal(int sig, siginfo_t* info, void* context) {
    if (IsFaultSignal(sig, info)) {
        CrashSignalHandler(sig);  // does not return
        return;
    }
    switch (sig) {
        case SIGCHLD:
            NotifyChildExited();
            return;
        case SIGHUP:
            gHupPending = 1;
            break;
        default:
            if (!gTermPending) gTermPending = sig;
            break;
    }
    WakeMainLoop();
}

void Install(int sig, int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void Ignore(int sig) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

}  // namespace

// SIGILL and SIGABRT from the kernel (a real fault) or raised by this process
// itself (abort) would return into the faulting code: they take the crash
// path. Sent by another process they ask for an orderly end.
bool IsFaultSignal(int sig, const siginfo_t* info) {
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE) return true;
    if (sig != SIGILL && sig != SIGABRT) return false;
    if (!info) return true;
    if (info->si_code > 0) return true;
    return info->si_pid == getpid();
}

void InstallSignalHandlers() {
    if (gSignalPipe[0] < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            gSignalPipe[0] = fds[0];
            gSignalPipe[1] = fds[1];
        } else {
            LogMessage("Can't open pipe");
        }
    }
    InitChildReaper();
    PrepareCrashRestart();

    // A restart replaces the process image from inside a handler; whatever
    // was blocked then is unblocked here.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);

    Install(SIGHUP, SA_RESTART);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGSYS, SIGPWR}) Install(sig, SA_RESTART);
    // Faults keep their handler for the crash path only once.
    for (int sig : {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS}) Install(sig, SA_RESTART);
    Install(SIGCHLD, SA_RESTART | SA_NOCLDSTOP);
    for (int sig : {SIGPIPE, SIGUSR1, SIGUSR2}) Ignore(sig);
}

int SignalPipeFd() { return gSignalPipe[0]; }

namespace {
// The modal waits below reach the self-pipe through their hooks.
[[maybe_unused]] const bool kSignalPipeHooksSet = [] {
    gSignalPipeHooks.fd = SignalPipeFd;
    gSignalPipeHooks.terminationPending = TerminationPending;
    gSignalPipeHooks.signalsRecorded = SignalsRecorded;
    gSignalPipeHooks.drain = DrainSignalPipe;
    return true;
}();
}  // namespace

bool TerminationPending() { return gTermPending != 0; }

void DrainSignalPipe() {
    if (gSignalPipe[0] < 0) return;
    char buf[64];
    while (read(gSignalPipe[0], buf, sizeof buf) > 0) {
    }
}

bool SignalsRecorded() { return gHupPending || (gTermPending && !gTermHandled); }

void HandlePendingSignals() {
    DrainSignalPipe();
    int term = gTermPending;
    if (term && !gTermHandled) {
        gTermHandled = true;
        gHupPending = 0;  // an end asked for wins over a restart
        FatalSignalHandler(term);
        return;
    }
    if (gHupPending) {
        gHupPending = 0;
        SigHupHandler();
    }
}

void SigHupHandler() { SendFunctionToSelf("ZORWM_RESTART"); }

void FatalSignalHandler(int sig) {
    if (gSession) {
        delete gSession;
        gSession = nullptr;
    }
    if (KSMServer* server = gKSMServer) {
        gKSMServer = nullptr;
        gRetiredKSMServer = server;
        server->CleanUp();
    }
    if (gScreenSaver) gScreenSaver->StopDBusListener();
    UseConfirmDialog = false;
    UseExitDialog = false;
    // The exit named through the FIFO is refused while the screen is
    // locked; the end a signal asks for is carried out here at once.
    if (IsScreenLocked()) {
        LogMessage("signal %d: ending while the screen is locked", sig);
        EndSession(ZORWM_EXIT);
        return;
    }
    SendFunctionToSelf("ZORWM_EXIT");
}

int SendFunctionToSelf(const char* function) {
    if (!gRemoteCommand || gRemoteCommand->fd < 0) {
        // No FIFO to carry the line: run the function here.
        int64_t number = FindFunctionNumber(function);
        if (number >= 0) ExecFunction(static_cast<uint32_t>(number));
        return 0;
    }
    // Our own folder first, then the search path.
    std::string own = std::string(GetZorBinDir()) + "/duz-ezavez";
    const char* program = access(own.c_str(), X_OK) == 0 ? own.c_str() : "duz-ezavez";
    const char* argv[] = {program, function, nullptr};
    pid_t pid = SpawnProgram(argv);
    if (pid <= 0) {
        LogMessage("Can't start duz-ezavez %s", function);
        int64_t number = FindFunctionNumber(function);
        if (number >= 0) ExecFunction(static_cast<uint32_t>(number));
        return 0;
    }
    return static_cast<int>(pid);
}

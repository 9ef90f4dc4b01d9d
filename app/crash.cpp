/*
 * Turns a fatal signal into a log line, an optional gdb back-trace and then either a new process
 * image through exec or an exit code. PrepareCrashRestart has to run beforehand: it fills the
 * globals below with the program, both argument vectors and the message texts, and
 * CrashSignalHandler only reads them. Log output goes through WriteAll and its helpers, which work
 * on stack buffers. When there is no restart, or exec fails, the FIFO is removed and _exit ends
 * the process without running destructors or exit handlers.
 */
#include "app/crash.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/command_line.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/restart.h"
#include "core/spawn.h"
#include "functions/remote_command.h"
#include "shell/accessory.h"

namespace {

// Prepared by PrepareCrashRestart: the handler must not allocate.
// Two vectors: the second hands the screen lock to the new process.
struct CrashRestart {
    std::vector<std::string> args;
    // Points into the strings of args and ends with a null pointer, as execvp requires; changing
    // args afterwards would leave these pointers dangling.
    std::vector<char*> argv;
    std::string line;
};
std::string gCrashProgram;
CrashRestart gCrashRestart[2];
std::string gCrashReplacedLine;
int gCrashFailureCount = 1;
volatile sig_atomic_t gDebuggerEnded = 0;

// write may take only part of the text, so the loop moves on by what was written. An interrupted
// call is repeated; any other error drops the rest, since there is nowhere left to report it.
void WriteAll(int fd, const char* text, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, strlen(text)); }

// One log line, without formatting (safe in a signal handler).
void LogRaw(const char* a, const char* b = "", const char* c = "") {
    // Text beyond 511 bytes is cut; the line is written by its length n and needs no terminator.
    char line[512];
    size_t n = 0;
    for (const char* part : {"dar-od: ", a, b, c, "\n"})
        for (const char* p = part; *p && n < sizeof line - 1; ++p) line[n++] = *p;
    WriteAll(2, line, n);
}

// Decimal text of a number, into a buffer of at least 24 bytes.
const char* Decimal(long value, char* buf) {
    char tmp[24];
    int n = 0;
    bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long, whose positive value does
    // not fit in a long.
    unsigned long v =
        negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first and are copied back in reverse: -305 gives "503" in tmp and
    // "-305" in buf. The do loop lets 0 produce one digit.
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 22);
    int i = 0;
    if (negative) buf[i++] = '-';
    while (n > 0) buf[i++] = tmp[--n];
    buf[i] = '\0';
    return buf;
}

void RestoreDefault(int sig) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void OnDebuggerExit(int) {
    // The handler can interrupt code that is about to test errno, such as the poll loop below, so
    // the value is put back.
    int saved = errno;
    gDebuggerEnded = 1;
    waitpid(-1, nullptr, WNOHANG);
    errno = saved;
}

void CloseFifo() {
    RemoteCommand* rc = gRemoteCommand;
    if (!rc || rc->fd < 0) return;
    close(rc->fd);
    // Marks the FIFO as closed, so a second call returns early and cannot close a reused
    // descriptor number.
    rc->fd = -1;
    if (rc->path[0]) unlink(rc->path);
}

}  // namespace

void PrepareCrashRestart() {
    gCrashFailureCount = gFailureCount + 1;
    bool replaced = false;
    gCrashProgram = RestartProgram(gArgc > 0 ? gArgv[0] : nullptr, &replaced);
    gCrashReplacedLine.clear();
    if (replaced) {
        const char* path = gArgc > 0 && gArgv[0] ? gArgv[0] : "";
        const char* slash = strrchr(path, '/');
        gCrashReplacedLine = std::string("dar-od: dar-od's 1st argument is not 'dar-od*' but '") +
                             (slash ? slash + 1 : path) + "'\n";
    }
    for (int locked = 0; locked < 2; ++locked) {
        CrashRestart& r = gCrashRestart[locked];
        r.args = BuildRestartArguments(gArgc, gArgv, false, gCrashFailureCount, locked != 0);
        // On a repeated call the old pointers refer to replaced strings and must go before the new
        // ones are added.
        r.argv.clear();
        for (std::string& a : r.args) r.argv.push_back(a.data());
        r.argv.push_back(nullptr);
        r.line = RestartLogLine(gCrashProgram, r.args);
    }
}

void PrintBacktraceWithDebugger(const char* program) {
    char pid[24];
    Decimal(getpid(), pid);
    char gdb[] = "gdb";
    char* argv[] = {gdb, const_cast<char*>(program ? program : ""), pid, nullptr};

    int in[2], out[2];
    if (pipe(in) != 0) {
        LogRaw("Can't open pipe");
        return;
    }
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        LogRaw("Can't open pipe");
        return;
    }
    // Cleared before the fork, so that a debugger that ends at once is still noticed.
    gDebuggerEnded = 0;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnDebuggerExit;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, nullptr);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // SIGCHLD may be blocked in the interrupted code; without this the end of the debugger would
    // not be reported.
    sigprocmask(SIG_UNBLOCK, &chld, nullptr);

    pid_t child = fork();
    if (child < 0) {
        LogRaw("Can't fork process");
    } else if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(in[1]);
        close(out[0]);
        PrepareChildProcess();
        execvp(argv[0], argv);
        WriteText(2, "execv: gdb: ");
        WriteText(2, strerror(errno));
        WriteText(2, "\n");
        // _exit keeps the forked copy from running the parent's exit handlers and flushing its
        // stdio buffers.
        _exit(0);
    } else {
        WriteText(in[1], "backtrace\n");
        WriteText(in[1], "quit\n");
        // While this process holds a write end, read would never see end of file; -1 keeps the
        // final loop from closing it twice.
        close(out[1]);
        out[1] = -1;
        for (;;) {
            struct pollfd p = {out[0], POLLIN, 0};
            int r = poll(&p, 1, 1000);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                // Looked at only when a second passes without output, so text still in the pipe is
                // copied before the loop ends.
                if (gDebuggerEnded) break;
                continue;
            }
            char c;
            ssize_t n = read(out[0], &c, 1);
            if (n <= 0) break;
            WriteAll(1, &c, 1);
        }
    }
    for (int fd : {in[0], in[1], out[0], out[1]})
        if (fd >= 0) close(fd);
}

void CrashSignalHandler(int sig) {
    // A repeat of the same signal during the steps below then ends the process instead of entering
    // the handler again.
    RestoreDefault(sig);
    switch (sig) {
        case SIGSEGV:
            LogRaw("Segmentation fault");
            break;
        case SIGBUS:
            LogRaw("Bus error");
            break;
        case SIGFPE:
            LogRaw("Floating point exception");
            break;
        case SIGILL:
            LogRaw("Illegal instruction");
            break;
        case SIGABRT:
            LogRaw("Aborted");
            break;
        default:
            break;
    }
    if (UseDebugger) {
        LogRaw("Starting debugger (gdb)...");
        PrintBacktraceWithDebugger(gArgc > 0 ? gArgv[0] : nullptr);
    }

    // The accessories are children of this process: none outlives it.
    KillAccessories();
    int code = 1;
    if (MaxRestartOnFailureCount >= 1) {
        // A locked screen is handed to the new process, which locks again
        // before it shows anything.
        const CrashRestart& r = gCrashRestart[LockHandOver() ? 1 : 0];
        // With a maximum of 3, counts 0, 1 and 2 restart and 3 gives up with code 66. The prepared
        // arguments carry the count plus one.
        if (gFailureCount < MaxRestartOnFailureCount && !r.argv.empty()) {
            LogRaw("Automatically restarting...");
            // The new process must not inherit the X connection, the FIFO
            // descriptor or the blocked fault signal.
            // The server must have dropped the old connection (and with it
            // the root window's redirection) before the new image claims it.
            if (gDisplay) {
                // shutdown ends the connection even if a child still holds a copy of the
                // descriptor; close alone would not.
                shutdown(ConnectionNumber(gDisplay), SHUT_RDWR);
                close(ConnectionNumber(gDisplay));
                struct timespec pause = {0, 200 * 1000 * 1000};
                // nanosleep stores the remaining time back into pause, so an interrupted wait
                // continues rather than starting over.
                while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
                }
            }
            if (!gCrashReplacedLine.empty()) WriteText(2, gCrashReplacedLine.c_str());
            WriteText(2, r.line.c_str());
            sigset_t none;
            sigemptyset(&none);
            // The signal mask survives exec, so the signal being handled would otherwise stay
            // blocked in the new process.
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execvp(gCrashProgram.c_str(), const_cast<char* const*>(r.argv.data()));
            WriteText(2, "Assertion failed: file \"main\", line 3311\n");
            code = 1;
        } else {
            char max[24];
            LogRaw("Failure count reaches maximum ", Decimal(MaxRestartOnFailureCount, max),
                   ". Start dar-od again.");
            code = 66;
        }
    }
    CloseFifo();
    _exit(code);
}

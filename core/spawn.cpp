#include "core/spawn.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "core/session_env.h"
#include "core/startup_notify.h"

extern char** environ;

namespace {

// Everything the child needs, made in the parent: between vfork and exec
// the child only makes system calls and writes into this record (it shares
// the parent's memory, so it must neither allocate nor take a lock).
struct SpawnPlan {
    const char* file = nullptr;  // executed; with a '/' it is used as it is
    bool isPath = false;         // file holds a '/': no PATH search
    char* const* argv = nullptr;
    char* const* shArgv = nullptr;  // /bin/sh, file, argv[1..]: a text file without #!
    char* const* envp = nullptr;
    const char* workDir = nullptr;
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    char* pidDigits = nullptr;  // where the child writes its pid, or null
    // Written by the child, read by the parent after vfork returned (the
    // compiler must not assume they kept their first value).
    volatile int execError = 0;
    volatile int chdirError = 0;
};

void PutFd(int from, int to) {
    if (from >= 0 && from != to) dup2(from, to);
}

// Runs in the vfork child: system calls only, no allocation, no lock, no
// sanitizer bookkeeping on the shared stack.
__attribute__((noinline, noreturn, no_sanitize("address", "undefined"))) void ChildMain(
    SpawnPlan* plan) {
    setsid();
    if (plan->stdinFd >= 0) {
        PutFd(plan->stdinFd, 0);
    } else {
        int null = open("/dev/null", O_RDONLY);
        if (null > 0) {
            dup2(null, 0);
            close(null);
        }
    }
    PutFd(plan->stdoutFd, 1);
    PutFd(plan->stderrFd, 2);
    if (plan->workDir && chdir(plan->workDir) != 0) plan->chdirError = errno;
    if (plan->pidDigits) {
        char digits[24];
        int n = 0;
        for (long pid = getpid(); n == 0 || pid > 0; pid /= 10) digits[n++] = char('0' + pid % 10);
        for (int i = 0; i < n; ++i) plan->pidDigits[i] = digits[n - 1 - i];
        plan->pidDigits[n] = '\0';
    }
    PrepareChildProcess();
    if (plan->isPath) {
        execve(plan->file, plan->argv, plan->envp);
        // A text file without an interpreter line is a shell script, as
        // the shell would have run it.
        if (errno == ENOEXEC) execve("/bin/sh", plan->shArgv, plan->envp);
    } else {
        // Searches PATH on the stack and runs such a script through
        // /bin/sh itself.
        execvpe(plan->file, plan->argv, plan->envp);
    }
    plan->execError = errno ? errno : ENOEXEC;
    _exit(255);
}

// The child's environment: ours with DISPLAY, and for a launched program
// the session's with a start-up identifier whose pid digits the child
// fills in. Our own environment is left as it is.
struct LaunchEnv {
    std::vector<char*> envp;
    std::vector<std::string> own;  // the entries made here
    std::vector<char> startupId;
    char* pidDigits = nullptr;
};

bool HasName(const char* entry, const std::string& name) {
    return !std::strncmp(entry, name.c_str(), name.size()) && entry[name.size()] == '=';
}

void MakeLaunchEnv(LaunchEnv* env, bool launch) {
    std::vector<std::pair<std::string, std::string>> set;
    if (launch) set = SessionEnvironmentForChild();
    const char* rootDisplay = std::getenv("ROOT_DISPLAY");
    if (!(rootDisplay && *rootDisplay) && gDisplayName && *gDisplayName)
        set.emplace_back("DISPLAY", gDisplayName);
    std::vector<std::string> dropped;
    for (const auto& [name, value] : set) {
        dropped.push_back(name);
        env->own.push_back(name + "=" + value);
    }
    if (launch) dropped.push_back("DESKTOP_STARTUP_ID");
    for (char** e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const std::string& name : dropped) replaced = replaced || HasName(*e, name);
        if (!replaced) env->envp.push_back(*e);
    }
    for (std::string& entry : env->own) env->envp.push_back(entry.data());
    if (launch) {
        char* id = MakeStartupId(gHostName, 0, 0);  // "host-0": the digits follow the '-'
        std::string prefix = std::string("DESKTOP_STARTUP_ID=") + id;
        std::free(id);
        prefix.pop_back();
        env->startupId.assign(prefix.begin(), prefix.end());
        env->startupId.resize(prefix.size() + 24, '\0');
        env->pidDigits = env->startupId.data() + prefix.size();
        env->envp.push_back(env->startupId.data());
    }
    env->envp.push_back(nullptr);
}

}  // namespace

__attribute__((noinline, no_sanitize("address", "undefined"))) void PrepareChildProcess(
    int keepFd) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors of the window manager (X connection, FIFO, pipes) are no
    // business of the program, close-on-exec or not.
    unsigned from = 3;
    if (keepFd >= 3) {
        if (static_cast<unsigned>(keepFd) > from)
            close_range(from, static_cast<unsigned>(keepFd) - 1, 0);
        from = static_cast<unsigned>(keepFd) + 1;
    }
    if (close_range(from, ~0U, 0) != 0)
        for (unsigned fd = from; fd < 65536; ++fd) close(static_cast<int>(fd));
}

void (*gBeforeSpawn)() = nullptr;

pid_t SpawnProgram(const char* const argv[], const ChildSetup& setup, int* execError) {
    if (execError) *execError = 0;
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    if (gBeforeSpawn) gBeforeSpawn();
    SpawnPlan plan;
    plan.file = setup.program && *setup.program ? setup.program : argv[0];
    plan.isPath = std::strchr(plan.file, '/') != nullptr;
    plan.argv = const_cast<char* const*>(argv);
    std::vector<char*> shArgv{const_cast<char*>("/bin/sh"), const_cast<char*>(plan.file)};
    for (const char* const* a = argv + 1; *a; ++a) shArgv.push_back(const_cast<char*>(*a));
    shArgv.push_back(nullptr);
    plan.shArgv = shArgv.data();
    LaunchEnv env;
    if (setup.launch || setup.display) {
        MakeLaunchEnv(&env, setup.launch);
        plan.envp = env.envp.data();
        if (setup.launch) plan.pidDigits = env.pidDigits;
    } else {
        plan.envp = environ;
    }
    plan.workDir = setup.workDir && *setup.workDir ? setup.workDir : nullptr;
    plan.stdinFd = setup.stdinFd;
    plan.stdoutFd = setup.stdoutFd;
    plan.stderrFd = setup.stderrFd;

    // No handler of the window manager's may run in the child before it
    // has set every signal back to its default.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = vfork();
    if (pid == 0) ChildMain(&plan);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    if (pid < 0) {
        LogMessage("fork() failed!");
        return -1;
    }
    const int chdirError = plan.chdirError;
    const int childError = plan.execError;
    if (chdirError)
        LogMessage("Can't change to folder %s: %s", plan.workDir, std::strerror(chdirError));
    if (childError) {
        // The child has already ended (vfork returns at its exit).
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (execError) *execError = childError;
        return -1;
    }
    return pid;
}

void WriteAllAndClose(int fd, const char* text, size_t len) {
    while (text && len > 0) {
        ssize_t n = write(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        len -= static_cast<size_t>(n);
    }
    close(fd);
}

pid_t SpawnShellLine(const char* command, const char* text) {
    if (!command || !*command) return -1;
    const char* argv[] = {"/bin/sh", "-c", command, nullptr};
    if (!text) return SpawnProgram(argv);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    ChildSetup setup;
    setup.stdinFd = fds[0];
    pid_t pid = SpawnProgram(argv, setup);
    close(fds[0]);
    // A short notice fits into the pipe.
    if (pid > 0)
        WriteAllAndClose(fds[1], text, std::strlen(text));
    else
        close(fds[1]);
    return pid;
}

/*
 * Starts child programs with fork and exec, polls for their end against a steady clock, and
 * handles the files and folders the tests need. Run ties the parts together: Spawn sends the
 * output to files in a TempDir, WaitExit collects the exit code, and ReadFile picks the output up
 * before the folder goes. ChildrenNamed finds processes by reading /proc.
 */
#include "harness/process.h"
#include <dirent.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace harness {

pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const std::string& outFile,
            const std::string& errFile, const std::string& stdinData) {
    int in[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of other programs the test starts; dup2 clears the flag on
    // descriptor 0, so the child's stdin survives exec.
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        if (!outFile.empty()) {
            int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                close(fd);
            }
        }
        if (!errFile.empty()) {
            int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 2);
                close(fd);
            }
        }
        for (const auto& [k, v] : env) {
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // A group of its own, numbered like the child's pid, lets Run kill the child's descendants
        // too through -pid.
        setpgid(0, 0);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the test program; 127 is the
        // shell's code for a command not found.
        _exit(127);
    }
    close(in[0]);
    if (!stdinData.empty()) {
        // With SIGPIPE ignored, a child that ends without reading its input makes write fail
        // instead of killing the test program.
        signal(SIGPIPE, SIG_IGN);
        ssize_t w = write(in[1], stdinData.data(), stdinData.size());
        (void)w;
    }
    // Gives the child end of file on stdin, also when there was no data.
    close(in[1]);
    return pid;
}

int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // A successful wait reaps the child, so a second call for the same pid gets an error and
        // returns -1. Death by SIGTERM (15) gives 143.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        }
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RunResult Run(const std::vector<std::string>& argv, const Env& env, const std::string& stdinData,
              std::chrono::milliseconds timeout) {
    TempDir tmp;
    RunResult r;
    pid_t pid = Spawn(argv, env, tmp / "out", tmp / "err", stdinData);
    if (pid < 0) return r;
    r.code = WaitExit(pid, timeout);
    if (r.code == -1) {
        // The group may not exist yet if the child has not reached setpgid, hence the second kill
        // by pid. r.code stays -1, and the output written so far is still collected.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        WaitExit(pid, std::chrono::seconds(5));
    }
    r.out = ReadFile(tmp / "out");
    r.err = ReadFile(tmp / "err");
    return r;
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

unsigned long long MaskWithoutLibcSignals(const std::string& hex) {
    unsigned long long mask = std::strtoull(hex.c_str(), nullptr, 16);
    // Signal n is bit n - 1. Where SIGRTMIN is 34, signals 32 and 33 are cleared, so "180001000"
    // becomes 0x1000.
    for (int sig = 32; sig < SIGRTMIN; ++sig) mask &= ~(1ULL << (sig - 1));
    return mask;
}

bool HoldsFor(const std::function<bool()>& cond, std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        // The look comes before the clock check, so the condition is tested at least once, and
        // once more after the time has passed.
        if (!cond()) return false;
        if (std::chrono::steady_clock::now() > end) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/darod-test-XXXXXX";
    // mkdtemp replaces the X's in place and needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* p = mkdtemp(buf.data());
    path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
    // When mkdtemp failed, path_ is /tmp itself, which must not be removed.
    if (path_.size() > 5 && path_ != "/tmp") {
        std::string cmd = "rm -rf '" + path_ + "'";
        int r = system(cmd.c_str());
        (void)r;
    }
}

bool CopyTree(const std::string& from, const std::string& to) {
    RunResult r = Run({"cp", "-a", from, to});
    return r.code == 0;
}

// The children of a process by program name (zombies included).
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& comm) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        // Skips entries that are not wholly a number, and process 1.
        if (pid <= 1 || *end) continue;
        std::string status = ReadFile(std::string("/proc/") + e->d_name + "/status");
        size_t n = status.find("Name:\t"), pp = status.find("PPid:\t");
        // A process that ended since readdir gives an empty text and is skipped.
        if (n == std::string::npos || pp == std::string::npos) continue;
        // "Name:\t" is 6 characters long, so "Name:\tsh\n" gives "sh". The kernel cuts this name
        // to 15 characters.
        std::string name = status.substr(n + 6, status.find('\n', n) - n - 6);
        long ppid = strtol(status.c_str() + pp + 6, nullptr, 10);
        if (ppid == parent && name == comm) out.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return out;
}

}  // namespace harness

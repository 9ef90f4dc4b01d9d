// Child processes of the tests: spawn with an environment, wait with a
// time-out, stop what the test started (and nothing else).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace harness {

using Env = std::map<std::string, std::string>;

// Starts argv[0] (searched in PATH) with the current environment plus `env`
// (an empty value removes the variable). stdout and stderr go to the given
// files ("" keeps them). Returns the pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const std::string& outFile,
            const std::string& errFile, const std::string& stdinData = "");

// Waits for the child; returns its exit code, 128+signal when it was killed,
// or -1 on time-out (the child is left running).
int WaitExit(pid_t pid, std::chrono::milliseconds timeout);

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};
// Runs a program to its end (killed after the time-out) and collects output.
RunResult Run(const std::vector<std::string>& argv, const Env& env = {},
              const std::string& stdinData = "",
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Repeats `cond` until it holds or the time-out passes.
bool WaitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The one way to show that nothing happens during a time: true when `cond`
// holds at every look for all of `time`, false at the first look where it
// fails. Only for checks whose point is that a state stays (no lock while
// there is input, no second start while a program runs); a test that waits
// for something uses WaitUntil.
bool HoldsFor(const std::function<bool()>& cond, std::chrono::milliseconds time);

std::string ReadFile(const std::string& path);

// The children of a process by program name (zombies included).
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& comm);
bool WriteFile(const std::string& path, const std::string& text);

// A temporary folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A /proc status signal mask ("SigIgn" and the like, in hex) without the
// signals 32 to SIGRTMIN - 1: they belong to the C library, which lets no
// program change them, and whatever started the test may hand them down
// ignored.
unsigned long long MaskWithoutLibcSignals(const std::string& hex);

// Copies a folder tree (cp -a).
bool CopyTree(const std::string& from, const std::string& to);

}  // namespace harness

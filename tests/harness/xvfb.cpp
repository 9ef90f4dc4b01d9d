/*
 * Starts a private X server and learns its display number from the server itself. The child writes
 * the number and a newline into a pipe, and the constructor reads it for up to 30 seconds. If
 * nothing arrives, display_ stays empty and ok() is false. The destructor stops the process.
 */
#include "harness/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "harness/process.h"

namespace harness {

Xvfb::Xvfb(const std::vector<std::string>& extraArgs) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ < 0) return;
    if (pid_ == 0) {
        close(fds[0]);
        // A group of its own keeps signals sent to the test's group, such as Ctrl+C, from the
        // server.
        setpgid(0, 0);
        std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-nolisten", "tcp",        "-noreset"};
        if (extraArgs.empty()) {
            argv.insert(argv.end(), {"-screen", "0", "1280x1024x24"});
        } else {
            argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        int devnull = open("/dev/null", 1);
        if (devnull >= 0) dup2(devnull, 2);
        execvp("Xvfb", args.data());
        _exit(127);
    }
    // With the parent's write end closed, read sees end of file if the child dies early, and the
    // wait ends at once.
    close(fds[1]);
    std::string num;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0) break;
            if (c == '\n') break;
            num += c;
        }
    }
    close(fds[0]);
    if (!num.empty()) display_ = ":" + num;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        // SIGTERM lets the server remove its lock and socket; SIGKILL follows only when WaitExit
        // reports -1.
        kill(pid_, SIGTERM);
        if (WaitExit(pid_, std::chrono::seconds(5)) == -1) {
            kill(pid_, SIGKILL);
            WaitExit(pid_, std::chrono::seconds(5));
        }
    }
}

}  // namespace harness

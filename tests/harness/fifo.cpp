/*
 * Works out where the command FIFO of a display lies, writes to it, and uses the window manager's
 * log to tell when the written lines have been handled.
 */
#include "harness/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/process.h"

namespace harness {

std::string FifoFolder() {
    std::string runtime = "/run/user/" + std::to_string(getuid());
    struct stat st;
    // lstat does not follow a symbolic link, so a link in place of the folder leads to the /tmp
    // path.
    if (lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return runtime + "/dar-od";
    return "/tmp/dar-od-" + std::to_string(getuid());
}

std::string FifoPath(const std::string& display) {
    std::string number = display.substr(display.find(':') + 1);
    size_t dot = number.find('.');
    // The screen number is cut off: ":12.0" gives "12", as ":12" does.
    if (dot != std::string::npos) number.resize(dot);
    return FifoFolder() + "/zorwm-" + number + ".fifo";
}

std::string FifoPath(const TestTree&, const std::string& display) { return FifoPath(display); }

std::string UnusedDisplay() { return ":" + std::to_string(100000 + getpid()); }

bool WriteFifo(const std::string& path, const std::string& bytes) {
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting for one.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = write(fd, bytes.data(), bytes.size());
    close(fd);
    return n == static_cast<ssize_t>(bytes.size());
}

bool PingFifo(const DarOd& wm, const std::string& path, const std::string& name) {
    const std::string line = "invalid function name: '" + name + "'";
    // Counted before the write, so that an older line with the same name is not taken for the
    // answer.
    const size_t before = CountInLog(wm.Log(), line);
    return WriteFifo(path, name + "\n") &&
           WaitUntil([&] { return CountInLog(wm.Log(), line) > before; });
}

size_t CountInLog(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + text.size()))
        ++count;
    return count;
}

}  // namespace harness

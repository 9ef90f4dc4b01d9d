/*
 * Follows a restart through three waits in order: the log entry, the FIFO with the redirected
 * root, and an answer to a command.
 */
#include "harness/restart.h"

#include <unistd.h>

#include <chrono>

#include "harness/fifo.h"
#include "harness/process.h"

namespace harness {

bool WaitForRestart(DarOd& wm, const std::string& display, const std::string& fifo, size_t n) {
    if (!WaitUntil([&] { return CountInLog(wm.Log(), "restart \"") >= n; },
                   std::chrono::seconds(20)))
        return false;
    if (!WaitUntil([&] { return access(fifo.c_str(), F_OK) == 0 && RootIsRedirected(display); },
                   std::chrono::seconds(20)))
        return false;
    // An unknown function name is logged once the new main loop runs.
    const std::string ping = "ZORWM_PING_" + std::to_string(n);
    // The command is written again at each look until the log shows it; n in its name tells it
    // from earlier restarts' pings.
    return WaitUntil([&] {
        return WriteFifo(fifo, ping + "\n") &&
               wm.Log().find("invalid function name: '" + ping) != std::string::npos;
    });
}

}  // namespace harness

// A hostile X client for robustness tests: from a seed it makes windows with
// bad, short and extreme properties, sends every client message a window
// manager reads with extreme values, makes transient cycles, configures and
// restacks its own windows and the frames around them, and races map, unmap,
// reparent and destroy. It runs in a process of its own, since the window
// manager may kill its connection.
#pragma once
#include <sys/types.h>

#include <string>

namespace harness {

class HostileClient {
public:
    // Starts the client on the display; it makes `actions` random steps from
    // the seed and then ends, leaving its windows to the server.
    HostileClient(const std::string& display, unsigned seed, int actions);
    ~HostileClient();
    HostileClient(const HostileClient&) = delete;
    HostileClient& operator=(const HostileClient&) = delete;
    bool started() const { return pid_ > 0; }
    // Waits for the client to end: its exit code (0 when all steps ran, 3
    // when its connection was closed by the window manager), 128+signal, or
    // -1 on time-out.
    int Wait(int ms);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace harness

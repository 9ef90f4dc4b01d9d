// A private session bus (dbus-daemon) for one test, and calls on it with
// dbus-send.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/process.h"

namespace harness {

class SessionBus {
public:
    // Starts the daemon on a socket in the folder and waits until it
    // answers; ok() tells whether it does.
    explicit SessionBus(const std::string& folder);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    bool ok() const { return ok_; }
    // The value of DBUS_SESSION_BUS_ADDRESS for the bus.
    const std::string& address() const { return address_; }
    // dbus-send --print-reply of the method on the destination's object.
    RunResult Call(const std::string& destination, const std::string& path,
                   const std::string& method, const std::vector<std::string>& args = {}) const;
    std::string Errors() const;

private:
    std::string socket_, address_, errFile_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace harness

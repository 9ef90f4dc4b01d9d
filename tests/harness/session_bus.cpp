/*
 * Runs a dbus-daemon as a child for the object's lifetime and talks to it through dbus-send
 * processes, which get its address in their environment.
 */
#include "harness/session_bus.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>

namespace harness {

// address_ is built from socket_, so socket_ must stay declared first in the class.
SessionBus::SessionBus(const std::string& folder)
    : socket_(folder + "/session-bus"),
      address_("unix:path=" + socket_),
      errFile_(folder + "/session-bus.err") {
    // --nofork keeps the daemon the direct child, so pid_ is the process to signal and wait for.
    pid_ =
        Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address_}, {}, "", errFile_);
    if (pid_ <= 0) return;
    // The socket appears before the bus listens on it: ready once it
    // answers.
    ok_ = WaitUntil(
        [&] {
            struct stat st;
            return stat(socket_.c_str(), &st) == 0 &&
                   Call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.GetId")
                           .code == 0;
        },
        std::chrono::seconds(30));
}

SessionBus::~SessionBus() {
    // With pid_ still -1, kill would signal every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    WaitExit(pid_, std::chrono::seconds(5));
}

RunResult SessionBus::Call(const std::string& destination, const std::string& path,
                           const std::string& method, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {
        "dbus-send", "--session", "--print-reply", "--dest=" + destination, path, method};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, {{"DBUS_SESSION_BUS_ADDRESS", address_}});
}

std::string SessionBus::Errors() const { return ReadFile(errFile_); }

}  // namespace harness

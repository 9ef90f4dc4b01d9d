// The session-bus calls of the platform layer against a private bus, and
// their quiet failure without one. Power calls only must not hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "harness/process.h"
#include "zordbus.h"

namespace {

TEST(PlatformDbus, SessionCallsWithAndWithoutABus) {
    harness::TempDir tmp;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    EXPECT_FALSE(zor_dbus_setenv("ZOR_TEST", "1"));
    DBusMessage* reply = nullptr;
    EXPECT_EQ(
        liblazy_dbus_session_send_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "ListNames", &reply, 500, 0),
        -1);
    EXPECT_EQ(reply, nullptr);

    // A private bus at the address the session would have.
    std::string address = "unix:path=" + tmp.path() + "/bus";
    pid_t bus = harness::Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address}, {},
                               tmp / "bus.out", tmp / "bus.err");
    ASSERT_GT(bus, 0);
    ASSERT_TRUE(harness::WaitUntil([&] { return access((tmp / "bus").c_str(), F_OK) == 0; }));

    EXPECT_TRUE(zor_dbus_setenv("ZOR_TEST", "value with blanks"));
    const char* name = "org.freedesktop.DBus";
    ASSERT_EQ(liblazy_dbus_session_send_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner", &reply,
                                                    1000, DBUS_TYPE_STRING, &name, 0),
              0);
    EXPECT_EQ(zor_dbus_read_result_boolean(reply), 1);
    dbus_message_unref(reply);
    const char* nobody = "local.Nobody";
    ASSERT_EQ(liblazy_dbus_session_send_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner", &reply,
                                                    1000, DBUS_TYPE_STRING, &nobody, 0),
              0);
    EXPECT_EQ(zor_dbus_read_result_boolean(reply), 0);
    dbus_message_unref(reply);
    // Nobody owns the start panel's name: a failure, at once, without a reply.
    EXPECT_LT(liblazy_dbus_session_send_method_call("local.Panel", "/Panel", "local.Panel", "call",
                                                    &reply, 500, 0),
              0);
    EXPECT_EQ(reply, nullptr);

    // Power queries answer (or say "unknown") within their time-outs.
    auto start = std::chrono::steady_clock::now();
    int can = dbus_CKit_CanStop();
    EXPECT_TRUE(can == -1 || can == 0 || can == 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    kill(bus, SIGTERM);
    harness::WaitExit(bus, std::chrono::seconds(5));
}

}  // namespace

// The session-bus calls of the platform layer against a private bus, and
// their quiet failure without one. Power calls only must not hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "harness/bus_peer.h"
#include "harness/process.h"
#include "harness/session_bus.h"
#include "zordbus.h"

namespace {

// Runs the bus's part of the main loop until done() holds or the time is up.
bool DispatchUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        fd_set rd;
        FD_ZERO(&rd);
        int fds[8];
        int n = zor_dbus_watch_fds(fds, 8), maxFd = -1;
        for (int i = 0; i < n; ++i) {
            FD_SET(fds[i], &rd);
            maxFd = std::max(maxFd, fds[i]);
        }
        long due = zor_dbus_next_due_ms();
        struct timeval wait = {0, 1000 * (due >= 0 && due < 50 ? due : 50)};
        select(maxFd + 1, &rd, nullptr, nullptr, &wait);
        zor_dbus_dispatch();
    }
    return true;
}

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

// The asynchronous calls return at once and hand their answer on from the
// dispatch: a reply, an error reply, and no answer at all from a service
// that hangs (its time runs out). Nothing waits for the service.
TEST(PlatformDbus, AsyncCallsAnswerFromTheDispatch) {
    harness::TempDir tmp, sys;
    harness::SessionBus session(tmp.path()), system(sys.path());
    ASSERT_TRUE(session.ok() && system.ok()) << session.Errors() << system.Errors();
    setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
    harness::BusPeer logind(system.address());
    ASSERT_TRUE(logind.ok() && logind.Own("org.freedesktop.login1"));

    using Clock = std::chrono::steady_clock;
    int can[3] = {-2, -2, -2};
    auto start = Clock::now();
    dbus_UPower_CanSuspend_async([](int v, void* d) { *static_cast<int*>(d) = v; }, &can[0]);
    dbus_CKit_CanStop_async([](int v, void* d) { *static_cast<int*>(d) = v; }, &can[1]);
    std::string error = "unset";
    dbus_UPower_Suspend_async(
        [](const char* e, void* d) { *static_cast<std::string*>(d) = e ? e : "(success)"; },
        &error);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100)) << "a call waited";
    EXPECT_EQ(zor_dbus_pending_calls(), 3);

    DBusMessage* call = logind.WaitCall("CanSuspend", std::chrono::seconds(5));
    ASSERT_NE(call, nullptr);
    logind.ReplyString(call, "challenge");
    dbus_message_unref(call);
    call = logind.WaitCall("Suspend", std::chrono::seconds(5));
    ASSERT_NE(call, nullptr);
    logind.ReplyError(call, "org.test.Refused", "not now");
    dbus_message_unref(call);
    ASSERT_TRUE(DispatchUntil([&] { return can[0] != -2 && error != "unset"; }));
    EXPECT_EQ(can[0], 1);
    EXPECT_EQ(error, "not now");
    // CanPowerOff is never answered: -1 once its time is up, not before.
    EXPECT_EQ(can[1], -2);
    ASSERT_TRUE(DispatchUntil([&] { return can[1] != -2; }));
    EXPECT_EQ(can[1], -1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1400));

    // On the session bus: a method call with an argument, and one nobody
    // owns.
    int result[2] = {1, 1}, boolean = -1;
    struct Answer {
        int* result;
        int* boolean;
    } first{&result[0], &boolean}, second{&result[1], nullptr};
    auto take = [](int rc, DBusMessage* reply, void* d) {
        auto* a = static_cast<Answer*>(d);
        *a->result = rc;
        if (a->boolean) *a->boolean = zor_dbus_read_result_boolean(reply);
    };
    const char* name = "org.freedesktop.DBus";
    liblazy_dbus_session_send_method_call_async("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", 1000, take,
                                                &first, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    liblazy_dbus_session_send_method_call_async("local.Panel", "/Panel", "local.Panel", "call", 500,
                                                take, &second, DBUS_TYPE_INVALID);
    ASSERT_TRUE(DispatchUntil([&] { return zor_dbus_pending_calls() == 0; }));
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(boolean, 1);
    EXPECT_EQ(result[1], -3);
}

}  // namespace

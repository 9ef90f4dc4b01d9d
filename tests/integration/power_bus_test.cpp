// The power service on a private system bus, as a service that hangs: its
// questions at start and a power action are sent and not waited for; dar-od
// serves its clients meanwhile and takes the answer when it comes.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/bus_peer.h"
#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/session_bus.h"

namespace {

using Clock = std::chrono::steady_clock;

class PowerBusTest : public harness::EwmhTest {
protected:
    void SetUp() override {
        EwmhTest::SetUp();
        system = std::make_unique<harness::SessionBus>(busDir.path());
        ASSERT_TRUE(system->ok()) << system->Errors();
        logind = std::make_unique<harness::BusPeer>(system->address());
        ASSERT_TRUE(logind->ok() && logind->Own("org.freedesktop.login1"));
    }
    void TearDown() override {
        EwmhTest::TearDown();
        logind.reset();
        system.reset();
    }
    void StartOnTheBus(const std::vector<std::string>& settings) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc) + "\n[Variables]\n";
        for (const std::string& s : settings) text += s + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        StartWm({}, {{"DBUS_SYSTEM_BUS_ADDRESS", system->address()}});
        x = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(x->ok());
        ASSERT_TRUE(harness::WaitForWmCheck(*x)) << wm->Log();
        ASSERT_TRUE(harness::WaitIdle(*x)) << wm->Log();
        fifo = harness::FifoPath(*tree, xvfb->display());
    }
    // How long dar-od takes to answer a request that only it answers.
    std::chrono::milliseconds RoundTrip() {
        const auto start = Clock::now();
        EXPECT_TRUE(harness::WaitIdle(*x));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    harness::TempDir busDir;
    std::unique_ptr<harness::SessionBus> system;
    std::unique_ptr<harness::BusPeer> logind;
    std::string fifo;
};

TEST_F(PowerBusTest, ASilentPowerServiceHoldsNothingUp) {
    StartOnTheBus({"LockScreenWhenSwitch = false", "XOSDisplaySleepCmd = \"\""});
    // The start's questions came and stay unanswered.
    DBusMessage* asked = logind->WaitCall("CanReboot", std::chrono::seconds(10));
    ASSERT_NE(asked, nullptr) << wm->Log();
    dbus_message_unref(asked);
    EXPECT_LT(RoundTrip(), std::chrono::milliseconds(100));
    ASSERT_TRUE(harness::WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_SUSPEND\n"); }));
    DBusMessage* call = logind->WaitCall("Suspend", std::chrono::seconds(10));
    ASSERT_NE(call, nullptr) << wm->Log();
    // While the call is under way dar-od answers at once.
    EXPECT_LT(RoundTrip(), std::chrono::milliseconds(100)) << "dar-od waits for the service";
    EXPECT_NE(Wmctrl({"-m"}).find("Name:"), std::string::npos);
    // The answer, when it comes, is taken.
    logind->ReplyError(call, "org.test.Refused", "not now");
    dbus_message_unref(call);
    EXPECT_TRUE(wm->WaitForLog("power service: not now")) << wm->Log();
    EXPECT_TRUE(wm->Alive());
}

}  // namespace

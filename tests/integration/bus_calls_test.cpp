// Services on private buses that hang (the power service on the system bus,
// the start panel on the session bus): their calls are sent and not waited
// for; dar-od serves its clients meanwhile and takes the answer, or its end
// of time, when it comes.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness/bus_peer.h"
#include "harness/dialog_probe.h"
#include "harness/ewmh_client.h"
#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/session_bus.h"

namespace {

using Clock = std::chrono::steady_clock;

class BusCallsTest : public harness::EwmhTest {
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
    void StartOnTheBus(const std::vector<std::string>& settings, harness::Env env = {},
                       const std::vector<std::string>& extraLines = {}) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc) + "\n[Variables]\n";
        for (const std::string& s : settings) text += s + "\n";
        for (const std::string& l : extraLines) text += l + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        env["DBUS_SYSTEM_BUS_ADDRESS"] = system->address();
        StartWm({}, env);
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

TEST_F(BusCallsTest, ASilentPowerServiceHoldsNothingUp) {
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

// The postpone dialog takes what the power service allows from the
// answers to the start's questions: over a service that never answers it
// opens at once.
TEST_F(BusCallsTest, ThePostponeDialogOpensAtOnceOverASilentService) {
    StartOnTheBus({});
    DBusMessage* asked = logind->WaitCall("CanReboot", std::chrono::seconds(10));
    ASSERT_NE(asked, nullptr) << wm->Log();
    dbus_message_unref(asked);
    const auto start = Clock::now();
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_POSTPONE\n"));
    ASSERT_NE(harness::WaitDialog(x->dpy(), "Postpone session").body, 0u) << wm->Log();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000))
        << "the dialog waited for the service";
    ASSERT_TRUE(harness::SendKeys(xvfb->display(), {"Escape"}));
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::FindDialog(x->dpy(), "").body == 0; }));
}

// The start panel's bus name is owned by a program that never answers: the
// toggle goes on to start the panel program once the call's time is up, and
// later toggles start it at once.
TEST_F(BusCallsTest, ASilentStartPanelIsStartedAsAProgram) {
    harness::TempDir sessionDir, bin;
    harness::SessionBus session(sessionDir.path());
    ASSERT_TRUE(session.ok()) << session.Errors();
    harness::BusPeer panel(session.address());
    ASSERT_TRUE(panel.ok() && panel.Own("local.zor.StartPanel"));
    const std::string started = bin / "started";
    ASSERT_TRUE(harness::WriteFile(bin / "vud-iradi-dezed",
                                   "#!/bin/sh\necho \"$@\" >> '" + started + "'\n"));
    chmod((bin / "vud-iradi-dezed").c_str(), 0755);
    harness::Env env = tree->env(xvfb->display());
    env["PATH"] = bin.path() + ":" + env["PATH"];
    env["DBUS_SESSION_BUS_ADDRESS"] = session.address();
    StartOnTheBus({"UseStartButton = false", "StartPanelDBUS = true"}, env);
    ASSERT_TRUE(
        harness::WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_POPUP_START_MENU\n"); }));
    DBusMessage* call = panel.WaitCall("PanelCall", std::chrono::seconds(10));
    ASSERT_NE(call, nullptr) << wm->Log();
    dbus_message_unref(call);
    EXPECT_LT(RoundTrip(), std::chrono::milliseconds(100)) << "dar-od waits for the panel";
    EXPECT_TRUE(wm->WaitForLog(
        "Failed (err=-3) dbus call to local.zor.StartPanel, normal fork/exec will be done"))
        << wm->Log();
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(started) != ""; }));
    // The bus is not asked again in this run.
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_POPUP_START_MENU\n"));
    EXPECT_TRUE(harness::WaitUntil([&] {
        return harness::CountInLog(harness::ReadFile(started), "\n") == 2;
    })) << harness::ReadFile(started);
    EXPECT_EQ(panel.WaitCall("PanelCall", std::chrono::milliseconds(300)), nullptr);
}

// The window-rule service's three calls follow each other as their answers
// come, and one that never answers ends in the fallback; dar-od serves its
// clients all the while.
TEST_F(BusCallsTest, TheWindowRuleServiceIsCalledStepByStep) {
    harness::TempDir sessionDir;
    harness::SessionBus session(sessionDir.path());
    ASSERT_TRUE(session.ok()) << session.Errors();
    harness::BusPeer service(session.address());
    ASSERT_TRUE(service.ok() && service.Own("local.zor.WindowProperties"));
    harness::Env env = tree->env(xvfb->display());
    env["DBUS_SESSION_BUS_ADDRESS"] = session.address();
    StartOnTheBus({}, env, {"[ShortCutKeys]", "Ctrl|Alt|r = ZORWM_WINPROP_DEL"});
    WaitKeymapApplied(*x);
    Window w = x->CreateWindow(40, 40, 200, 100, "rule", "rule", "RuleTest");
    x->Map(w);
    ASSERT_TRUE(harness::WaitManaged(*x, w)) << wm->Log();
    harness::SendToRoot(*x, w, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    ASSERT_TRUE(x->WaitFor([&] { return harness::ActiveWindow(*x) == w; })) << wm->Log();
    auto ruleKey = [&] {
        harness::Run({"xdotool", "key", "ctrl+alt+r"}, tree->env(xvfb->display()));
    };
    auto answer = [&](const char* member) {
        DBusMessage* call = service.WaitCall(member, std::chrono::seconds(10));
        if (!call) return false;
        EXPECT_LT(RoundTrip(), std::chrono::milliseconds(100)) << "dar-od waits at " << member;
        if (!std::strcmp(member, "removeWindowProperties")) {
            const char* key = nullptr;
            EXPECT_TRUE(
                dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID) &&
                key && !std::strcmp(key, "RuleTest"));
        }
        service.Reply(call);
        dbus_message_unref(call);
        return true;
    };
    ruleKey();
    for (const char* member : {"addRef", "removeWindowProperties", "release"})
        ASSERT_TRUE(answer(member)) << member << "\n" << wm->Log();
    Idle();
    EXPECT_EQ(harness::CountInLog(wm->Log(), "zov-ivuze-zeduzere"), 0u) << wm->Log();
    // Unanswered: the editor program is the fallback, here missing.
    ruleKey();
    DBusMessage* call = service.WaitCall("addRef", std::chrono::seconds(10));
    ASSERT_NE(call, nullptr);
    dbus_message_unref(call);
    EXPECT_LT(RoundTrip(), std::chrono::milliseconds(100));
    EXPECT_TRUE(wm->WaitForLog("zov-ivuze-zeduzere not found.")) << wm->Log();
}

}  // namespace

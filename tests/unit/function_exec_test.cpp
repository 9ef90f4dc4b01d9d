// The function executor's frame, the session and power functions, the
// remote dispatch table, signal classification and the X error filter.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/signals.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/x_errors.h"
#include "functions/function.h"
#include "functions/remote_dispatch.h"
#include "functions/session_functions.h"
#include "functions/user_change.h"
#include "harness/process.h"
#include "services/screen_saver.h"

namespace {

// Settings are globals: each test puts back what it changed.
class ExecTest : public ::testing::Test {
protected:
    // TearDown reads saved_ back by index, so the order here and there must match. ScreenSaver and
    // XOSDisplaySleepCmd are then cleared, so a test starts with no saver set.
    void SetUp() override {
        saved_ = {ScreenSaver,  StandbyCmd, SuspendCmd, XOSDisplaySleepCmd,
                  ShutdownType, StopCmd,    RestartCmd};
        savedLock_ = LockScreenWhenSwitch;
        savedExitDialog_ = UseExitDialog;
        savedDm_ = gDmAvailable;
        XOSDisplaySleepCmd = nullptr;
        ScreenSaver = nullptr;
    }
    // Runs before the members are destroyed, so the settings let go of commands_ while its strings
    // still exist. HibernateCmd is not restored here; the test that sets it clears it.
    void TearDown() override {
        ScreenSaver = saved_[0];
        StandbyCmd = saved_[1];
        SuspendCmd = saved_[2];
        XOSDisplaySleepCmd = saved_[3];
        ShutdownType = saved_[4];
        StopCmd = saved_[5];
        RestartCmd = saved_[6];
        LockScreenWhenSwitch = savedLock_;
        UseExitDialog = savedExitDialog_;
        gDmAvailable = savedDm_;
        gShutdownCommand.clear();
        gAfterLockFunction = 0;
    }
    // The marker file shows a test that its command ran. The result is a copy; a setting needs the
    // pointer from Text.
    std::string TouchCommand(const std::string& name) {
        commands_.push_back("touch '" + tmp_ / name + "'");
        return commands_.back();
    }
    bool AppearsSoon(const std::string& name) {
        return harness::WaitUntil([&] { return access((tmp_ / name).c_str(), F_OK) == 0; });
    }
    // Hands out the buffer of a string kept in commands_. The next push may move the strings, and
    // a short string's characters with it, so the pointer is good until the next Text or
    // TouchCommand call.
    char* Text(const std::string& s) {
        commands_.push_back(s);
        return commands_.back().data();
    }

    harness::TempDir tmp_;
    std::vector<std::string> commands_;

private:
    std::vector<char*> saved_;
    bool savedLock_ = true, savedExitDialog_ = true, savedDm_ = false;
};

// 193 is one past the highest number in the function table. 0xFFFFFFFF would be -1 in a signed
// comparison and slip under an upper limit.
TEST_F(ExecTest, FrameAcceptsNoneAndRefusesOutOfRange) {
    EXPECT_EQ(ExecFunction(0), 1);
    EXPECT_EQ(ExecFunction(193), 0);
    EXPECT_EQ(ExecFunction(0xFFFFFFFFu), 0);
    // Functions that need a window, a menu or an argument belong elsewhere.
    for (uint32_t n : {30u, 31u, 39u, 55u, 64u, 84u, 87u, 93u, 99u, 136u, 153u, 171u, 179u, 186u})
        EXPECT_EQ(ExecFunction(n), 0) << n;
}

TEST_F(ExecTest, LockWithoutSaverSettingDoesNothing) {
    ASSERT_EQ(gScreenSaver, nullptr);
    EXPECT_EQ(ExecFunction(9), 1);
    EXPECT_EQ(gScreenSaver, nullptr);
}

// With LockScreenWhenSwitch off nothing has to wait for a lock, so SuspendCmd runs straight away
// and no number is queued.
TEST_F(ExecTest, SleepWithoutLockRunsTheCommandAtOnce) {
    LockScreenWhenSwitch = false;
    SuspendCmd = Text(TouchCommand("suspended"));
    EXPECT_EQ(ExecFunction(11), 1);
    EXPECT_TRUE(AppearsSoon("suspended"));
    EXPECT_EQ(gAfterLockFunction, 0);
}

TEST_F(ExecTest, SleepThatFindsNoLockerStillSleeps) {
    // A lock is asked for, but no locker can start: the power action runs at
    // once instead of staying queued.
    LockScreenWhenSwitch = true;
    StandbyCmd = Text(TouchCommand("standby"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExecFunction(10), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the screen could not be locked before the energy saving state"),
              std::string::npos)
        << "the machine would sleep unlocked without a word: " << log;
    EXPECT_TRUE(AppearsSoon("standby"));
    EXPECT_EQ(gAfterLockFunction, 0);
}

// The queued number is used up either way: 5 is refused and 12 accepted, and both leave 0 behind,
// so a refused number is not tried again.
TEST_F(ExecTest, AfterLockFunctionAcceptsOnlyPowerFunctions) {
    gAfterLockFunction = 0;
    EXPECT_EQ(ExecAfterLockFunction(), 0);
    gAfterLockFunction = 5;
    EXPECT_EQ(ExecAfterLockFunction(), 0);
    EXPECT_EQ(gAfterLockFunction, 0);
    // The command true succeeds without doing anything, so the machine running the test stays
    // awake.
    HibernateCmd = Text("true");
    gAfterLockFunction = 12;
    EXPECT_EQ(ExecAfterLockFunction(), 1);
    EXPECT_EQ(gAfterLockFunction, 0);
    HibernateCmd = nullptr;
}

// For function 2 the exit dialog comes first: with it on, the type is 3 even if ShutdownType is
// halt. With it off, ShutdownType decides, and a null or unknown word gives 3. Functions 4 and 5
// give 1 and 2 although the dialog is on, and take RestartCmd and StopCmd as the command; with
// StopCmd null, 5 falls back to the dm: text.
TEST_F(ExecTest, ShutdownTypeAndCommand) {
    gDmAvailable = true;
    struct Case {
        uint32_t number;
        bool exitDialog;
        const char* type;
        const char* stopCmd;
        const char* restartCmd;
        int expectedType;
        std::string expectedCommand;
    } cases[] = {
        {2, true, "halt", nullptr, nullptr, 3, ""},
        {2, false, nullptr, nullptr, nullptr, 3, ""},
        {2, false, "none", nullptr, nullptr, 0, ""},
        {2, false, "default", nullptr, nullptr, -1, ""},
        {2, false, "something", nullptr, nullptr, 3, ""},
        {2, false, "halt", nullptr, nullptr, 2, "dm:shutdown\thalt\ttrynow\n"},
        {2, false, "reboot", nullptr, nullptr, 1, "dm:shutdown\treboot\ttrynow\n"},
        {3, false, "halt", nullptr, nullptr, 3, ""},
        {4, true, nullptr, nullptr, "my-reboot", 1, "my-reboot"},
        {5, true, nullptr, "my-halt", nullptr, 2, "my-halt"},
        {5, true, nullptr, nullptr, nullptr, 2, "dm:shutdown\thalt\ttrynow\n"},
    };
    for (const Case& c : cases) {
        UseExitDialog = c.exitDialog;
        ShutdownType = c.type ? Text(c.type) : nullptr;
        StopCmd = c.stopCmd ? Text(c.stopCmd) : nullptr;
        RestartCmd = c.restartCmd ? Text(c.restartCmd) : nullptr;
        // A stale command shows whether ShutdownTypeFor clears the text itself: the cases of type
        // 3, 0 and -1 expect it empty.
        gShutdownCommand = "left over";
        EXPECT_EQ(ShutdownTypeFor(c.number), c.expectedType)
            << c.number << " " << (c.type ? c.type : "");
        EXPECT_EQ(gShutdownCommand, c.expectedCommand) << c.number;
    }
}

// The result tells whether a number is accepted, not whether anything was done. ExecFunction
// refuses 64, 171 and 179; here, where an argument can be passed, they are accepted.
TEST(RemoteDispatch, RefusedNumbers) {
    for (uint32_t n : {30u, 31u, 39u, 54u, 84u, 85u, 87u, 94u, 130u, 136u, 152u, 154u, 161u, 180u,
                       183u, 184u, 186u})
        EXPECT_FALSE(DispatchRemoteFunction(n, nullptr)) << n;
    EXPECT_TRUE(DispatchRemoteFunction(0, nullptr));
    // Arguments that say nothing do nothing, but are accepted.
    char empty[] = "";
    EXPECT_TRUE(DispatchRemoteFunction(171, empty));
    char noOld[] = "|new";
    EXPECT_TRUE(DispatchRemoteFunction(179, noOld));
    char noNew[] = "old|";
    EXPECT_TRUE(DispatchRemoteFunction(179, noNew));
    char notANumber[] = "12x";
    EXPECT_TRUE(DispatchRemoteFunction(64, notANumber));
}

// A positive si_code comes from the kernel; SI_USER and SI_TKILL come from a process, named in
// si_pid. SIGSEGV, SIGBUS and SIGFPE count as faults from any of these senders, SIGILL and SIGABRT
// not when another process sent them.
TEST(SignalClassification, FaultsTakeTheCrashPath) {
    siginfo_t fromKernel{};
    fromKernel.si_code = 1;  // ILL_ILLOPC, SEGV_MAPERR, ...
    siginfo_t fromOther{};
    fromOther.si_code = SI_USER;
    fromOther.si_pid = getpid() + 1;
    siginfo_t fromSelf{};
    fromSelf.si_code = SI_TKILL;  // abort()
    fromSelf.si_pid = getpid();
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) {
        EXPECT_TRUE(IsFaultSignal(sig, &fromKernel));
        EXPECT_TRUE(IsFaultSignal(sig, &fromOther)) << "kill -SEGV takes the crash path too";
    }
    for (int sig : {SIGILL, SIGABRT}) {
        EXPECT_TRUE(IsFaultSignal(sig, &fromKernel)) << sig;
        EXPECT_TRUE(IsFaultSignal(sig, &fromSelf)) << sig;
        EXPECT_FALSE(IsFaultSignal(sig, &fromOther)) << sig;
    }
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        EXPECT_FALSE(IsFaultSignal(sig, &fromKernel));
}

// Error and request decide together: BadAccess is expected for X_GrabButton but not for X_GrabKey,
// BadValue for X_GetGeometry but not for X_ConfigureWindow. Request 200 is an extension's, since
// those opcodes start at 128.
TEST(XErrors, RacesWithVanishedClientsAreExpected) {
    struct Case {
        int error;
        int request;
        bool expected;
    } cases[] = {
        {BadWindow, X_ConfigureWindow, true},
        {BadDrawable, X_CopyArea, true},
        {BadRequest, 200, true},
        {BadMatch, X_ChangeWindowAttributes, true},
        {BadValue, X_GetGeometry, true},
        {BadAccess, X_GrabButton, true},
        {BadMatch, X_SetInputFocus, true},
        {BadColor, X_InstallColormap, true},
        {BadAccess, X_GrabKey, false},
        {BadValue, X_ConfigureWindow, false},
        {BadAlloc, X_CreatePixmap, false},
    };
    for (const Case& c : cases) {
        XErrorEvent e{};
        e.error_code = static_cast<unsigned char>(c.error);
        e.request_code = static_cast<unsigned char>(c.request);
        EXPECT_EQ(IsExpectedXError(&e), c.expected) << c.error << " " << c.request;
    }
}

// The name comes from the distance to an extension's base: 164 - 160 = 4 is BadGlyph, the last one
// Render has here, so 165 has no name.
TEST(XErrors, ExtensionErrorNames) {
    gXFixesErrorBase = 140;
    gDamageErrorBase = 150;
    gRenderErrorBase = 160;
    EXPECT_STREQ(ExtensionErrorName(140), "BadRegion");
    EXPECT_STREQ(ExtensionErrorName(141), "BadBarrier");
    EXPECT_STREQ(ExtensionErrorName(150), "BadDamage");
    EXPECT_STREQ(ExtensionErrorName(160), "BadPictFormat");
    EXPECT_STREQ(ExtensionErrorName(164), "BadGlyph");
    EXPECT_EQ(ExtensionErrorName(165), nullptr);
    EXPECT_EQ(ExtensionErrorName(BadWindow), nullptr);
    // A base of -1 stands for an absent extension. No fixture restores these globals, so the line
    // also cleans up for later tests.
    gXFixesErrorBase = gDamageErrorBase = gRenderErrorBase = -1;
    EXPECT_EQ(ExtensionErrorName(140), nullptr);
}

// The first flag picks Xephyr or Xnest, the second -once -query or -indirect. 101 and 0 become the
// display :101 and the :101-0 of the title. The last string is split at blanks and follows the
// display; the double blank in "-ac  -br" makes no empty argument.
TEST(UserChange, NestedServerArgumentVector) {
    using V = std::vector<std::string>;
    EXPECT_EQ(NestedServerArguments(true, true, "127.0.0.1", 1163, 930, 101, 0, nullptr),
              (V{"/usr/bin/Xephyr", "-once", "-query", "127.0.0.1", "-title",
                 "XDMCP: 127.0.0.1 (:101-0)", ":101"}));
    EXPECT_EQ(NestedServerArguments(true, false, "10.0.0.5", 800, 600, 102, 1, "-ac  -br"),
              (V{"/usr/bin/Xephyr", "-indirect", "10.0.0.5", "-screen", "800x600", "-title",
                 "XDMCP: ... (:102-1)", ":102", "-ac", "-br"}));
    EXPECT_EQ(NestedServerArguments(true, true, "127.0.0.1", 800, 600, 101, 0, "-parent 42"),
              (V{"/usr/bin/Xephyr", "-once", "-query", "127.0.0.1", "-title",
                 "XDMCP: 127.0.0.1 (:101-0)", ":101", "-parent", "42"}));
    EXPECT_EQ(NestedServerArguments(false, true, "127.0.0.1", 800, 600, 100, 0, "-sss"),
              (V{"/usr/bin/Xnest", "-once", "-query", "127.0.0.1", "-geometry", "800x600", "-name",
                 "XDMCP: 127.0.0.1 (:100-0)", ":100", "-sss"}));
}

// LocalOnly counts as the value of LoginMode alone: a commented line or the two words in reverse
// order leave login allowed, while blanks around the equals sign do not matter.
TEST(UserChange, RemoteLoginSetting) {
    harness::TempDir tmp;
    struct Case {
        const char* text;
        bool allowed;
    } cases[] = {
        {"[General]\nLoginMode=Any\n", true},
        {"LoginMode = LocalOnly\n", false},
        {"# LoginMode=LocalOnly\nOther=1\n", true},
        {"LocalOnly LoginMode\n", true},
    };
    for (const Case& c : cases) {
        std::string path = tmp / "dmrc";
        ASSERT_TRUE(harness::WriteFile(path, c.text));
        EXPECT_EQ(RemoteLoginAllowedBy(path.c_str()), c.allowed) << c.text;
    }
    // A file that cannot be read refuses, unlike one that is read and lacks the setting.
    EXPECT_FALSE(RemoteLoginAllowedBy((tmp / "missing").c_str()));
}

}  // namespace

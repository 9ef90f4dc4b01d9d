// The screen lock on a private server with the real dar-od: what covers the
// screen, who gets the keyboard and the pointer, the password check through
// dar-odpam and PAM (pam_wrapper with pam_matrix, as in the dar-odpam tests),
// checkers that never open the lock, the typed password's traces in memory,
// the idle start and the screen-saver bus service on private buses.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <X11/cursorfont.h>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/bus_peer.h"
#include "harness/cursor_probe.h"
#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/lock_fixture.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "harness/xephyr.h"

using harness::Env;
using harness::Exists;
using harness::kPassword;
using harness::LockTest;
using harness::LoginName;
using harness::ReadFile;
using harness::SetVars;
using harness::TempDir;
using harness::WaitUntil;
using harness::WriteFile;
using harness::XClient;

namespace {

// The whole road: covered, grabbed, the client sees nothing and gets no key;
// a wrong password keeps the lock, the right one opens it; the password left
// no trace in dar-od's memory.
TEST_F(LockTest, LocksCoversGrabsAndOpensOnlyWithThePassword) {
    XClient c(Display());
    ASSERT_TRUE(c.ok());
    const unsigned long green = 0x00ff00;
    Window w = c.CreateWindow(100, 100, 300, 200, "green");
    XSetWindowBackground(c.dpy(), w, green);
    StartWm({}, LockEnv());
    c.Map(w);
    ASSERT_TRUE(c.WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(c.dpy(), w, &a) && a.map_state == IsViewable;
    }));
    XClearWindow(c.dpy(), w);
    c.Sync();
    ASSERT_TRUE(WaitUntil([&] { return RootShows(c, green, 0, 0, 1280, 1024); }));

    // A window of the client that holds the keyboard focus (unmanaged, so
    // the focus stays where the client puts it).
    XSetWindowAttributes ka;
    ka.override_redirect = True;
    ka.event_mask = KeyPressMask;
    Window keys = XCreateWindow(c.dpy(), c.root(), 500, 500, 40, 40, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &ka);
    XMapWindow(c.dpy(), keys);
    c.Sync();
    auto typedReaches = [&] {
        XEvent e;
        for (int i = 0; i < 5; ++i) {
            XSetInputFocus(c.dpy(), keys, RevertToParent, CurrentTime);
            c.Sync();
            Type("a");
            if (WaitUntil(
                    [&] {
                        XSync(c.dpy(), False);
                        return XCheckTypedWindowEvent(c.dpy(), keys, KeyPress, &e);
                    },
                    std::chrono::seconds(1)))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(typedReaches());
    fifo = harness::FifoPath(*tree, Display());
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_LOCK\n"); })) << wm->Log();
    ASSERT_TRUE(WaitForLocker(true)) << wm->Log();

    Window locker = Locker(c);
    XWindowAttributes la;
    ASSERT_TRUE(XGetWindowAttributes(c.dpy(), locker, &la));
    EXPECT_TRUE(la.override_redirect);
    EXPECT_EQ(la.x, 0);
    EXPECT_EQ(la.y, 0);
    EXPECT_EQ(la.width, 1280);
    EXPECT_EQ(la.height, 1024);
    EXPECT_EQ(WindowsAboveLocker(c), 0);
    EXPECT_EQ(XGrabKeyboard(c.dpy(), c.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(XGrabPointer(c.dpy(), c.root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              AlreadyGrabbed);
    EXPECT_FALSE(RootShows(c, green, 0, 0, 1280, 1024)) << "the client shows through the lock";

    // ZORWM_LOCK again: no second panel.
    harness::WriteFifo(fifo, "ZORWM_LOCK\n");
    ASSERT_TRUE(harness::PingFifo(*wm, fifo, "ZORWM_PING_SECOND_LOCK")) << wm->Log();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    int lockers = 0;
    XQueryTree(c.dpy(), c.root(), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        char* name = nullptr;
        if (XFetchName(c.dpy(), children[i], &name) && name &&
            std::string(name) == "ZORWM_LOCKER_WINDOW")
            ++lockers;
        if (name) XFree(name);
    }
    if (children) XFree(children);
    EXPECT_EQ(lockers, 1);

    // A wrong password: still locked, the failure message appears in the
    // top band (feedback at 10% of the height), the bell rings.
    EXPECT_FALSE(RootShows(c, 0xffffff, 0, 0, 1280, 200));
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    Type(std::string(kPassword) + "x");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return RootShows(c, 0xffffff, 0, 0, 1280, 200); }))
        << "no failure message\n"
        << wm->Log();
    ASSERT_TRUE(bells.WaitForBells(1)) << wm->Log();
    EXPECT_NE(Locker(c), 0u);
    // Keys in the pause are ignored: the right password typed now does not
    // open the lock. A wrong one typed after the pause is refused (kept keys
    // of the pause would have opened it first).
    Type(kPassword);
    Key("Return");
    ASSERT_TRUE(bells.WaitPauseOver(1)) << wm->Log();
    Type("x");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return bells.Bells() >= 2 || Locker(c) == 0; })) << wm->Log();
    ASSERT_NE(Locker(c), 0u) << "keys of the pause opened the lock";
    EXPECT_EQ(MemoryHits(wm->pid(), kPassword), 0) << "the refused password stayed in memory";

    ASSERT_TRUE(bells.WaitPauseOver(2)) << wm->Log();
    Type(kPassword);
    Key("Return");
    ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
    // Grabs are free, the client is seen and gets keys again.
    EXPECT_EQ(XGrabKeyboard(c.dpy(), c.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(c.dpy(), CurrentTime);
    EXPECT_EQ(XGrabPointer(c.dpy(), c.root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(c.dpy(), CurrentTime);
    c.Sync();
    EXPECT_EQ(MemoryHits(wm->pid(), kPassword), 0) << "the password stayed in memory (UTF-8)";
    EXPECT_EQ(MemoryHits(wm->pid(), Wide(kPassword)), 0) << "the password stayed in memory (wide)";

    // Nothing of the typing reached the client while locked.
    XEvent ev;
    int typed = 0;
    while (XCheckTypedWindowEvent(c.dpy(), keys, KeyPress, &ev)) ++typed;
    EXPECT_EQ(typed, 0) << "the client got keys while locked";
    EXPECT_TRUE(typedReaches()) << "keys do not reach the client after the unlock";
}

// Checkers in place of dar-odpam: only one that answers "OK" opens the
// lock; one answering anything else, nothing, or missing refuses (the bell
// of the refusal rings and the locker stays).
struct Checker {
    const char* name;
    const char* script;  // "": no checker at all
    bool opens;
};

class CheckerTest : public LockTest, public ::testing::WithParamInterface<Checker> {};

TEST_P(CheckerTest, OnlyAnOkAnswerOpensTheLock) {
    const Checker k = GetParam();
    TempDir bin;
    if (*k.script) {
        ASSERT_TRUE(WriteFile(bin / "dar-odpam", k.script));
        chmod((bin / "dar-odpam").c_str(), 0755);
    }
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    // duz-ezavez is not needed: the FIFO is written directly.
    StartLocked({{"ZOR_BIN_DIR", bin.path()}});
    XClient c(Display());
    Type(kPassword);
    Key("Return");
    if (k.opens) {
        EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
        EXPECT_EQ(bells.Bells(), 0);
        return;
    }
    if (!*k.script) {
        EXPECT_TRUE(wm->WaitForLog("Can't execute '")) << wm->Log();
    }
    ASSERT_TRUE(bells.WaitForBells(1)) << "no refusal\n" << wm->Log();
    EXPECT_NE(Locker(c), 0u) << "opened by " << k.name;
    EXPECT_TRUE(wm->Alive());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckerTest,
    ::testing::Values(Checker{"LowerCase", "#!/bin/sh\nread line\necho ok\n", false},
                      Checker{"EmptyLine", "#!/bin/sh\nread line\necho\n", false},
                      Checker{"Nothing", "#!/bin/sh\nread line\nexit 0\n", false},
                      Checker{"Missing", "", false},
                      Checker{"Ok", "#!/bin/sh\nread line\necho OK\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A checker that hangs (stopped) is killed after the bound and refused, and
// dar-od serves its clients meanwhile; the lock still opens afterwards. The
// bound (20 s) is the lock's own constant: this test alone waits it out.
TEST_F(LockTest, AHungCheckerIsRefusedAfterTheBound) {
    TempDir bin;
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nkill -STOP $$\necho OK\n"));
    chmod((bin / "dar-odpam").c_str(), 0755);
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    StartLocked({{"ZOR_BIN_DIR", bin.path()}});
    XClient c(Display());
    Type(kPassword);
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<pid_t> checkers = harness::ChildrenNamed(wm->pid(), "dar-odpam");
        return checkers.size() == 1 && harness::ProcessState(checkers[0]) == 'T';
    })) << "the checker did not start and stop\n"
        << wm->Log();
    Window probe = c.CreateWindow(10, 10, 50, 50, "probe");
    c.Map(probe);
    EXPECT_TRUE(c.WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(c.dpy(), probe, &a) && a.map_state == IsViewable;
    })) << "dar-od stopped serving while the checker hung";
    ASSERT_TRUE(wm->WaitForLog("no answer within", std::chrono::seconds(30))) << wm->Log();
    ASSERT_TRUE(bells.WaitForBells(1)) << wm->Log();
    EXPECT_NE(Locker(c), 0u);
    // A checker that answers "OK" opens it.
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\necho OK\n"));
    ASSERT_TRUE(bells.WaitPauseOver(1)) << wm->Log();
    Type("anything");
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
}

// With LockerXaccessLock the host access list is emptied while locked and
// given back at the unlock.
TEST_F(LockTest, HostAccessListIsEmptiedWhileLocked) {
    SetVars(*tree, {{"LockerXaccessLock", "true"}});
    TempDir bin;
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\necho OK\n"));
    chmod((bin / "dar-odpam").c_str(), 0755);
    XClient c(Display());
    auto hosts = [&] {
        int n = 0;
        Bool enabled = False;
        XHostAddress* list = XListHosts(c.dpy(), &n, &enabled);
        if (list) XFree(list);
        return n;
    };
    // One more entry than the server starts with.
    XServerInterpretedAddress si{};
    char type[] = "localuser", value[] = "nobody";
    si.type = type;
    si.typelength = sizeof type - 1;
    si.value = value;
    si.valuelength = sizeof value - 1;
    XHostAddress entry{};
    entry.family = FamilyServerInterpreted;
    entry.address = reinterpret_cast<char*>(&si);
    entry.length = sizeof si;
    const int before = hosts();
    XAddHost(c.dpy(), &entry);
    c.Sync();
    ASSERT_EQ(hosts(), before + 1);
    StartLocked({{"ZOR_BIN_DIR", bin.path()}});
    EXPECT_TRUE(c.WaitFor([&] { return hosts() == 0; })) << wm->Log();
    Type("anything");
    Key("Return");
    ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
    EXPECT_TRUE(c.WaitFor([&] { return hosts() == before + 1; })) << hosts();
}

// Windows that try to get above the lock end below it and get no input.
TEST_F(LockTest, WindowsMappedOrRaisedWhileLockedStayBelow) {
    XClient c(Display());
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = 0xff0000;
    Window before =
        XCreateWindow(c.dpy(), c.root(), 20, 20, 200, 200, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapWindow(c.dpy(), before);
    c.Sync();
    StartLocked();
    EXPECT_EQ(WindowsAboveLocker(c), 0);
    Window during =
        XCreateWindow(c.dpy(), c.root(), 300, 300, 200, 200, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XSelectInput(c.dpy(), during, ButtonPressMask);
    XMapRaised(c.dpy(), during);
    XRaiseWindow(c.dpy(), before);
    c.Sync();
    EXPECT_TRUE(WaitUntil([&] { return WindowsAboveLocker(c) == 0; })) << "a window stays above";
    EXPECT_FALSE(RootShows(c, 0xff0000, 0, 0, 1280, 1024));
    harness::Run({"xdotool", "mousemove", "400", "400", "click", "1"}, {{"DISPLAY", Display()}});
    c.Sync();
    XEvent ev;
    EXPECT_FALSE(XCheckTypedWindowEvent(c.dpy(), during, ButtonPress, &ev));
}

// ScreenSaverDelay 2 locks after two idle seconds; input every second holds
// it off; the server's own saver is switched off.
TEST_F(LockTest, LocksAfterTheIdleDelayUnlessThereIsInput) {
    SetVars(*tree, {{"ScreenSaverDelay", "2"}});
    StartWm({}, LockEnv());
    std::string q;
    EXPECT_TRUE(WaitUntil([&] {
        q = harness::Run({"xset", "q"}, {{"DISPLAY", Display()}}).out;
        return q.find("timeout:  0 ") != std::string::npos;
    })) << q;
    // Nothing happens while there is input: no lock in the 0.9 s after each
    // move (less than the delay), five times over.
    XClient c(Display());
    for (int i = 0; i < 5; ++i) {
        harness::Run({"xdotool", "mousemove_relative", "1", "1"}, {{"DISPLAY", Display()}});
        ASSERT_TRUE(
            harness::HoldsFor([&] { return Locker(c) == 0; }, std::chrono::milliseconds(900)))
            << "locked despite input";
    }
    EXPECT_TRUE(WaitForLocker(true, std::chrono::seconds(6))) << wm->Log();
}

// The saver's own settings sent while the screen is locked are ignored: the
// lock stays, and after the unlock the idle lock comes back after the delay
// it had before.
TEST_F(LockTest, SaverSettingsSentWhileLockedAreIgnored) {
    TempDir bin;
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\necho OK\n"));
    chmod((bin / "dar-odpam").c_str(), 0755);
    SetVars(*tree, {{"ScreenSaverDelay", "3"}});
    StartLocked({{"ZOR_BIN_DIR", bin.path()}});
    for (const char* line :
         {"ZORWM_UPDATE_VAL ScreenSaverDelay 0\n", "ZORWM_UPDATE_VAL ScreenSaverDelay 600\n",
          "ZORWM_UPDATE_VAL ScreenSaver /bin/true\n", "ZORWM_UPDATE_VAL ScreenSaver\n",
          "ZORWM_UPDATE_VAL LockedMarker x\n"})
        ASSERT_TRUE(harness::WriteFifo(fifo, line));
    ASSERT_TRUE(wm->WaitForLog("To apply 'LockedMarker' - restart dar-od")) << wm->Log();
    XClient c(Display());
    EXPECT_NE(Locker(c), 0u) << "the lock went";
    EXPECT_TRUE(wm->Alive());

    Type("anything");
    Key("Return");
    ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForLocker(true, std::chrono::seconds(10))) << "no idle lock any more";
    EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::seconds(2));
    // Unlocked, the same keys are taken: no saver, no idle lock.
    Type("anything");
    Key("Return");
    ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
    ASSERT_TRUE(harness::WriteFifo(fifo, "ZORWM_UPDATE_VAL ScreenSaver\n"));
    EXPECT_FALSE(WaitForLocker(true, std::chrono::seconds(5))) << wm->Log();
}

// The bus service on a private session bus.
class BusLockTest : public LockTest {
protected:
    void SetUp() override {
        LockTest::SetUp();
        SetVars(*tree, {{"ScreenSaverDBUS", "true"}});
        busAddress = "unix:path=" + (tmp / "session-bus");
        busPid = harness::Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress},
                                {}, "", tmp / "bus.err");
        ASSERT_GT(busPid, 0);
        ASSERT_TRUE(WaitForBus(tmp / "session-bus", busAddress)) << ReadFile(tmp / "bus.err");
    }
    void TearDown() override {
        LockTest::TearDown();
        if (busPid > 0) {
            kill(busPid, SIGTERM);
            harness::WaitExit(busPid, std::chrono::seconds(5));
        }
    }
    // The socket appears before the bus listens on it: ready once it
    // answers.
    bool WaitForBus(const std::string& socket, const std::string& address) {
        return WaitUntil(
            [&] {
                return Exists(socket) &&
                       harness::Run({"dbus-send", "--session", "--print-reply",
                                     "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.GetId"},
                                    {{"DBUS_SESSION_BUS_ADDRESS", address}})
                               .code == 0;
            },
            std::chrono::seconds(30));
    }
    Env BusEnv() const {
        Env env = LockEnv();
        env["DBUS_SESSION_BUS_ADDRESS"] = busAddress;
        return env;
    }
    harness::RunResult Call(const std::string& method, const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {"dbus-send",
                                         "--session",
                                         "--print-reply",
                                         "--dest=org.freedesktop.ScreenSaver",
                                         "/org/freedesktop/ScreenSaver",
                                         method};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::Run(argv, {{"DBUS_SESSION_BUS_ADDRESS", busAddress}});
    }
    // dar-od offers the service once its start-up is through, which takes
    // its time on a loaded machine.
    bool WaitForService() {
        return WaitUntil(
            [&] {
                return Call("org.freedesktop.ScreenSaver.GetActive").out.find("boolean") !=
                       std::string::npos;
            },
            std::chrono::seconds(40));
    }
    std::string busAddress;
    pid_t busPid = -1;
};

TEST_F(BusLockTest, MethodsAnswerAndLockComesHalfASecondLater) {
    StartWm({}, BusEnv());
    ASSERT_TRUE(WaitForService()) << wm->Log();
    EXPECT_NE(Call("org.freedesktop.ScreenSaver.GetActive").out.find("boolean false"),
              std::string::npos);
    EXPECT_NE(
        Call("org.freedesktop.ScreenSaver.SetActive", {"boolean:false"}).out.find("boolean false"),
        std::string::npos);
    auto bad = Call("org.freedesktop.ScreenSaver.SetActive", {"string:yes"});
    EXPECT_NE(bad.err.find("org.freedesktop.ScreenSaver.TypeMismatch"), std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("Type mismatch setting property with id /org/freedesktop/ScreenSaver"),
              std::string::npos)
        << bad.err;
    // Not active: no time, and the line says why.
    EXPECT_NE(Call("org.freedesktop.ScreenSaver.GetActiveTime").out.find("uint32 0"),
              std::string::npos);
    EXPECT_TRUE(wm->WaitForLog("Time was not set")) << wm->Log();
    auto doc = Call("org.freedesktop.DBus.Introspectable.Introspect");
    EXPECT_NE(doc.out.find("<interface name=\"org.gnome.ScreenSaver\">"), std::string::npos);
    EXPECT_NE(doc.out.find("<arg name=\"reason_for_inhibit\" direction=\"in\" type=\"s\"/>"),
              std::string::npos);

    const std::string monitorOut = tmp / "monitor.out";
    pid_t monitor =
        harness::Spawn({"dbus-monitor", "--session", "type='signal',member='ActiveChanged'"},
                       {{"DBUS_SESSION_BUS_ADDRESS", busAddress}}, monitorOut, "");
    // The monitor gives up its bus name once it watches.
    ASSERT_TRUE(WaitUntil([&] {
        return ReadFile(monitorOut).find("member=NameLost") != std::string::npos;
    })) << ReadFile(monitorOut);
    using Clock = std::chrono::steady_clock;
    auto Seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const auto start = Clock::now();
    auto lock = Call("org.freedesktop.ScreenSaver.Lock");
    EXPECT_EQ(lock.code, 0) << lock.err;
    ASSERT_TRUE(WaitForLocker(true)) << wm->Log();
    const auto shown = Clock::now();
    EXPECT_GE(Seconds(shown - start), 0.4);
    EXPECT_NE(Call("org.freedesktop.ScreenSaver.GetActive").out.find("boolean true"),
              std::string::npos);
    // Active: the whole seconds since the lock came (counted from when it
    // showed), within what this side saw around the call; asked until they
    // reach two.
    {
        Clock::time_point asked, answered;
        std::string out;
        long seconds = -1;
        EXPECT_TRUE(WaitUntil([&] {
            asked = Clock::now();
            out = Call("org.freedesktop.ScreenSaver.GetActiveTime").out;
            answered = Clock::now();
            const size_t at = out.find("uint32 ");
            seconds = at == std::string::npos ? -1 : std::stol(out.substr(at + 7));
            return seconds >= 2;
        })) << out;
        EXPECT_GE(seconds, static_cast<long>(Seconds(asked - shown))) << out;
        EXPECT_LE(seconds, static_cast<long>(Seconds(answered - start)) + 1) << out;
    }
    EXPECT_TRUE(WaitUntil([&] {
        return harness::CountInLog(ReadFile(monitorOut), "boolean true") >= 3;
    })) << ReadFile(monitorOut);
    for (const char* path : {"path=/org/freedesktop/ScreenSaver;", "path=/ScreenSaver;",
                             "path=/org/gnome/ScreenSaver;"})
        EXPECT_NE(ReadFile(monitorOut).find(path), std::string::npos) << path;
    kill(monitor, SIGTERM);
    harness::WaitExit(monitor, std::chrono::seconds(5));

    // Killing the session bus while locked: dar-od lives and stays locked.
    kill(busPid, SIGKILL);
    harness::WaitExit(busPid, std::chrono::seconds(5));
    busPid = -1;
    ASSERT_TRUE(wm->WaitForLog("Got disconnected from the session message bus")) << wm->Log();
    EXPECT_TRUE(wm->Alive());
    EXPECT_TRUE(WaitForLocker(true));
    Type(kPassword);
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
}

// Refusals: the busy cursor while the check runs and the arrow after it, a
// bell per refusal at the default level and none at 101, and a window mapped
// during the pause is managed once it ends.
TEST_F(LockTest, RefusalShowsBusyCursorRingsAndKeepsServingClients) {
    TempDir bin;
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\nsleep 2\necho FAIL\n"));
    chmod((bin / "dar-odpam").c_str(), 0755);
    SetVars(*tree, {{"LockerWrongPasswdTimeout", "3"}});
    // Core cursors on both sides, so that the images compare (a cursor theme
    // would animate the watch).
    setenv("XCURSOR_CORE", "1", 1);
    XClient c(Display());
    // The first look of a fresh server may still show its empty cursor.
    auto image = [&](unsigned shape) {
        harness::CursorImage i;
        WaitUntil([&] {
            i = harness::FontCursorImage(c.dpy(), shape);
            return i.width > 1;
        });
        return i;
    };
    const harness::CursorImage watch = image(XC_watch);
    const harness::CursorImage arrow = image(XC_left_ptr);
    ASSERT_FALSE(watch.pixels.empty());
    ASSERT_NE(watch, arrow);
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    StartLocked({{"ZOR_BIN_DIR", bin.path()}, {"XCURSOR_CORE", "1"}});
    harness::Run({"xdotool", "mousemove", "640", "512"}, {{"DISPLAY", Display()}});

    Type("wrong");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return harness::CurrentCursor(c.dpy()) == watch; }))
        << "no busy cursor during the check";
    // A window mapped in the pause that follows the refusal's bell.
    ASSERT_TRUE(bells.WaitForBells(1)) << wm->Log();
    Window late = c.CreateWindow(50, 50, 100, 80, "late");
    c.Map(late);
    EXPECT_TRUE(WaitUntil([&] { return harness::CurrentCursor(c.dpy()) == arrow; },
                          std::chrono::seconds(8)))
        << "no arrow after the check";
    EXPECT_TRUE(WaitUntil([&] { return c.Parent(late) != c.root(); }, std::chrono::seconds(8)))
        << "the window mapped in the pause was not managed";
    EXPECT_EQ(bells.Bells(), 1);
    EXPECT_NE(Locker(c), 0u);
}

TEST_F(LockTest, NoBellAboveLevelOneHundred) {
    TempDir bin;
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\necho FAIL\n"));
    chmod((bin / "dar-odpam").c_str(), 0755);
    SetVars(*tree, {{"LockerBellLevel", "101"}, {"LockerWrongPasswdTimeout", "75"}});
    XClient c(Display());
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    StartLocked({{"ZOR_BIN_DIR", bin.path()}});
    Type("wrong");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return RootShows(c, 0xffffff, 0, 0, 1280, 200); })) << wm->Log();
    // The bell would have been asked for before the pause serves the FIFO.
    ASSERT_TRUE(harness::PingFifo(*wm, fifo, "ZORWM_PING_AFTER_REFUSAL")) << wm->Log();
    EXPECT_EQ(bells.Bells(), 0);
    EXPECT_TRUE(wm->Alive());
}

// DPMS without the extension: the configured commands and the callbacks,
// once per transition; while locked the next key switches it on and the
// monitor goes off LockerDpmsOffTimeout + 1 seconds after the lock.
TEST_F(LockTest, MonitorCommandsRunOncePerTransition) {
    const std::string rec = tmp / "dpms.log";
    auto cmd = [&](const char* word) {
        return "\"echo " + std::string(word) + " >> " + rec + "\"";
    };
    SetVars(*tree, {{"DpmsOffCmd", cmd("off")},
                    {"DpmsOnCmd", cmd("on")},
                    {"LockerDPMSInCallback", cmd("in")},
                    {"LockerDPMSOutCallback", cmd("out")},
                    {"LockerDpmsOffTimeout", "1"}});
    StartWm({}, LockEnv());
    EXPECT_TRUE(wm->WaitForLog("DPMS extension not supported"));
    fifo = harness::FifoPath(*tree, Display());
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_DPMS_OFF\n"); }));
    auto lines = [&] { return ReadFile(rec); };
    ASSERT_TRUE(WaitUntil([&] { return lines() == "off\nin\n" || lines() == "in\noff\n"; }))
        << lines();
    harness::WriteFifo(fifo, "ZORWM_DPMS_OFF\n");
    EXPECT_TRUE(WaitUntil([&] { return harness::CountInLog(lines(), "off") == 2; })) << lines();
    // Nothing more: a second callback, started beside the command, would
    // have written its line within this time.
    EXPECT_TRUE(harness::HoldsFor([&] { return harness::CountInLog(lines(), "in") == 1; },
                                  std::chrono::milliseconds(300)))
        << "the callback ran twice";
    harness::WriteFifo(fifo, "ZORWM_DPMS_ON\n");
    EXPECT_TRUE(WaitUntil([&] { return harness::CountInLog(lines(), "out") == 1; })) << lines();
    unlink(rec.c_str());

    auto start = std::chrono::steady_clock::now();
    harness::WriteFifo(fifo, "ZORWM_LOCK\n");
    ASSERT_TRUE(WaitForLocker(true));
    ASSERT_TRUE(WaitUntil([&] { return harness::CountInLog(lines(), "off") == 1; },
                          std::chrono::seconds(6)))
        << lines();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, 1800);
    Key("a");
    EXPECT_TRUE(WaitUntil([&] { return harness::CountInLog(lines(), "on") == 1; })) << lines();
    EXPECT_TRUE(WaitUntil([&] { return harness::CountInLog(lines(), "off") == 2; },
                          std::chrono::seconds(6)))
        << "not off again after the last key\n"
        << lines();
}

// An outside saver (a recording script) starts once after the idle delay;
// its end re-arms the timer.
TEST_F(LockTest, OutsideSaverStartsOnceAndItsEndRearms) {
    const std::string rec = tmp / "saver.log";
    const std::string script = tmp / "saver.sh";
    ASSERT_TRUE(WriteFile(
        script, "#!/bin/sh\necho start >> " + rec + "\nsleep 3\necho end >> " + rec + "\n"));
    chmod(script.c_str(), 0755);
    SetVars(*tree, {{"ScreenSaver", "\"" + script + "\""}, {"ScreenSaverDelay", "1"}});
    StartWm({}, LockEnv());
    ASSERT_TRUE(WaitUntil([&] { return harness::CountInLog(ReadFile(rec), "start") == 1; }))
        << wm->Log();
    // Its whole run: no second start before its last line.
    ASSERT_TRUE(WaitUntil([&] { return harness::CountInLog(ReadFile(rec), "end") == 1; }))
        << ReadFile(rec);
    const std::string run = ReadFile(rec);
    EXPECT_EQ(harness::CountInLog(run.substr(0, run.find("end")), "start"), 1u)
        << "started while it ran";
    EXPECT_TRUE(WaitUntil([&] { return harness::CountInLog(ReadFile(rec), "start") == 2; },
                          std::chrono::seconds(8)))
        << "its end did not re-arm the timer";
}

// A bus client that keeps its connection.
class BusClient {
public:
    explicit BusClient(const std::string& address) : conn_(harness::BusPeer::Connect(address)) {}
    ~BusClient() { Close(); }
    void Close() {
        if (!conn_) return;
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
        conn_ = nullptr;
    }
    bool ok() const { return conn_ != nullptr; }
    DBusConnection* conn() const { return conn_; }
    // Inhibit: the cookie, 0 on error.
    uint32_t Inhibit() {
        DBusMessage* m = Method("Inhibit");
        const char* app = "test";
        const char* why = "video";
        dbus_message_append_args(m, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &why,
                                 DBUS_TYPE_INVALID);
        DBusMessage* r = Call(m);
        dbus_uint32_t cookie = 0;
        if (r) dbus_message_get_args(r, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        if (r) dbus_message_unref(r);
        return cookie;
    }
    bool UnInhibit(uint32_t cookie) {
        DBusMessage* m = Method("UnInhibit");
        dbus_uint32_t v = cookie;
        dbus_message_append_args(m, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
        DBusMessage* r = Call(m);
        if (r) dbus_message_unref(r);
        return r != nullptr;
    }
    bool Own(const char* name) {
        return dbus_bus_request_name(conn_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
               DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    void EmitSleeping() {
        DBusMessage* s = dbus_message_new_signal("/org/freedesktop/UPower",
                                                 "org.freedesktop.UPower", "Sleeping");
        dbus_connection_send(conn_, s, nullptr);
        dbus_connection_flush(conn_);
        dbus_message_unref(s);
    }

private:
    static DBusMessage* Method(const char* name) {
        return dbus_message_new_method_call("org.freedesktop.ScreenSaver",
                                            "/org/freedesktop/ScreenSaver",
                                            "org.freedesktop.ScreenSaver", name);
    }
    DBusMessage* Call(DBusMessage* m) {
        DBusError err;
        dbus_error_init(&err);
        DBusMessage* r = dbus_connection_send_with_reply_and_block(conn_, m, 5000, &err);
        dbus_message_unref(m);
        dbus_error_free(&err);
        return r;
    }
    DBusConnection* conn_ = nullptr;
};

// Cookies: 1 and 2; the saver stays suspended until both are given back by
// their owner; another caller's UnInhibit does nothing; a client leaving
// with its cookies resumes the saver.
TEST_F(BusLockTest, InhibitorsHoldTheIdleLockUntilTheirOwnerLetsGo) {
    SetVars(*tree, {{"ScreenSaverDelay", "2"}});
    BusClient a(busAddress), other(busAddress);
    ASSERT_TRUE(a.ok() && other.ok());
    StartWm({}, BusEnv());
    ASSERT_TRUE(WaitForService()) << wm->Log();
    EXPECT_EQ(a.Inhibit(), 1u);
    EXPECT_EQ(a.Inhibit(), 2u);
    EXPECT_TRUE(a.UnInhibit(1));
    EXPECT_TRUE(other.UnInhibit(2));
    // Nothing happens while inhibited: no lock in twice the idle delay.
    XClient c(Display());
    ASSERT_TRUE(harness::HoldsFor([&] { return Locker(c) == 0; }, std::chrono::seconds(4)))
        << "locked while inhibited";
    // The owner leaves with its last cookie: the saver resumes.
    a.Close();
    EXPECT_TRUE(WaitForLocker(true, std::chrono::seconds(8))) << wm->Log();
}

TEST_F(BusLockTest, ClientLeavingWithTwoCookiesResumesOnce) {
    SetVars(*tree, {{"ScreenSaverDelay", "2"}});
    BusClient a(busAddress);
    ASSERT_TRUE(a.ok());
    StartWm({}, BusEnv());
    ASSERT_TRUE(WaitForService()) << wm->Log();
    EXPECT_EQ(a.Inhibit(), 1u);
    EXPECT_EQ(a.Inhibit(), 2u);
    // Nothing happens while inhibited: no lock in longer than the delay.
    XClient c(Display());
    ASSERT_TRUE(harness::HoldsFor([&] { return Locker(c) == 0; }, std::chrono::seconds(3)))
        << "locked while inhibited";
    a.Close();
    EXPECT_TRUE(WaitForLocker(true, std::chrono::seconds(8))) << wm->Log();
}

// Another owner of either name: both lines, no service, the lock works.
TEST_F(BusLockTest, AnotherOwnerOfTheNameLeavesTheLockWorking) {
    for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
        SCOPED_TRACE(name);
        BusClient owner(busAddress);
        ASSERT_TRUE(owner.ok() && owner.Own(name));
        wm = std::make_unique<harness::DarOd>(*tree, Display());
        ASSERT_TRUE(WaitUntil([&] { return !harness::RootIsRedirected(Display()); }));
        ASSERT_TRUE(wm->Start({}, BusEnv()));
        ASSERT_TRUE(wm->WaitForLog("Can't initialize dbus listener for screen saver")) << wm->Log();
        EXPECT_NE(
            wm->Log().find(
                "screensaver already running in this session due to dbus_bus_name_has_owner()"),
            std::string::npos);
        fifo = harness::FifoPath(*tree, Display());
        ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_LOCK\n"); }));
        ASSERT_TRUE(WaitForLocker(true)) << wm->Log();
        Type(kPassword);
        Key("Return");
        ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
        EXPECT_EQ(wm->Stop(), 0);
    }
    wm = std::make_unique<harness::DarOd>(*tree, Display());
    expectRunningAtEnd = false;
}

// UPower's Sleeping on the system bus locks half a second later.
TEST_F(BusLockTest, SleepingOnTheSystemBusLocks) {
    const std::string sysAddress = "unix:path=" + (tmp / "system-bus");
    pid_t sys = harness::Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + sysAddress},
                               {}, "", tmp / "sysbus.err");
    ASSERT_TRUE(WaitForBus(tmp / "system-bus", sysAddress)) << ReadFile(tmp / "sysbus.err");
    Env env = BusEnv();
    env["DBUS_SYSTEM_BUS_ADDRESS"] = sysAddress;
    StartWm({}, env);
    ASSERT_TRUE(WaitForService()) << wm->Log();
    // The name is taken only now: start-up asks the power service questions
    // that this stand-in would leave unanswered.
    BusClient upower(sysAddress);
    ASSERT_TRUE(upower.ok() && upower.Own("org.freedesktop.UPower"));
    upower.EmitSleeping();
    EXPECT_TRUE(WaitForLocker(true)) << wm->Log();
    Type(kPassword);
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
    upower.Close();
    kill(sys, SIGTERM);
    harness::WaitExit(sys, std::chrono::seconds(5));
}

// A ConsoleKit that never answers holds nothing up: its answer (here the
// bus's time-out) is taken when it comes, while dar-od goes on.
TEST_F(BusLockTest, AConsoleKitThatNeverAnswersHoldsNothingUp) {
    const std::string sysAddress = "unix:path=" + (tmp / "system-bus");
    pid_t sys = harness::Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + sysAddress},
                               {}, "", tmp / "sysbus.err");
    ASSERT_TRUE(WaitForBus(tmp / "system-bus", sysAddress)) << ReadFile(tmp / "sysbus.err");
    BusClient ck(sysAddress);
    ASSERT_TRUE(ck.ok() && ck.Own("org.freedesktop.ConsoleKit"));
    Env env = BusEnv();
    env["DBUS_SYSTEM_BUS_ADDRESS"] = sysAddress;
    StartWm({}, env);
    fifo = harness::FifoPath(*tree, Display());
    const std::string ping = "invalid function name: 'ZORWM_PING_CK";
    ASSERT_TRUE(WaitUntil([&] { return harness::WriteFifo(fifo, "ZORWM_PING_CK\n"); }));
    ASSERT_TRUE(wm->WaitForLog(ping)) << wm->Log();
    const std::string asked = "GetCurrentSession of CK";
    ASSERT_TRUE(wm->WaitForLog(asked)) << wm->Log();
    const std::string log = wm->Log();
    EXPECT_LT(log.find(ping), log.find(asked)) << log;
    ck.Close();
    kill(sys, SIGTERM);
    harness::WaitExit(sys, std::chrono::seconds(5));
}

// A screen size change while locked, and one during the failure pause: the
// locker covers the new size (the panel of the pause is replaced after it).
class ResizeLockTest : public LockTest {
protected:
    std::vector<std::string> XvfbArgs() const override { return {"-screen", "0", "1600x1200x24"}; }
    void TearDown() override {
        LockTest::TearDown();
        nested.reset();
    }
    bool Resize(const char* size) {
        return harness::Run({"xrandr", "-s", size}, {{"DISPLAY", Display()}}).code == 0;
    }
    bool LockerIs(int w, int h) {
        XClient c(Display());
        return WaitUntil([&] {
            XWindowAttributes a;
            Window l = Locker(c);
            return l && XGetWindowAttributes(c.dpy(), l, &a) && a.width == w && a.height == h;
        });
    }
};

TEST_F(ResizeLockTest, LockerCoversTheNewScreenSize) {
    nested = std::make_unique<harness::Xephyr>(xvfb->display(), "1280x1024");
    ASSERT_TRUE(nested->ok()) << "Xephyr did not start";
    wm = std::make_unique<harness::DarOd>(*tree, Display());
    TempDir bin;
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\necho FAIL\n"));
    chmod((bin / "dar-odpam").c_str(), 0755);
    SetVars(*tree, {{"LockerWrongPasswdTimeout", "3"}});
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    StartLocked({{"ZOR_BIN_DIR", bin.path()}});
    ASSERT_TRUE(LockerIs(1280, 1024));
    ASSERT_TRUE(Resize("1024x768"));
    EXPECT_TRUE(LockerIs(1024, 768)) << wm->Log();
    // Refused: the pause (after the bell) runs while the size changes again.
    Type("wrong");
    Key("Return");
    ASSERT_TRUE(bells.WaitForBells(1)) << wm->Log();
    ASSERT_TRUE(Resize("1280x1024"));
    EXPECT_TRUE(LockerIs(1280, 1024)) << wm->Log();
    EXPECT_TRUE(wm->Alive());
    ASSERT_TRUE(WriteFile(bin / "dar-odpam", "#!/bin/sh\nread line\necho OK\n"));
    ASSERT_TRUE(bells.WaitPauseOver(1)) << wm->Log();
    Type("right");
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
}

// Settings that cannot be used as they stand: the lock still works.
TEST_F(LockTest, BrokenLockerSettingsStillLockAndUnlock) {
    ASSERT_TRUE(WriteFile(tmp / "broken.png", "not a picture"));
    auto q = [](const std::string& v) { return "\"" + v + "\""; };
    SetVars(*tree, {{"LockerPanelImage", q(tmp / "broken.png")},
                    {"LockerBackgroundImage", q(tmp / "missing.jpg")},
                    {"LockerInputFont", q("No Such Font:size=11")},
                    {"LockerMsgFont", q("-no-such-font-*")},
                    {"LockerWrongPasswdTimeout", "75"},
                    {"LockerInputPanelX", q("%%%")},
                    {"LockerGoGeom", "100x20-10-10"}});
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    StartLocked();
    Type(kPassword);
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
    for (const char* len : {"1", "0"}) {
        SCOPED_TRACE(len);
        harness::WriteFifo(fifo,
                           std::string("ZORWM_UPDATE_VAL LockerPasswdMaxLength ") + len + "\n");
        harness::WriteFifo(fifo, "ZORWM_LOCK\n");
        ASSERT_TRUE(WaitForLocker(true)) << wm->Log();
        Type("abc");
        Key("BackSpace");
        Key("Escape");
        EXPECT_TRUE(wm->Alive());
        // Nothing can be typed: only the empty password would open it.
        harness::WriteFifo(fifo, "ZORWM_UPDATE_VAL LockerPasswdMaxLength 30\n");
        ASSERT_TRUE(WriteFile(tmp / "passdb", LoginName() + "::dar-od\n"));
        Key("Return");
        bool opened = WaitForLocker(false, std::chrono::seconds(5));
        ASSERT_TRUE(WriteFile(tmp / "passdb", LoginName() + ":" + kPassword + ":dar-od\n"));
        if (!opened) {
            ASSERT_TRUE(bells.WaitPauseOver(bells.Bells(), std::chrono::seconds(70))) << wm->Log();
            Type(kPassword);
            Key("Return");
            ASSERT_TRUE(WaitForLocker(false)) << wm->Log();
        }
    }
}

// A lock the idle timer started while a client held the keyboard covers the
// screen at once, tries the grab again (without more fake keys) and holds
// the keyboard soon after it is free.
TEST_F(LockTest, IdleLockRetriesAHeldGrabSoon) {
    SetVars(*tree, {{"ScreenSaverDelay", "1"}});
    XClient c(Display());
    ASSERT_EQ(XGrabKeyboard(c.dpy(), c.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    StartWm({}, LockEnv());
    c.Sync();
    ASSERT_TRUE(wm->WaitForLog("Can't grab keyboard to lock screen!")) << wm->Log();
    EXPECT_TRUE(WaitForLocker(true, std::chrono::seconds(1))) << wm->Log();
    // Nothing more while the grab is held: the retries take no new lock.
    EXPECT_TRUE(harness::HoldsFor(
        [&] { return harness::CountInLog(wm->Log(), "Can't grab keyboard to lock screen!") == 1; },
        std::chrono::milliseconds(2500)));
    XUngrabKeyboard(c.dpy(), CurrentTime);
    c.Sync();
    auto start = std::chrono::steady_clock::now();
    XClient other(Display());
    ASSERT_TRUE(WaitUntil(
        [&] {
            int r = XGrabKeyboard(other.dpy(), other.root(), False, GrabModeAsync, GrabModeAsync,
                                  CurrentTime);
            if (r == GrabSuccess) XUngrabKeyboard(other.dpy(), CurrentTime);
            other.Sync();
            return r == AlreadyGrabbed;
        },
        std::chrono::seconds(5)))
        << wm->Log();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_LT(ms, 2500) << "the retry waited for the whole delay";
    Type(kPassword);
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
}

// The pictures: the background stretched over the screen, the panel picture
// on it at its position (50% and 40% of the screen less half its size).
TEST_F(LockTest, BackgroundAndPanelPicturesShow) {
    auto picture = [&](const std::string& name, const char* colour, const char* size) {
        const std::string ppm = tmp / (name + ".ppm");
        std::string w = size, h = size;
        size_t x = w.find('x');
        h = w.substr(x + 1);
        w = w.substr(0, x);
        auto made = harness::Run({"ppmmake", colour, w, h});
        WriteFile(ppm, made.out);
        auto png = harness::Run({"pnmtopng", ppm});
        WriteFile(tmp / (name + ".png"), png.out);
        return tmp / (name + ".png");
    };
    const std::string bg = picture("bg", "rgb:00/00/ff", "64x64");
    const std::string panel = picture("panel", "rgb:ff/00/00", "200x100");
    SetVars(*tree, {{"LockerBackgroundImage", "\"" + bg + "\""},
                    {"LockerPanelImage", "\"" + panel + "\""}});
    StartLocked();
    XClient c(Display());
    auto pixelAt = [&](int x, int y) {
        XImage* img = XGetImage(c.dpy(), c.root(), x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = img ? XGetPixel(img, 0, 0) & 0xffffff : 0;
        if (img) XDestroyImage(img);
        return p;
    };
    EXPECT_TRUE(WaitUntil([&] { return pixelAt(5, 5) == 0x0000ff; })) << std::hex << pixelAt(5, 5);
    EXPECT_EQ(pixelAt(1275, 1019), 0x0000ffu);
    // The panel's corner at (640 - 100, 409 - 50).
    EXPECT_EQ(pixelAt(540 + 2, 359 + 2), 0xff0000u);
    EXPECT_EQ(pixelAt(740 - 2, 459 - 2), 0xff0000u);
    EXPECT_EQ(pixelAt(540 - 2, 359 - 2), 0x0000ffu);
    Type(kPassword);
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
}

// A checker killed while PAM works (a module that hangs) refuses; bus calls
// never open the lock.
TEST_F(BusLockTest, CheckerKilledInPamAndBusCallsNeverOpen) {
    ASSERT_TRUE(WriteFile(tmp / "hang.sh", "#!/bin/sh\nsleep 60\n"));
    chmod((tmp / "hang.sh").c_str(), 0755);
    const std::string exec = libDir + "/security/pam_exec.so";
    WriteService("dar-od", "auth required " + exec + " " + (tmp / "hang.sh") + "\nauth required " +
                               matrix + "\naccount required " + matrix + "\n");
    harness::RefusalWatch bells(Display());
    ASSERT_TRUE(bells.ok());
    StartWm({}, BusEnv());
    ASSERT_TRUE(WaitForService()) << wm->Log();
    Call("org.freedesktop.ScreenSaver.Lock");
    ASSERT_TRUE(WaitForLocker(true)) << wm->Log();
    Type(kPassword);
    Key("Return");
    // Killed while PAM runs the module (its program has started).
    std::vector<pid_t> checkers;
    ASSERT_TRUE(WaitUntil([&] {
        checkers = harness::ChildrenNamed(wm->pid(), "dar-odpam");
        return checkers.size() == 1 && !harness::ChildrenNamed(checkers[0], "hang.sh").empty();
    })) << wm->Log();
    for (pid_t p : checkers) kill(p, SIGKILL);
    ASSERT_TRUE(bells.WaitForBells(1)) << "no refusal\n" << wm->Log();
    EXPECT_TRUE(WaitForLocker(true, std::chrono::milliseconds(200)))
        << "opened by a killed checker";
    for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
             {"org.freedesktop.ScreenSaver.SetActive", "boolean:false"},
             {"org.freedesktop.ScreenSaver.SimulateUserActivity"},
             {"org.freedesktop.ScreenSaver.UnInhibit", "uint32:1"},
             {"org.freedesktop.ScreenSaver.GetActiveTime"}}) {
        std::vector<std::string> args(call.begin() + 1, call.end());
        Call(call[0], args);
    }
    // Nothing happens after the calls (each answered already): a change
    // they caused late, as the lock comes half a second after its call,
    // would show within this time.
    XClient c(Display());
    EXPECT_TRUE(harness::HoldsFor([&] { return Locker(c) != 0; }, std::chrono::milliseconds(800)))
        << "a bus call opened the lock";
    EXPECT_NE(Locker(*std::make_unique<XClient>(Display())), 0u) << "a bus call opened the lock";
    EXPECT_NE(Call("org.freedesktop.ScreenSaver.GetActive").out.find("boolean true"),
              std::string::npos);
    WriteService("dar-od", "auth required " + matrix + "\naccount required " + matrix + "\n");
    ASSERT_TRUE(bells.WaitPauseOver(1)) << wm->Log();
    Type(kPassword);
    Key("Return");
    EXPECT_TRUE(WaitForLocker(false)) << wm->Log();
}

}  // namespace

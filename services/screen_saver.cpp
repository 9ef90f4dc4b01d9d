/*
 * Runs the idle countdown and starts either the built-in lock or an outside saver program. A timer
 * reads the X idle time when it fires and lets DecideIdle choose between starting and arming
 * again, so key presses need not touch the timer. A nonzero saverPid marks a running saver and
 * blocks a second start; when the saver ends, in Start for the lock or in OnChildExit for a
 * program, it is cleared and the countdown begins again. Constants set at load time hook the
 * global saver object into child reaping, window queries and the lock state.
 */
#include "services/screen_saver.h"

#include <X11/extensions/dpms.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/callback.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/spawn.h"
#include "core/timer.h"
#include "services/keyboard_layout.h"
#include "services/screen_saver_dbus.h"
#include "services/shutdown_state.h"
#include "services/sound.h"
#include "widgets/preset_colors.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

class ScreenSaver* gScreenSaver = nullptr;

namespace {
// The outside saver is given this long to cover the screen before the
// power function queued for after the lock runs.
constexpr uint64_t kAfterLockDelayMs = 1000;
// While start-up draws the desktop, savers made wait with their bus.
bool gHoldDBusListeners = false;
}  // namespace

// With a timeout of 600000 ms, 450000 ms of idle time gives rearmMs 150000; 600000 ms gives start,
// or rearmMs 600000 while suspended. A negative timeout returns start false and rearmMs 0, so a
// caller must rule it out before arming a timer with the result, as OnIdleTimer does.
IdleDecision DecideIdle(uint64_t idleMs, int64_t timeoutMs, bool suspended) {
    IdleDecision d;
    if (timeoutMs < 0) return d;
    const uint64_t timeout = static_cast<uint64_t>(timeoutMs);
    if (idleMs < timeout) {
        d.rearmMs = timeout - idleMs;
    } else if (!suspended) {
        d.start = true;
    } else {
        d.rearmMs = timeout;
    }
    return d;
}

uint32_t IdleSecondsRounded(uint64_t idleMs) {
    // Adding half a second before the integer division rounds to the nearest: 1499 ms gives 1,
    // 1500 ms gives 2.
    uint64_t s = (idleMs + 500) / 1000;
    return s > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s);
}

void InitLockerColors() {
    for (XColor* c :
         {&LockerInputColor, &LockerWelcomeColor, &LockerUsernameColor, &LockerMsgColor})
        *c = gWhiteColor;
    for (XColor* c : {&LockerInputShadowColor, &LockerWelcomeShadowColor,
                      &LockerUsernameShadowColor, &LockerMsgShadowColor, &LockerDateColor})
        *c = gBlackColor;
}

// A delay of zero or less becomes -1, the mark for no start by idleness. The seconds are widened
// to 64 bits before the multiplication, so a large delay can't overflow an int. The command is a
// private copy that the destructor frees.
ScreenSaver::ScreenSaver(const char* cmd, int delaySeconds)
    : idleTimeoutMs(delaySeconds > 0 ? static_cast<int64_t>(delaySeconds) * 1000 : -1),
      command(cmd ? strdup(cmd) : nullptr) {
    if (!gDisplay) return;
    int event = 0, error = 0;
    if (DPMSQueryExtension(gDisplay, &event, &error) && DPMSCapable(gDisplay)) {
        dpmsExtension = true;
        // Zero turns off each of the server's own standby, suspend and off time-outs.
        DPMSSetTimeouts(gDisplay, 0, 0, 0);
    } else {
        LogMessage("DPMS extension not supported");
    }
    if (XScreenSaverQueryExtension(gDisplay, &event, &error)) {
        saverExtension = true;
        idleInfo = XScreenSaverAllocInfo();
        int timeout = 0, interval = 0, blanking = 0, exposures = 0;
        XGetScreenSaver(gDisplay, &timeout, &interval, &blanking, &exposures);
        // Timeout 0 switches off the server's built-in saver; the other three values are written
        // back as they were read.
        XSetScreenSaver(gDisplay, 0, interval, blanking, exposures);
    } else {
        LogMessage("Screen saver extension not supported");
    }
    // Without the extension there is no idle time to read: the saver then
    // starts only when asked.
    if (saverExtension && idleTimeoutMs >= 0) ArmIdleTimer(static_cast<uint64_t>(idleTimeoutMs));
    if (!gHoldDBusListeners) StartDBusListener();
}

// The flag is read in the constructor alone: clearing it connects no saver made earlier, which
// still needs its own call to StartDBusListener.
void ScreenSaver::HoldDBusListeners(bool hold) { gHoldDBusListeners = hold; }

void ScreenSaver::StartDBusListener() {
    if (!ScreenSaverDBUS || dbus) return;
    dbus = new ScreenSaverDBus;
    if (!dbus->connected || !dbus->Acquire()) {
        LogMessage("Can't initialize dbus listener for screen saver");
        // A listener that failed is dropped at once, so ReportActive needs no more than a null
        // check and a later call here may try again.
        delete dbus;
        dbus = nullptr;
    }
}

ScreenSaver::~ScreenSaver() {
    FreeDpmsCallbacks();
    if (gTimer) gTimer->CancelBoundTo(this);
    if (idleInfo) XFree(idleInfo);
    idleInfo = nullptr;
    free(command);
    if (locker) {
        locker->Close();
        delete locker;
        locker = nullptr;
    }
    delete dbus;
    dbus = nullptr;
}

void ScreenSaver::ArmIdleTimer(uint64_t delayMs) {
    // The old countdown goes first, so arming twice leaves one timer.
    CancelIdleTimer();
    if (gTimer)
        gTimer->SetTimeout(delayMs, new Callback<ScreenSaver>(this, &ScreenSaver::OnIdleTimer));
}

void ScreenSaver::CancelIdleTimer() {
    if (gTimer) gTimer->ResetTimeout(new Callback<ScreenSaver>(this, &ScreenSaver::OnIdleTimer));
}

uint64_t ScreenSaver::QueryIdleTime() {
    if (!idleInfo || !gDisplay) return 0;
    // A failed query reads as zero idle time, which makes OnIdleTimer wait a full timeout rather
    // than start the saver.
    if (!XScreenSaverQueryInfo(gDisplay, gRoot, idleInfo)) return 0;
    return idleInfo->idle;
}

void ScreenSaver::OnIdleTimer() {
    if (!saverExtension || idleTimeoutMs < 0) return;
    IdleDecision d = DecideIdle(QueryIdleTime(), idleTimeoutMs, suspended);
    if (!d.start) {
        ArmIdleTimer(d.rearmMs);
        return;
    }
    Start();
}

void ScreenSaver::RestartTimer() {
    CancelIdleTimer();
    if (saverExtension && idleTimeoutMs >= 0) ArmIdleTimer(static_cast<uint64_t>(idleTimeoutMs));
}

void ScreenSaver::Start() {
    if (gKeyboardLayout && (gKeyboardLayout->UsesXkb() || gKeyboardLayout->keyEventsOnAllWindows) &&
        gKeyboardLayout->currentGroup != 0)
        gKeyboardLayout->SetGroup(0);
    // This comes after the layout change, so asking again while a saver runs still puts the
    // keyboard back to group 0.
    if (saverPid != 0) return;
    PlaySound(SystemLockSound, false);
    if (gRootLumo) gRootLumo->InstallWindowColormaps();
    if (command && strcmp(command, "internal") == 0) {
        CancelIdleTimer();
        // Lock returns after the unlock, so the process's own pid fills saverPid meanwhile and
        // turns away a nested Start. OnChildExit refuses to match it.
        saverPid = getpid();
        Lock();
        saverPid = 0;
        if (saverExtension && idleTimeoutMs >= 0)
            ArmIdleTimer(static_cast<uint64_t>(idleTimeoutMs));
        return;
    }
    if (!command || !*command) return;
    StartOutsideSaver();
    if (gAfterLockFunction != 0 && gTimer) {
        afterLockQueued = true;
        gTimer->SetTimeout(kAfterLockDelayMs,
                           new Callback<ScreenSaver>(this, &ScreenSaver::OnAfterLockTimer));
    }
    ReportActive(true);
}

void ScreenSaver::OnAfterLockTimer() {
    afterLockQueued = false;
    RunAfterLockFunction();
}

void ScreenSaver::StartOutsideSaver() {
    if (!command || !*command) return;
    CancelIdleTimer();
    const char* shell = gShell && *gShell ? gShell : "/bin/sh";
    // The shell parses the command, so it may carry arguments and quotes.
    const char* argv[] = {shell, "-c", command, nullptr};
    pid_t pid = SpawnProgram(argv);
    if (pid < 0) {
        // Nothing runs: the idle timer goes on as if the saver had ended.
        LogMessage("Can't start screen saver %s", command);
        saverPid = 0;
        if (saverExtension && idleTimeoutMs >= 0)
            ArmIdleTimer(static_cast<uint64_t>(idleTimeoutMs));
        return;
    }
    saverPid = pid;
}

// The saver's program and the locker's password check are the screen
// saver's children.
namespace {
// The initialiser is run for its effect, at load time. The lambda looks up gScreenSaver on each
// call, so it claims nothing while no saver exists.
const bool kScreenSaverClaimsChildren = AddChildClaimer(
    [](pid_t pid) { return gScreenSaver && gScreenSaver->OnChildExit(pid); }, false);
// The window queries keep the locker's window on top.
Window LockerWindow() { return gScreenSaver ? gScreenSaver->GetLockerWindow() : Window{0}; }
const bool kScreenSaverNamesLocker = (gLockerWindowQuery = LockerWindow, true);
// The lock state asks whether the locker is up.
const bool kScreenSaverAnswersLock = (
    gLockerUpQuery = [] { return gScreenSaver && gScreenSaver->GetLocker() != nullptr; }, true);
}  // namespace

bool ScreenSaver::OnChildExit(pid_t pid) {
    // saverPid and checkPid are 0 when nothing runs, so a pid of 0 would otherwise match them.
    if (pid <= 0) return false;
    if (pid == saverPid && pid != getpid()) {
        saverPid = 0;
        if (saverExtension && idleTimeoutMs >= 0)
            ArmIdleTimer(static_cast<uint64_t>(idleTimeoutMs));
        ReportActive(false);
        return true;
    }
    if (pid == checkPid) {
        checkPid = 0;
        return true;
    }
    return false;
}

void ScreenSaver::ReportActive(bool active) {
    if (dbus) dbus->SetActive(active);
}

void ScreenSaver::StopDBusListener() {
    delete dbus;
    dbus = nullptr;
}

void ScreenSaver::RecreateLocker() {
    if (!locker) return;
    // The panel of a running pause or check is on the stack: it is replaced
    // when that ends.
    if (checking || locker->InPause()) {
        recreatePending = true;
        return;
    }
    recreatePending = false;
    locker->Close();
    delete locker;
    locker = new Panel(this);
    locker->Open();
    locker->ResetInput();
    CoverWhileGrabHeld();
}

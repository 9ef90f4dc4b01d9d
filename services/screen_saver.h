// The screen saver and screen locker: the idle timer, the saver program,
// the lock with its grabs and password checks, and the bus service.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <sys/types.h>

#include <cstdint>

#include "services/dpms.h"
#include "services/locker_panel.h"

class ScreenSaverDBus;

// What the idle timer does after reading the idle time.
struct IdleDecision {
    bool start = false;    // start the saver now
    uint64_t rearmMs = 0;  // else: arm the timer again after this delay
};
// idle below the timeout re-arms for the rest; at or past it the saver
// starts, unless suspended (then the full timeout again).
IdleDecision DecideIdle(uint64_t idleMs, int64_t timeoutMs, bool suspended);
// Whole seconds of idle time, rounded to the nearest.
uint32_t IdleSecondsRounded(uint64_t idleMs);

// The setting named ScreenSaver (the saver command) shares the name, so
// code that sees both writes "class ScreenSaver" for the type.
class ScreenSaver {
public:
    // cmd: the saver program, or "internal" for the built-in lock;
    // delaySeconds: idle seconds before it starts (0: never by idleness).
    ScreenSaver(const char* cmd, int delaySeconds);
    ~ScreenSaver();
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;

    // Starts the configured saver or the lock.
    void Start();
    // The internal lock; returns once the screen is unlocked (false when
    // the lock could not start: a grab failed, or already locked).
    bool Lock();
    void OnIdleTimer();
    // Milliseconds since the last user input (0 without the extension).
    uint64_t QueryIdleTime();
    // User activity reported from outside: the idle timer starts over.
    void RestartTimer();
    void SetSuspended(bool value) { suspended = value; }
    bool IsSuspended() const { return suspended; }

    // The locker panel while the screen is locked, else null.
    Panel* GetLocker() const { return locker; }
    // The locker panel's window, or 0.
    Window GetLockerWindow() const { return locker ? locker->window : 0; }
    // True when the finished process was the saver program or the locker's
    // password check.
    bool OnChildExit(pid_t pid);
    void StopDBusListener();
    // Connects the listener on the session bus (when ScreenSaverDBUS asks
    // for it and none is up). Connecting may start a bus (dbus-launch) and
    // wait for it, so a saver made while start-up holds the listeners
    // connects when start-up calls this.
    void StartDBusListener();
    static void HoldDBusListeners(bool hold);
    // Rebuilds the locker window for a new screen size (after the failure
    // pause or the password check when one runs).
    void RecreateLocker();
    // The virtual keyboard of the panel runs: it gets the pointer.
    void ReleasePointerForKeyboard();
    // Gives AllowRemoteCmd back the user's value while locked (exit path).
    void RestoreUserRemoteCmd();
    // The bus service reports the state on the bus when there is one.
    void ReportActive(bool active);
    bool HasSaverExtension() const { return saverExtension; }
    // Tries the grabs again while another program holds one (timer).
    void OnGrabRetry();
    // The lock handed over by the process before a restart: the locker
    // goes up now, whatever the saver is, before anything else is shown;
    // RunHandedOverLock then waits for the password (false when no such
    // lock was up).
    void EngageHandedOverLock();
    bool RunHandedOverLock();
    // Runs the power function queued for after the lock (timer).
    void OnAfterLockTimer();
    // The outside saver runs and the power function waits for its timer.
    bool AfterLockQueued() const { return afterLockQueued; }
    // Another program still holds a grab that the lock wants.
    bool GrabPending() const { return grabPending; }

    bool saverExtension = false;
    bool dpmsExtension = false;
    int64_t idleTimeoutMs = -1;
    char* command = nullptr;
    Panel* locker = nullptr;
    ScreenSaverDBus* dbus = nullptr;
    pid_t saverPid = 0;
    pid_t checkPid = 0;

private:
    void ArmIdleTimer(uint64_t delayMs);
    void CancelIdleTimer();
    bool TakeGrabs();
    void ReleaseGrabs();
    void ArmGrabRetry(uint64_t delayMs);
    // While another program holds a grab: the locker takes the focus and
    // shows the notice.
    void CoverWhileGrabHeld();
    // Steps of the lock before the attempt loop: grabs (or the cover and
    // the retry), the panel, the after-lock function.
    void Engage();
    void AttemptLoop();
    bool RunAttempt();
    void Unlock();
    void StartOutsideSaver();

    XScreenSaverInfo* idleInfo = nullptr;
    bool suspended = false;
    bool pointerGrabbed = false;
    bool keyboardGrabbed = false;
    bool checking = false;         // a password check waits for its answer
    bool recreatePending = false;  // a screen change came during a pause or check
    bool grabPending = false;      // another program held a grab at the lock
    bool focusTaken = false;       // the locker took the input focus
    bool afterLockQueued = false;
    bool userRemoteCmd = true;
    bool remoteCmdForced = false;
    XHostAddress* savedHosts = nullptr;
    int savedHostCount = 0;
};

extern class ScreenSaver* gScreenSaver;

// Copies the default colours into the locker's colour settings.
void InitLockerColors();

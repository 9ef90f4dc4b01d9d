// The internal screen lock: grabs, the attempt loop and the unlock.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "config/variables.h"
#include "core/callback.h"
#include "core/child_reaper.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/timer.h"
#include "functions/remote_command.h"
#include "services/password_check.h"
#include "services/screen_saver.h"
#include "services/shutdown_state.h"
#include "services/vt_block.h"
#include "wm/focus_manager.h"
#include "wm/window_query.h"

namespace {

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// How soon the grabs are tried again while another program holds one: the
// first try waits for the fake Escape to take effect.
constexpr uint64_t kFirstGrabRetryMs = 1000;
constexpr uint64_t kGrabRetryMs = 250;
constexpr char kKeyboardHeldNotice[] = "The keyboard is held by another program";

int GrabLockKeyboard() {
    return GrabKeyboard(gDisplay, gRoot, True, GrabModeAsync, GrabModeAsync, CurrentTime);
}

// Owner events off: every click goes to the root (the panel reads its
// position), none reaches another window of dar-od's.
int GrabLockPointer() {
    return GrabPointer(gDisplay, gRoot, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None,
                       None, CurrentTime);
}

// A client's menu or drag holds the grab: a press and release of Escape
// usually ends it. The grab is tried again from a timer.
bool SendFakeEscape() {
    KeyCode code = XKeysymToKeycode(gDisplay, XK_Escape);
    if (code == 0) return false;
    XTestFakeKeyEvent(gDisplay, code, True, 0);
    XTestFakeKeyEvent(gDisplay, code, False, 0);
    XFlush(gDisplay);
    return true;
}

void WaitForCheck() {
    if (gScreenSaver && gScreenSaver->locker) gScreenSaver->locker->inputDone = false;
    gEvent.MainLoop();
}

void WakeCheck() {
    if (gScreenSaver && gScreenSaver->locker) gScreenSaver->locker->inputDone = true;
}

}  // namespace

bool ScreenSaver::TakeGrabs() {
    if (!keyboardGrabbed) keyboardGrabbed = GrabLockKeyboard() == GrabSuccess;
    if (!pointerGrabbed && !(locker && locker->VirtualKeyboardStarted()))
        pointerGrabbed = GrabLockPointer() == GrabSuccess;
    return keyboardGrabbed && (pointerGrabbed || (locker && locker->VirtualKeyboardStarted()));
}

void ScreenSaver::ReleaseGrabs() {
    if (pointerGrabbed) UngrabPointer(gDisplay, CurrentTime);
    if (keyboardGrabbed) UngrabKeyboard(gDisplay, CurrentTime);
    pointerGrabbed = keyboardGrabbed = false;
}

void ScreenSaver::ReleasePointerForKeyboard() {
    if (!pointerGrabbed) return;
    UngrabPointer(gDisplay, CurrentTime);
    pointerGrabbed = false;
}

void ScreenSaver::RestoreUserRemoteCmd() {
    if (remoteCmdForced) AllowRemoteCmd = userRemoteCmd;
}

void ScreenSaver::ArmGrabRetry(uint64_t delayMs) {
    if (gTimer)
        gTimer->SetTimeout(delayMs, new Callback<ScreenSaver>(this, &ScreenSaver::OnGrabRetry));
}

// Another program held a grab when the lock came: the locker covers the
// screen already; the grabs are taken as soon as they are free.
void ScreenSaver::OnGrabRetry() {
    if (!locker || !grabPending) return;
    if (!TakeGrabs()) {
        if (!keyboardGrabbed) locker->SetNotice(kKeyboardHeldNotice);
        ArmGrabRetry(kGrabRetryMs);
        return;
    }
    grabPending = false;
    locker->SetNotice("");
    LogMessage("the screen lock holds the keyboard now");
}

// Covered at once; the keys the other program lets go of come to the
// locker rather than to the window behind it.
void ScreenSaver::CoverWhileGrabHeld() {
    if (!locker || !grabPending) return;
    XSetInputFocus(gDisplay, locker->window, RevertToPointerRoot, CurrentTime);
    focusTaken = true;
    if (!keyboardGrabbed) locker->SetNotice(kKeyboardHeldNotice);
}

void ScreenSaver::Engage() {
    // From here on a restart or a crash locks the next process too.
    SetLockHandOver(true);
    bool grabbed = TakeGrabs();
    bool fakeEscape = false;
    if (!grabbed) {
        LogMessage(keyboardGrabbed ? "Can't grab pointer to lock screen!"
                                   : "Can't grab keyboard to lock screen!");
        fakeEscape = SendFakeEscape();
    }
    if (LockerWrongPasswdTimeout > 60) LockerWrongPasswdTimeout = 60;
    BlockVT(true);
    // The FIFO is served while locked; the user's own value comes back at
    // the unlock (a FIFO command that runs holds it off only for its run).
    userRemoteCmd = RemoteCommandRunning() ? true : AllowRemoteCmd;
    remoteCmdForced = true;
    AllowRemoteCmd = true;
    if (LockerXaccessLock) {
        Bool enabled = False;
        int count = 0;
        XHostAddress* hosts = XListHosts(gDisplay, &count, &enabled);
        if (hosts && count > 0) {
            XRemoveHosts(gDisplay, hosts, count);
            savedHosts = hosts;
            savedHostCount = count;
        } else if (hosts) {
            XFree(hosts);
        }
    }
    if (LockerDpmsOffTimeout != 0) StartLockDpmsTimer();
    locker = new Panel(this);
    locker->Open();
    if (!grabbed) {
        grabPending = true;
        CoverWhileGrabHeld();
        ArmGrabRetry(fakeEscape ? kFirstGrabRetryMs : kGrabRetryMs);
    }
    RunAfterLockFunction();
    ReportActive(true);
}

void ScreenSaver::AttemptLoop() {
    for (;;) {
        locker->ResetInput();
        while (!locker->IsInputDone()) gEvent.MainLoop();
        if (RunAttempt()) break;
    }
    Unlock();
}

bool ScreenSaver::Lock() {
    if (locker) return false;
    Engage();
    AttemptLoop();
    return true;
}

void ScreenSaver::EngageHandedOverLock() {
    if (locker) return;
    CancelIdleTimer();
    saverPid = getpid();
    Engage();
}

bool ScreenSaver::RunHandedOverLock() {
    if (!locker || saverPid != getpid()) return false;
    AttemptLoop();
    saverPid = 0;
    if (saverExtension && idleTimeoutMs >= 0) ArmIdleTimer(static_cast<uint64_t>(idleTimeoutMs));
    return true;
}

bool ScreenSaver::RunAttempt() {
    if (locker->window) XDefineCursor(gDisplay, locker->window, gCursors[kBusyCursor]);
    XFlush(gDisplay);
    locker->SetInputBlocked(true);
    checking = true;
    bool ok = RunPasswordCheck(locker->GetPassword(), &checkPid, WaitForCheck, WakeCheck);
    checking = false;
    checkPid = 0;
    // The typed text is wiped whatever the answer.
    locker->ResetInput();
    if (recreatePending) RecreateLocker();
    if (ok) return true;
    locker->ShowAuthFailure(LockerWrongPasswdTimeout);
    if (recreatePending) RecreateLocker();
    if (locker->window) XDefineCursor(gDisplay, locker->window, gCursors[kArrowCursor]);
    XFlush(gDisplay);
    return false;
}

void ScreenSaver::Unlock() {
    // The most recent launch may have ended meanwhile: the one reaper
    // collects it.
    ReapFinishedChildren();
    checkPid = 0;
    if (LockerDpmsOffTimeout != 0) StopLockDpmsTimer();
    locker->Close();
    delete locker;
    locker = nullptr;
    BlockVT(false);
    if (savedHosts) {
        XAddHosts(gDisplay, savedHosts, savedHostCount);
        XFree(savedHosts);
        savedHosts = nullptr;
        savedHostCount = 0;
    }
    if (gTimer) gTimer->ResetTimeout(new Callback<ScreenSaver>(this, &ScreenSaver::OnGrabRetry));
    grabPending = false;
    ReleaseGrabs();
    if (focusTaken) {
        focusTaken = false;
        RestoreFocus();
    }
    RestoreUserRemoteCmd();
    remoteCmdForced = false;
    // Opened by the password: a restart from now on starts unlocked.
    SetLockHandOver(false);
    ReportActive(false);
}

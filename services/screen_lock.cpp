// The internal screen lock: grabs, the attempt loop and the unlock.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/vt_block.h"
#include "core/window_query.h"
#include "functions/function.h"
#include "functions/remote_command.h"
#include "services/password_check.h"
#include "services/screen_saver.h"

namespace {

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

int GrabLockKeyboard() {
    return GrabKeyboard(gDisplay, gRoot, True, GrabModeAsync, GrabModeAsync, CurrentTime);
}

// Owner events on: the panel's own window still gets its clicks (go and
// keyboard areas); every other window gets none.
int GrabLockPointer() {
    return GrabPointer(gDisplay, gRoot, True, kPointerEvents, GrabModeAsync, GrabModeAsync, None,
                       None, CurrentTime);
}

// A client's menu or drag holds the grab: a press and release of Escape
// usually ends it.
bool SendFakeEscape() {
    KeyCode code = XKeysymToKeycode(gDisplay, XK_Escape);
    if (code == 0) return false;
    XTestFakeKeyEvent(gDisplay, code, True, 0);
    XTestFakeKeyEvent(gDisplay, code, False, 0);
    XFlush(gDisplay);
    sleep(1);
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

bool ScreenSaver::TakeGrabs(bool fakeEscape) {
    int kb = GrabLockKeyboard();
    if (kb != GrabSuccess && fakeEscape) {
        if (!SendFakeEscape()) {
            LogMessage("Can't grab keyboard to lock screen!");
            return false;
        }
        kb = GrabLockKeyboard();
    }
    if (kb != GrabSuccess) {
        if (!retryingGrab) LogMessage("Can't grab keyboard to lock screen!");
        return false;
    }
    keyboardGrabbed = true;
    int ptr = GrabLockPointer();
    if (ptr != GrabSuccess && fakeEscape) {
        SendFakeEscape();
        ptr = GrabLockPointer();
    }
    if (ptr != GrabSuccess) {
        if (!retryingGrab) LogMessage("Can't grab pointer to lock screen!");
        UngrabKeyboard(gDisplay, CurrentTime);
        keyboardGrabbed = false;
        return false;
    }
    pointerGrabbed = true;
    return true;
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

bool ScreenSaver::Lock() {
    if (locker) return false;
    if (!TakeGrabs(!retryingGrab)) {
        grabFailed = true;
        return false;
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
    ExecAfterLockFunction();
    ReportActive(true);

    for (;;) {
        locker->ResetInput();
        while (!locker->IsInputDone()) gEvent.MainLoop();
        if (RunAttempt()) break;
    }
    Unlock();
    return true;
}

bool ScreenSaver::RunAttempt() {
    if (locker->window) XDefineCursor(gDisplay, locker->window, gCursors[9]);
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
    if (locker->window) XDefineCursor(gDisplay, locker->window, gCursors[0]);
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
    ReleaseGrabs();
    RestoreUserRemoteCmd();
    remoteCmdForced = false;
    ReportActive(false);
}

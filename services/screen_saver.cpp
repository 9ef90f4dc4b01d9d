#include "services/screen_saver.h"

#include <cstdlib>
#include <cstring>

#include "services/screen_saver_dbus.h"

// The locker and the saver are not built yet: the saver object records its
// settings, never starts a program and never locks.

class ScreenSaver* gScreenSaver = nullptr;

void Panel::Redraw() {}
void Panel::OnButtonPress(XButtonEvent* ev) { (void)ev; }
void Panel::OnKeyPress(XKeyEvent* ev) { (void)ev; }

ScreenSaver::ScreenSaver(const char* cmd, int delaySeconds)
    : command(cmd ? strdup(cmd) : nullptr), delay(delaySeconds) {}

ScreenSaver::~ScreenSaver() {
    delete locker;
    delete dbus;
    free(command);
}

bool ScreenSaver::OnChildExit(pid_t pid) {
    if (pid <= 0) return false;
    if (pid == saverPid) {
        saverPid = 0;
        return true;
    }
    if (pid == checkPid) {
        checkPid = 0;
        return true;
    }
    return false;
}

void ScreenSaver::StopDBusListener() {
    delete dbus;
    dbus = nullptr;
}

void ScreenSaver::RecreateLocker() {}

static bool gDpmsOff = false;

void InitLockerColors() {}
void BuildDpmsCallbacks() {}
bool IsDpmsOff() { return gDpmsOff; }
void DpmsOn() { gDpmsOff = false; }
void StartLockDpmsTimer(class ScreenSaver* saver) { (void)saver; }

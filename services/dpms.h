// Monitor power: switching the monitor off and on (by the DPMS extension or
// by configured commands), the per-device commands run on each transition,
// and the timer that switches it off while the screen is locked.
#pragma once
#include <string>
#include <vector>

// The monitor-off state: set by DpmsOff, cleared by DpmsOn.
extern bool gDpmsOff;
// Command lines run after the monitor goes off and comes on (null: none).
extern char* gDpmsInCommand;
extern char* gDpmsOutCommand;
extern int gTouchDeviceCount;

void DpmsOff();
void DpmsOn();
void DpmsToggle();
bool IsDpmsOff();
// Each runs its command once per transition.
void RunDpmsInCallback();
void RunDpmsOutCallback();
// While locked: the monitor goes off LockerDpmsOffTimeout + 1 seconds after
// the lock or the last key.
void StartLockDpmsTimer();
void StopLockDpmsTimer();
// Builds gDpmsInCommand and gDpmsOutCommand from the callback settings.
void BuildDpmsCallbacks();
// Frees both commands.
void FreeDpmsCallbacks();

// The command for one setting: a copy, or with "%d" one copy per device id
// (its first "%d" replaced), each ended by ";". Empty: no command.
std::string ExpandDpmsCallback(const char* setting, const std::vector<int>& deviceIds);

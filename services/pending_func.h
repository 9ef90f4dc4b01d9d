// Least forms of service calls that the function executor makes before the
// screen saver, the session manager and the exit dialog offer them; their
// owner takes them over.
#pragma once

// "class ScreenSaver": the setting ScreenSaver shares the name.
class ScreenSaver;
class KSMServer;

// Starts the screen lock (internal locker) or the saver program.
void ScreenSaverStart(class ScreenSaver* saver);
// Stops the pending timer that switches the monitor off while locked.
void ScreenSaverStopLockDpmsTimer(class ScreenSaver* saver);
// While suspended the idle timer does not start the saver.
void ScreenSaverSetSuspended(class ScreenSaver* saver, bool suspended);

void DpmsOff();
void DpmsToggle();

// Whether the machine may sleep (0) or be rebooted/halted (1) while other
// user sessions are open; asks the user when needed.
bool CheckOpenSessions(int forShutdown);

// Saves the running session under a name.
void KSMServerSaveCurrentSession(KSMServer* server, const char* name);
// Ends the session through the session manager: confirm -1 asks, 0 not;
// type -1 default, 0 none, 1 reboot, 2 halt, 3 logout.
void KSMServerShutdown(KSMServer* server, int confirm, int type);

// Shows the exit dialog and runs it. False when it is not available.
bool ShowExitDialog();

// Least forms of service calls that the function executor makes before the
// screen saver offers them; their owner takes them over.
#pragma once

// "class ScreenSaver": the setting ScreenSaver shares the name.
class ScreenSaver;

// Starts the screen lock (internal locker) or the saver program.
void ScreenSaverStart(class ScreenSaver* saver);
// Stops the pending timer that switches the monitor off while locked.
void ScreenSaverStopLockDpmsTimer(class ScreenSaver* saver);
// While suspended the idle timer does not start the saver.
void ScreenSaverSetSuspended(class ScreenSaver* saver, bool suspended);

void DpmsOff();
void DpmsToggle();

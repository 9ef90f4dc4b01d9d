/*
 * Empty bodies: callers link and run, and no call has any effect.
 */
#include "services/pending_func.h"

#include "core/log.h"

void ScreenSaverStart(class ScreenSaver*) {}
void ScreenSaverStopLockDpmsTimer(class ScreenSaver*) {}
void ScreenSaverSetSuspended(class ScreenSaver*, bool) {}
void DpmsOff() {}
void DpmsToggle() {}

/*
 * The screen counts as locked while either the hand-over flag or the installed query says so.
 */
#include "core/lock_state.h"

#include <signal.h>

#include "core/log.h"

namespace {
// This type can be read in a signal handler without seeing a half-written value.
volatile sig_atomic_t gLockHandOver = 0;
}  // namespace

LockerUpQuery gLockerUpQuery = nullptr;

bool IsScreenLocked() { return gLockHandOver || (gLockerUpQuery && gLockerUpQuery()); }

bool RefuseWhileLocked(const char* what) {
    if (!IsScreenLocked()) return false;
    LogMessage("%s refused: the screen is locked", what ? what : "request");
    return true;
}

void SetLockHandOver(bool locked) { gLockHandOver = locked ? 1 : 0; }

bool LockHandOver() { return gLockHandOver != 0; }

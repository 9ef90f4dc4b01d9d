// Whether the screen is locked, as the rest of dar-od asks it: the locker
// is up, or a lock handed over by the process before a restart is still to
// be put up. The hand-over state goes with every restart, so that a locked
// screen stays locked across a re-execution and a crash.
#pragma once

// True while the screen lock is up or handed over and not yet opened by the
// password.
bool IsScreenLocked();
// Whether the locker is up; set by the screen saver's module (from its
// static initialiser, so that it holds from the start).
using LockerUpQuery = bool (*)();
extern LockerUpQuery gLockerUpQuery;
// When the screen is locked: logs "<what> refused: the screen is locked"
// and answers true. Otherwise false.
bool RefuseWhileLocked(const char* what);

// The lock to hand over to the next process: set when a lock takes hold or
// is handed over ("--locked"), cleared only when the password opened it.
// Read by the restart and the crash path (safe in a signal handler).
void SetLockHandOver(bool locked);
bool LockHandOver();

// The option that hands a held lock to the restarted process.
inline constexpr const char* kLockedOption = "--locked";

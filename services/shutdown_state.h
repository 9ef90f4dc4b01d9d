// What the session's end and the power functions share with the services
// that serve them (the exit dialog, the locker): the command that follows
// the window manager's end and the power function queued for after the
// lock. The power functions install the hook that performs the queued one.
#pragma once
#include <cstdint>
#include <string>

// Power function (10, 11 or 12) to perform once the screen is locked; 0 none.
extern int32_t gAfterLockFunction;

// What the exit path runs after the window manager has finished: "dm:" and a
// display-manager command, "ck:reboot", "ck:halt", or a command line. Empty
// when nothing is to follow.
extern std::string gShutdownCommand;

// Performs the power function queued for after the lock; 1 when it was
// performed. Always clears gAfterLockFunction.
extern int (*gAfterLockFunctionHook)();
inline int RunAfterLockFunction() { return gAfterLockFunctionHook ? gAfterLockFunctionHook() : 0; }

// One password attempt of the screen lock: the checker program dar-odpam
// gets the password on one pipe and answers on another. The main loop runs
// on while it works; a checker that neither answers nor ends within the
// bound is killed, and the attempt is refused.
#pragma once
#include <sys/types.h>

#include <cstdint>

// How long a checker may take.
constexpr uint64_t kPasswordCheckBoundMs = 20000;

// Runs the check; true when the checker answered a line beginning "OK" and
// ended. *checkPid holds the checker's pid while it runs. wait() runs the
// main loop nested until wake() is called; both come from the lock.
bool RunPasswordCheck(const wchar_t* password, pid_t* checkPid, void (*wait)(), void (*wake)());

// The checker: dar-odpam in dar-od's own program folder.
const char* PasswordCheckerPath();

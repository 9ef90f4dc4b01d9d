// Stopping and continuing a window's client process.
#pragma once
#include <cstdint>

// Whether the process may get SIGSTOP or SIGCONT: a local client's process
// (pid 2 or more) of this user, neither this process nor its group leader.
bool MayStopProcess(int32_t pid, bool local);

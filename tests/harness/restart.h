// Waiting for dar-od to restart in place (SIGHUP, ZORWM_RESTART).
#pragma once
#include <cstddef>
#include <string>

#include "harness/darod.h"

namespace harness {

// Waits until dar-od has logged its n-th restart and the new image has
// claimed the root window and reads its command FIFO again.
bool WaitForRestart(DarOd& wm, const std::string& display, const std::string& fifo, size_t n);

}  // namespace harness

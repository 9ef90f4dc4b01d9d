// The exit dialog as a test sees it: a window titled "Exit" that takes the
// keyboard once its title is set.
#pragma once
#include <string>
#include <vector>

#include "harness/process.h"

namespace harness {

// The viewable window titled "Exit" (decimal id), or "" after the time-out.
std::string WaitForExitDialog(const Env& env,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Waits for the dialog and types the keys into it, one after the other.
bool AnswerExitDialog(const Env& env, const std::vector<std::string>& keys);

}  // namespace harness

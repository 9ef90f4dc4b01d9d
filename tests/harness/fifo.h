// The window manager's command FIFO as a test sees it.
#pragma once
#include <string>

#include "harness/darod.h"

namespace harness {

// "<run folder>/dar-od/zorwm-<display number>.fifo" of the tree's run folder.
std::string FifoPath(const TestTree& tree, const std::string& display);

// Writes the bytes into the FIFO in one write; false when it can't be opened
// (nobody reads it) or the write was short.
bool WriteFifo(const std::string& path, const std::string& bytes);

// Counts the occurrences of text in the log.
size_t CountInLog(const std::string& log, const std::string& text);

}  // namespace harness

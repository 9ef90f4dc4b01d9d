// The window manager's command FIFO as a test sees it.
#pragma once
#include <string>

#include "harness/darod.h"

namespace harness {

// The user's FIFO folder: "/run/user/<uid>/dar-od" when /run/user/<uid> is a
// folder of the user, else "/tmp/dar-od-<uid>" (whatever the environment).
std::string FifoFolder();

// "<FIFO folder>/zorwm-<display number>.fifo". The folder is the user's, not
// the tree's: tests tell their FIFOs apart by display.
std::string FifoPath(const std::string& display);
std::string FifoPath(const TestTree& tree, const std::string& display);

// A display name that no server of this machine uses and no other test
// process names: for FIFO paths without a server.
std::string UnusedDisplay();

// Writes the bytes into the FIFO in one write; false when it can't be opened
// (nobody reads it) or the write was short.
bool WriteFifo(const std::string& path, const std::string& bytes);

// Writes an unknown function name into the FIFO and waits until dar-od has
// logged it: every line written before has been handled by then. The name
// should be one this test has not used yet.
bool PingFifo(const DarOd& wm, const std::string& path, const std::string& name);

// Counts the occurrences of text in the log.
size_t CountInLog(const std::string& log, const std::string& text);

}  // namespace harness

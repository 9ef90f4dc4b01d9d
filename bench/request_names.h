// Names of the core X requests and events for the benchmarks' breakdowns.
#pragma once
#include <string>

// The core request of a major opcode, or "extension-N".
std::string RequestName(int opcode);
// The event of a code (0: errors), or "event-N".
std::string EventName(int code);

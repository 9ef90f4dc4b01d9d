// The reloads other programs ask for after they changed a file (recent
// items, the system clock or time zone, application attributes) and the
// busy cursor functions.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// The function's answer, or -1 for a number that is none of these.
int ExecReloadFunction(uint32_t number);

// Modification time of the application-attribute file at its last reading.
extern time_t gAppRcTime;

// The system's time zone ("Europe/Berlin"), empty when none is configured.
std::string SystemTimeZone();

// What each function number does when it comes through the command FIFO.
#pragma once
#include <cstdint>

// Runs a function named in a FIFO line with its argument (null when the line
// had none). False when the number is not accepted remotely.
bool DispatchRemoteFunction(uint32_t number, char* arg);

// The main loop's clock reading.
#pragma once
#include <ctime>

#include "core/clock_reference.h"  // gReferenceTime, gCurrentTime

// Takes a wall-clock reading: a reading below the reference shifts the main,
// switcher and dialog queues by the step (once); the reading becomes the new
// reference. The main loop calls it at the start of every pass.
void TakeClockReading(time_t now);

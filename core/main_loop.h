// State the main loop shares with the functions that reset the clock.
#pragma once
#include <ctime>

// Wall-clock reference of the main loop, in whole seconds: a reading below
// it means the clock went back, and the timer queues are shifted by the
// step. ZORWM_UPDATE_CLOCK sets both to the present after a time jump.
extern time_t gReferenceTime;
extern time_t gCurrentTime;

// Takes a wall-clock reading: a reading below the reference shifts the main,
// switcher and dialog queues by the step (once); the reading becomes the new
// reference. The main loop calls it at the start of every pass.
void TakeClockReading(time_t now);

// The main loop's wall-clock reference, which the functions that reset the
// clock after a time jump set too.
#pragma once
#include <ctime>

// Wall-clock reference of the main loop, in whole seconds: a reading below
// it means the clock went back, and the timer queues are shifted by the
// step. ZORWM_UPDATE_CLOCK sets both to the present after a time jump.
extern time_t gReferenceTime;
extern time_t gCurrentTime;

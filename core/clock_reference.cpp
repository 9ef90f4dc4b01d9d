/*
 * Both clock values start at zero, before any time is stored.
 */
#include "core/clock_reference.h"

time_t gReferenceTime = 0;
time_t gCurrentTime = 0;

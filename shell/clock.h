// The taskbar clock: the time text in the tray window, its one-second
// tick with the check for steps of the system clock, its click action,
// its menu and the date tooltip. The members live in Taskbar.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "core/geometry.h"

// Seconds added to the system time wherever the clock reads it; tests step
// the clock with it. 0 in the product.
extern int64_t gClockTestOffset;

// The time the clock shows and its tick compares.
time_t ClockNow();

// Formats t in local time with the format into out (size bytes); a text
// that does not fit, or a bad format, gives an empty text, never a cut
// multi-byte character or stale bytes.
void FormatClockText(const char* format, time_t t, char* out, size_t size);

// The texts whose widest gives the clock's size: the format at 23:59:59 on
// the 31st of every month and weekday (the day's and month's names differ
// in width), each once.
std::vector<std::string> ClockSizeTexts(const char* format, time_t now);

// The damping of the text position between ticks: a coordinate that moved
// by at most one pixel from the last one drawn stays where it was. last is
// -1000 before the first drawing; answers the coordinate to draw at and
// updates last.
int DampClockCoordinate(int wanted, int* last);

// The last drawn text position, kept across taskbar rebuilds (-1000 before
// the first drawing), and the last tick time (0 before the first tick).
extern int gClockLastX, gClockLastY;
extern time_t gClockLastTick;

// Whether the tick at now finds the system clock stepped since the last
// tick: more than 15 seconds either way.
bool ClockJumped(time_t last, time_t now);

// Settings written back at exit into the theme file and the session
// settings file, so that the next session starts with them.
#pragma once
#include <string>

// ClockMessageFormat was replaced while running; the settings writer then
// stores it in the theme file.
extern bool gClockMessageFormatChanged;

// 1 when every value was written and both files were saved, 0 otherwise.
int SaveSettings();

// The value as a quoted rc-file string that the scanner reads back
// unchanged: every '"' gets a backslash. False for a value that cannot be
// written so (a trailing backslash, which the scanner would take as an
// escaped quote, or a line break, which the INI file cannot hold).
bool QuoteRcValue(const char* value, std::string* out);

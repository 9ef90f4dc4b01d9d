// Run-time change of one setting by its rc keyword: the value is read by the
// setting's kind, stored, and the screen brought in line with it.
#pragma once
#include <cstdint>
#include <ctime>

#include "config/save_settings.h"  // gClockMessageFormatChanged, which UpdateValue sets

// 1 when the key was handled (also when nothing had to change), 0 for a key
// left for the next start (logged), for XftSettings while UseXft is off and
// for TaskbarBoldFont without a taskbar.
int UpdateValue(const char* key, const char* value);

// The readings of a value text. A bool is true exactly when the text holds
// "rue"; a natural is strtol's base-10 reading as a 32-bit number.
bool ReadBoolValue(const char* value);
int32_t ReadNaturalValue(const char* value);

// Modification time of the standard shortcut-key file at its last reload.
extern time_t gKeysFileTime;
// The ScreenSaver or WallPaperPos string was replaced here (and is ours to
// free at the next replacement).
extern bool gScreenSaverOwned;
extern bool gWallPaperPosOwned;

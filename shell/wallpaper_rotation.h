// Rotation of the wallpapers of one folder every WallPaperPeriod minutes.
#pragma once
#include <ctime>

// The last scan of the wallpaper folder (seconds, 0 = never) and the period
// last armed (minutes, -1 before the first arming).
extern time_t gWallPaperDirTime;
extern int gWallPaperTimerPeriod;

// Whether a folder entry may be a wallpaper: not hidden, with one of the
// picture extensions.
bool IsWallPaperFileName(const char* name);

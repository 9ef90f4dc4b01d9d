// Declarations this unit needs from configuration code not written yet
// (theme file and Qt settings import); minimal bodies in pending_vars.cpp.
#pragma once

// Takes fonts and colours from the theme file and the Qt settings files;
// 1 when anything was applied.
int ImportQtSettings(int paletteMode, int fontMode, bool force);

// Run-time change flags read when the settings are written back: the
// wallpaper and the clock message format were replaced while running.
extern bool gWallPaperChanged;
extern bool gClockMessageFormatChanged;

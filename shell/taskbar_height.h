// What a run-time change of the bar's thickness does to the taskbar fonts:
// the size step that follows the icon size, and the stepped font names.
#pragma once
#include <string>

// Font size step for an icon size change: whole steps of 16 pixels, one
// more when the rest is larger than 5.
int TaskbarFontStep(int oldIconSize, int newIconSize);
// "Family-Size[:rest]" with the size moved by step (at least 1); an empty
// name for any other font name.
std::string StepTaskbarFontName(const char* name, int step);
// The three taskbar fonts (the bold one only when wanted), each followed by
// a tab, as the setting that sets all three at once takes them.
std::string JoinTaskbarFonts(const char* font, const char* bold, const char* clock, bool useBold,
                             int step);

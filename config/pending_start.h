// Least forms of the configuration code that start-up calls before the
// decoration themes and the font slots exist; their owner
// takes them over.
#pragma once

class DecorTheme;

// Builds the decoration theme of that name with loading; a theme that loaded
// is applied and returned, one that did not is deleted (null).
class DecorTheme* LoadDecorThemeAtStart(const char* name);
// Creates the fonts of all slots, once per process.
void CreateFonts();

// Fonts and colours from the desktop theme file "current.themerc" and from
// the Qt toolkit's settings ("qtrc" for Qt 3, "Trolltech.conf" for Qt 4).
#pragma once
#include <string>

// Takes fonts and colours from the theme file and the Qt settings files of
// the palette and font modes (3 Qt 3, 4 Qt 4); 1 when a loader applied
// something.
int ImportQtSettings(int paletteMode, int fontMode, bool force);
// Slot font names from a Qt font description ("family,size,..,..,weight,
// italic,..."), or from the theme file when there is none (null, empty or
// mode 0). Forced, the fonts are opened at once. 0 when the theme file does
// not load or the description lacks a field.
int LoadThemeFonts(const char* description, int mode, bool force);
// Colours from the theme file; those given as "qt" from the Qt palette of the
// mode. 1 when a Qt palette was applied.
int LoadThemeColors(const char* palette, int mode);

// The Xft (fontconfig) name or, without Xft, the XLFD name of a Qt font
// description; bold gives the bold variant. False when a field is missing.
bool QtFontToName(const char* description, bool xft, bool bold, double dpiX, double dpiY,
                  std::string* out);
// The path of "current.themerc" with the configuration suffix.
std::string ThemeFilePath();

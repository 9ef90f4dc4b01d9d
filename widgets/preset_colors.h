// The built-in colours and the shared graphics contexts, made before the
// configuration is read.
#pragma once
#include <X11/Xlib.h>

// The built-in colours, allocated by AllocNamedColors.
enum PresetColor {
    kColorGray,
    kColorDarkGray,
    kColorBlue,
    kColorLightBlue,
    kColorRoyalBlue,
    kColorYellow,
    kColorLightYellow,
    kColorRed,
    kPresetColorCount
};
extern XColor gPresetColors[kPresetColorCount];
extern XColor gBlackColor;
extern XColor gWhiteColor;

extern GC gGC;
extern GC gXorGC;
extern GC gDashGC;

// Allocates the built-in colours and copies them into the colour settings
// as their defaults (before the configuration is read).
void AllocNamedColors();
// Creates the three shared graphics contexts on the root window.
void CreateGCs();
// Frees what AllocNamedColors and CreateGCs made (the exit path).
void FreeGCs();

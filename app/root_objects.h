// The window manager's fixed resources and root objects: the built-in
// colours and graphics contexts made before the configuration is read, and
// InitWm, which builds the root objects after it and adopts the windows
// already on the screen.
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
// Builds the root objects in their fixed order, adopts the windows already
// on the screen and gives the focus to the root window.
void InitWm();
// The lock handed over by a restart (put up by InitWm) waits here for the
// password; the configured screen saver then takes over.
void RunHandedOverLock();

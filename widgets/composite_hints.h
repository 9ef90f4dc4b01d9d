// Compositing support checks and the defaults derived from the screen
// resolution.
#pragma once
#include <X11/Xlib.h>

// The 32-bit TrueColor visual with an alpha channel and a colormap on it;
// null and 0 when the server has none.
extern Visual* gArgbVisual;
extern Colormap gArgbColormap;

// RENDER, Composite, DAMAGE and XFixes are all present. Stores their event
// bases (and the RENDER, DAMAGE and XFixes error bases); the first missing
// one is logged.
bool CheckCompositeExtensions();

// Finds gArgbVisual among the default screen's 32-bit TrueColor visuals and
// creates gArgbColormap on it. False when there is none.
bool FindArgbVisual();

// The standard icon size for a configured one (16, 22, 32, 48, 64, 96, 128,
// 192 or 256); a size that changes is logged with the setting's name.
int NormalizeIconSize(int size, const char* name);

// The resolution counted for the defaults: gDpiX, else gDpiY, else 96; one
// not above 96 + tolerance counts as 96.
int DefaultsDpi(double dpiX, double dpiY, double tolerance);

// Settings left at -1 get values for the screen resolution; values below 1
// get fallbacks. The base taskbar sizes follow.
void SetDpiDefaults(double tolerance);

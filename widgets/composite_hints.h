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

// Writes the compositing properties of a window: its type (when given),
// _KDE_WM_WINDOW_SHADOW, _NET_WM_WINDOW_OPACITY and the two fade flags.
void SetCompositeHints(Window w, Atom type, long shadow, unsigned long opacity, long fadeShow,
                       long fadeHide);
// Whether a text property (first, else second) of the selection's owner
// contains needle: 1 found, 0 not, -1 the selection has no owner. An owner
// that is gone meanwhile counts as not found.
int SelectionOwnerTextContains(Display* display, Atom selection, Atom first, Atom second,
                               const char* needle, bool utf8);
// Whether the compositing manager of that name owns _NET_WM_CM_S<screen>.
// The answer for screen 0 is kept until the selection's owner changes
// (ForgetCompositeManagerAnswer, from the XFixes notification).
bool IsCompositeManagerRunning(Display* display, int screen, Atom property, const char* name);
void ForgetCompositeManagerAnswer();

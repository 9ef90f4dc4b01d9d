// Darkening the screen behind a system dialog, and ending it.
#pragma once
#include <X11/Xlib.h>

// The window that covers the dimmed area, 0 when none.
extern Window gDimWindow;

// Darkens the area (the whole desktop for null) of the window: mode 1 a
// stipple of black, 2 a grey copy in place or, with a compositing manager,
// a dim window it darkens, 3 a darker blurred copy. Areas too large for
// effects, depths of 16 or less, reduced platforms and remote displays get
// the stipple. False for another mode. With blurLater mode 3 shows the area
// darkened at once and blurs it at FinishScreenDim, so that what is mapped
// next is not held back by the blur.
bool DimScreen(Window w, int mode, const XRectangle* area, bool blurLater = false);
// Blurs a dimming that DimScreen left unblurred (true); nothing otherwise.
bool FinishScreenDim();
// Ends the dimming: the capture is freed and the dim window taken away
// (unmapped and kept for the next dimming when the server made its copy,
// destroyed otherwise; the screen redrawn when there was none).
void UndimScreen();

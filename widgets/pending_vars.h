// Minimal colour look-up until the colour module lands (owner: widgets).
#pragma once
#include <X11/Xlib.h>

// Fills out from a colour name: the built-in mz* names, "#rgb" forms and
// "rgb:r/g/b" without a display; with gDisplay open, Xlib's parser and an
// allocation in gColormap. 0 on success, -1 on failure; never logs.
int GetColorByName(const char* name, XColor* out);

// Facts about the X connection recorded by start-up and read everywhere.
#pragma once
#include <X11/Xlib.h>

extern char* gDisplayName;
extern Display* gDisplay;
extern int gScreen;        // default screen
extern int gScreenCount;
extern Window gRoot;
extern int gDepth;
extern Visual* gVisual;
extern Colormap gColormap;

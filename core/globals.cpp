#include "core/globals.h"

char* gDisplayName = nullptr;
Display* gDisplay = nullptr;
int gScreen = 0;
int gScreenCount = 0;
Window gRoot = 0;
int gDepth = 0;
Visual* gVisual = nullptr;
Colormap gColormap = 0;

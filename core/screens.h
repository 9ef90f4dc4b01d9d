// The rectangles of the screen: the whole root window, the work area and the
// Xinerama screens beside the primary one.
#pragma once
#include <vector>

#include "core/rect.h"

extern Rect gScreenRect;          // the whole root window
extern Rect gWorkArea;            // what windows may use; written by UpdateWorkArea
extern Rect gAreaRightOfPrimary;  // the Xinerama screen right of the primary one, or 0
extern Rect gAreaBelowPrimary;    // the Xinerama screen below the primary one, or 0
extern bool gUseXinerama;         // the Xinerama extension is present and in use

// Reads the root size and the Xinerama screens (start-up and screen
// changes). The work area starts as the whole screen.
void InitScreenRects();

Rect GetXineramaBoundingRect();
Rect GetFirstXineramaRect(Rect* second);
std::vector<Rect> GetScreenRects();

// The desktop size (ZorDesktopWidth x ZorDesktopHeight), the screen's size
// while those settings are not set yet.
int DesktopWidth();
int DesktopHeight();

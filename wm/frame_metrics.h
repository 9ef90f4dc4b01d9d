// Frame metrics owned by the frame geometry. A decoration theme sets them
// when one loads; without one the frame geometry sets the border
// thicknesses and the title height from the settings, and the corner and
// button sizes keep their built-in sizes.
#pragma once

extern int gTitleBarHeight;
extern int gFrameTopHeight;
extern int gFrameBottomHeight;
extern int gFrameLeftWidth;
extern int gFrameRightWidth;

// Height of the top inner edge below a title bar.
extern int gTitleGap;
// Width of the inner border edge (left, right and bottom edges, and the top
// edge of a window without title bar).
constexpr int kBorderEdgeWidth = 2;
constexpr int gEdgeWidth = kBorderEdgeWidth;

extern int gFrameTopLeftWidth, gFrameTopLeftHeight;
extern int gFrameTopRightWidth, gFrameTopRightHeight;
extern int gFrameBottomLeftWidth, gFrameBottomLeftHeight;
extern int gFrameBottomRightWidth, gFrameBottomRightHeight;
extern int gMenuButtonWidth, gMenuButtonHeight;
extern int gMinimizeButtonWidth, gMinimizeButtonHeight;
extern int gMaximizeButtonWidth, gMaximizeButtonHeight;
extern int gCloseButtonWidth, gCloseButtonHeight;

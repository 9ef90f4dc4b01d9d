// Frame metrics owned by the frame geometry. The border thicknesses and the
// title height are the decoration theme's (config/pending_wm.h); the corner
// and button sizes below are set by a theme too and hold their built-in
// sizes until one is loaded.
#pragma once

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

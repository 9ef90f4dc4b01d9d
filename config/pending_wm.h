// Least forms of the decoration-theme metrics that the window geometry
// reads, until the decoration themes define them.
#pragma once

class DecorTheme;
extern class DecorTheme* gDecorTheme;  // config/decor_theme.h

extern int gFrameTopHeight;
extern int gFrameBottomHeight;
extern int gFrameLeftWidth;
extern int gFrameRightWidth;
extern int gTitleBarHeight;

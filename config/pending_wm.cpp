#include "config/pending_wm.h"

class DecorTheme* gDecorTheme = nullptr;
int gFrameTopHeight = 0;
int gFrameBottomHeight = 0;
int gFrameLeftWidth = 0;
int gFrameRightWidth = 0;
int gTitleBarHeight = 0;

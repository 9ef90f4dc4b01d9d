#include "config/pending_wm.h"

int gFrameTopHeight = 0;
int gFrameBottomHeight = 0;
int gFrameLeftWidth = 0;
int gFrameRightWidth = 0;
int gTitleBarHeight = 0;

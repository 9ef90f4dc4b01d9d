// What every menu shares: the MenuImage and MenuActiveImage pictures, the
// built-in marks (sub-menu arrow, check mark, dot mark) and the frame's
// compositing hints.
#pragma once
#include <X11/Xlib.h>

class MzImage;

extern MzImage* gMenuImage;
extern MzImage* gMenuActiveImage;

// Sizes of the marks (the check mark follows MenuIconSize).
void InitMenuMarks();
int CheckMarkSize();
constexpr int kArrowWidth = 4, kArrowHeight = 7, kDotSize = 6;

// Draws a mark with its top-left corner at (x, y) in the colour.
void DrawArrowMark(Drawable d, GC gc, int x, int y, unsigned long pixel);
void DrawCheckMark(Drawable d, GC gc, int x, int y, unsigned long pixel);
void DrawDotMark(Drawable d, GC gc, int x, int y, unsigned long pixel);

// The popup-menu window type and the menu's shadow, opacity and fades.
void SetMenuFrameHints(Window frame);

// Whether an item command is one of the page commands, and its page number.
bool IsPageCommand(const char* command, int* page);

/*
 * Holds the menu pictures and draws the small marks with plain Xlib calls, so no image files are
 * needed for them. InitMenuMarks derives the check mark's size from MenuIconSize and has to run
 * again when that setting changes; the arrow and the dot have fixed sizes. Each drawing function
 * sets the foreground of the GC it is given and leaves it set.
 */
#include "shell/menu_marks.h"

#include "config/variables.h"
#include "core/globals.h"
#include "widgets/composite_hints.h"
#include "widgets/mz_image.h"
#include "wm/atoms.h"

MzImage* gMenuImage = nullptr;
MzImage* gMenuActiveImage = nullptr;

namespace {
int gCheckSize = 8;
}

// Icon sizes from 22 to 31 give 8, smaller ones 4 and larger ones 16.
void InitMenuMarks() { gCheckSize = MenuIconSize < 22 ? 4 : (MenuIconSize > 31 ? 16 : 8); }

int CheckMarkSize() { return gCheckSize; }

void DrawArrowMark(Drawable d, GC gc, int x, int y, unsigned long pixel) {
    XSetForeground(gDisplay, gc, pixel);
    // A right-pointing triangle, 4 x 7: rows of width 1, 2, 3, 4, 3, 2, 1.
    for (int row = 0; row < kArrowHeight; ++row) {
        int w = row < 4 ? row + 1 : kArrowHeight - row;
        XDrawLine(gDisplay, d, gc, x, y + row, x + w - 1, y + row);
    }
}

void DrawCheckMark(Drawable d, GC gc, int x, int y, unsigned long pixel) {
    XSetForeground(gDisplay, gc, pixel);
    const int s = gCheckSize;
    // A tick: down from the left third, then up to the top right.
    XPoint pts[3] = {{static_cast<short>(x), static_cast<short>(y + s / 2)},
                     {static_cast<short>(x + s / 3), static_cast<short>(y + s - 1)},
                     {static_cast<short>(x + s - 1), static_cast<short>(y)}};
    XSetLineAttributes(gDisplay, gc, s >= 8 ? 2 : 1, LineSolid, CapButt, JoinMiter);
    XDrawLines(gDisplay, d, gc, pts, 3, CoordModeOrigin);
    // Puts the line width back to 0, since the GC is shared and later lines would otherwise come
    // out thick.
    XSetLineAttributes(gDisplay, gc, 0, LineSolid, CapButt, JoinMiter);
}

void DrawDotMark(Drawable d, GC gc, int x, int y, unsigned long pixel) {
    XSetForeground(gDisplay, gc, pixel);
    // A filled 6 x 6 square with its corners cut.
    XFillRectangle(gDisplay, d, gc, x + 1, y, kDotSize - 2, kDotSize);
    XFillRectangle(gDisplay, d, gc, x, y + 1, kDotSize, kDotSize - 2);
}

void SetMenuFrameHints(Window frame) {
    SetCompositeHints(frame, XA_NET_WM_WINDOW_TYPE_POPUP_MENU, MenuShadow, MenuOpacity,
                      MenuFadeShow ? 1 : 0, MenuFadeHide ? 1 : 0);
}

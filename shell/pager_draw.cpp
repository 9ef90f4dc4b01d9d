// What the pager draws: its bevelled frame, the title strip with its grip,
// the grid lines and page numbers of the page area, and the visible area
// over the current page.
#include <X11/Xlib.h>

#include <cstdio>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "widgets/colors.h"
#include "widgets/font_slots.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "wm/gradient.h"

namespace {

unsigned long DarkGray() { return gPresetColors[kColorDarkGray].pixel; }

void Line(Drawable d, GC gc, unsigned long pixel, int x1, int y1, int x2, int y2) {
    XSetForeground(gDisplay, gc, pixel);
    XDrawLine(gDisplay, d, gc, x1, y1, x2, y2);
}

// Two joined lines a -> b -> c.
void Corner(Drawable d, GC gc, unsigned long pixel, int ax, int ay, int bx, int by, int cx,
            int cy) {
    XPoint p[3] = {{static_cast<short>(ax), static_cast<short>(ay)},
                   {static_cast<short>(bx), static_cast<short>(by)},
                   {static_cast<short>(cx), static_cast<short>(cy)}};
    XSetForeground(gDisplay, gc, pixel);
    XDrawLines(gDisplay, d, gc, p, 3, CoordModeOrigin);
}

void Number(Drawable d, GC gc, int slot, const XColor& color, int x, int y, int n) {
    char text[16];
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // hold every number.
    const int len = std::snprintf(text, sizeof text, "%d", n);
    DrawString(d, slot, &color, gc, x, y, text, len);
}

// A gradient pixmap of the given length and steps, 4 pixels thick.
Pixmap Gradient(const XColor& from, const XColor& to, int steps, int length, bool horizontal) {
    GradientPattern* pattern = CreateGradientPattern(from, to, steps);
    int w = 0, h = 0;
    Pixmap p = CreateGradientPixmap(pattern, length, gRoot, horizontal, &w, &h);
    delete pattern;
    return p;
}

// A width x 12 pixmap tiled from a horizontal gradient strip.
Pixmap TitleStrip(Pixmap strip, int width, GC gc) {
    Pixmap p = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(width), 12,
                             static_cast<unsigned>(gDepth));
    // The strip is 4 pixels thick and repeats downwards, so it fits the height of 12 three times.
    XSetTile(gDisplay, gc, strip);
    XSetFillStyle(gDisplay, gc, FillTiled);
    XFillRectangle(gDisplay, p, gc, 0, 0, static_cast<unsigned>(width), 12);
    // The GC is shared with the line, rectangle and text drawing, which would come out tiled if
    // the fill style were not put back.
    XSetFillStyle(gDisplay, gc, FillSolid);
    return p;
}

}  // namespace

// Needs frameWindow and gc. Two different pager colours take precedence over GradTitlebar; with
// neither, or when the gradient cannot be made, the title keeps the plain TitlebarActiveColor.
void Pager::CreateTitle() {
    const int width = static_cast<int>(geometry.width > 0 ? geometry.width : 1);
    XSetWindowAttributes a{};
    a.background_pixel = TitlebarActiveColor.pixel;
    a.event_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask;
    titleWindow =
        XCreateWindow(gDisplay, frameWindow, 3, 3, static_cast<unsigned>(width), 12, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    if (!SameColor(PagerColor, PagerColor2)) {
        Pixmap strip = Gradient(PagerColor, PagerColor2, 15, width, true);
        if (strip) {
            titlePixmap = TitleStrip(strip, width, gc);
            XFreePixmap(gDisplay, strip);
            // The grip: three raised squares.
            for (int x : {0, 6, 12}) {
                XSetForeground(gDisplay, gc, DarkGray());
                XFillRectangle(gDisplay, titlePixmap, gc, x, 0, 3, 3);
                XSetForeground(gDisplay, gc, gWhiteColor.pixel);
                // The white square is shifted by one pixel, which leaves a dark edge along the top
                // and left of each grip square.
                XFillRectangle(gDisplay, titlePixmap, gc, x + 1, 1, 3, 3);
            }
        }
    } else if (GradTitlebar) {
        Pixmap strip =
            Gradient(TitlebarActiveColor, TitlebarActiveColor2, GradTitlebarColors, width, true);
        if (strip) {
            titlePixmap = TitleStrip(strip, width, gc);
            XFreePixmap(gDisplay, strip);
            XSetForeground(gDisplay, gc, gPresetColors[kColorGray].pixel);
            // XDrawRectangle outlines one pixel more than the given width and height, so this mark
            // covers 13 x 3 pixels.
            XDrawRectangle(gDisplay, titlePixmap, gc, 4, 1, 12, 2);
        }
    }
    if (titlePixmap) XSetWindowBackgroundPixmap(gDisplay, titleWindow, titlePixmap);
}

void Pager::UpdateGradient() {
    if (!titleWindow || !GradTitlebar || !gDisplay) return;
    XErrorTrap trap;
    if (titlePixmap) XFreePixmap(gDisplay, titlePixmap);
    // Zeroed straight after the free, so that Destroy does not free the same pixmap again if no
    // new strip can be made.
    titlePixmap = 0;
    const int width = static_cast<int>(geometry.width > 0 ? geometry.width : 1);
    Pixmap strip =
        Gradient(TitlebarActiveColor, TitlebarActiveColor2, GradTitlebarColors, width, true);
    if (strip) {
        titlePixmap = TitleStrip(strip, width, gc);
        XFreePixmap(gDisplay, strip);
        XSetWindowBackgroundPixmap(gDisplay, titleWindow, titlePixmap);
    }
    XClearWindow(gDisplay, titleWindow);
}

// Draws two nested bevels, each a light corner at the top left and a dark one at the bottom right.
// The light lines stop a pixel short, so the dark corner owns the shared end pixels: in a frame
// 206 wide, gray ends at x = 204 and dark stands at 205. Maximised, all of them are black.
void Pager::DrawFrame() {
    if (!gDisplay || !frameWindow || embedded) return;
    const int fw = static_cast<int>(frameRect.width), fh = static_cast<int>(frameRect.height);
    const unsigned long black = gBlackColor.pixel;
    const unsigned long gray = maximized ? black : gPresetColors[kColorGray].pixel;
    const unsigned long dark = maximized ? black : DarkGray();
    const unsigned long white = maximized ? black : gWhiteColor.pixel;
    Corner(frameWindow, gc, gray, fw - 2, 0, 0, 0, 0, fh - 2);
    Corner(frameWindow, gc, dark, fw - 1, 0, fw - 1, fh - 1, 0, fh - 1);
    Corner(frameWindow, gc, white, fw - 3, 1, 1, 1, 1, fh - 3);
    Corner(frameWindow, gc, dark, fw - 2, 1, fw - 2, fh - 2, 1, fh - 2);
}

void Pager::DrawGrid() {
    if (!gDisplay || !pageAreaWindow) return;
    if (!gPaging) AssertFailed("pager", 175);
    const int columns = gPaging && gPaging->columns > 0 ? gPaging->columns : 1;
    const int rows = gPaging && gPaging->rows > 0 ? gPaging->rows : 1;
    const int width = static_cast<int>(geometry.width), height = static_cast<int>(geometry.height);
    const unsigned long white = gWhiteColor.pixel;
    if (EmbeddedPager && background) {
        XSetForeground(gDisplay, gc, white);
        XDrawRectangle(gDisplay, pageAreaWindow, gc, 1, 1, static_cast<unsigned>(width - 2),
                       static_cast<unsigned>(height - 2));
        // Drawn after the white rectangle and one pixel up and to the left of it, so dark gray
        // wins where the two outlines cross.
        XSetForeground(gDisplay, gc, DarkGray());
        XDrawRectangle(gDisplay, pageAreaWindow, gc, 0, 0, static_cast<unsigned>(width - 2),
                       static_cast<unsigned>(height - 2));
    }
    for (int c = 1; c < columns; ++c) {
        // Each division is a two-pixel groove across the cell boundary: with cells 100 wide, dark
        // gray at x = 99 and white at x = 100.
        Line(pageAreaWindow, gc, DarkGray(), pageWidth * c - 1, 1, pageWidth * c - 1, height - 2);
        Line(pageAreaWindow, gc, white, pageWidth * c, 1, pageWidth * c, height - 2);
    }
    for (int r = 1; r < rows; ++r) {
        Line(pageAreaWindow, gc, DarkGray(), 1, pageHeight * r - 1, width - 2, pageHeight * r - 1);
        Line(pageAreaWindow, gc, white, 1, pageHeight * r, width - 2, pageHeight * r);
    }
    const int slot = maximized ? FONT_TASKBAR_BOLD : FONT_DEFAULT;
    const XColor dark = gPresetColors[kColorDarkGray];
    const int W = static_cast<int>(gScreenRect.width), H = static_cast<int>(gScreenRect.height);
    const int tlx = gPaging ? gPaging->topLeftPage.first : 0;
    const int tly = gPaging ? gPaging->topLeftPage.second : 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The cell's page in desktop coordinates, moved by the top-left page. With a screen
            // 1920 wide and a top-left column of 1, the first cell covers the desktop from x =
            // 1920.
            const Rect page{(c + tlx) * W, (r + tly) * H, static_cast<uint32_t>(W),
                            static_cast<uint32_t>(H)};
            const int x = c * pageWidth, y = (r + 1) * pageHeight;
            // Numbers follow the grid from 1, row by row, whatever the top-left page is: with 3
            // columns, column 2 of row 1 is 2 + 3 + 1 = 6.
            const int n = c + columns * r + 1;
            // Each number is drawn twice, a pixel apart, to give it a shadow. Pages with windows
            // get black over dark gray, empty ones dark gray over white.
            if (CountPageWindows(page, nullptr) > 0) {
                Number(pageAreaWindow, gc, slot, dark, x + 1, y - 1, n);
                Number(pageAreaWindow, gc, slot, gBlackColor, x + 2, y - 2, n);
            } else {
                Number(pageAreaWindow, gc, slot, gWhiteColor, x + 1, y - 1, n);
                Number(pageAreaWindow, gc, slot, dark, x + 2, y - 2, n);
            }
        }
    }
    DrawPageNumber();
}

void Pager::UpdateVisibleArea() {
    if (!gDisplay || !visibleAreaWindow) return;
    if (!gPaging) {
        AssertFailed("pager", 987);
        return;
    }
    const int64_t W = gScreenRect.width ? gScreenRect.width : 1;
    const int64_t H = gScreenRect.height ? gScreenRect.height : 1;
    const int64_t columns = gPaging->columns > 0 ? gPaging->columns : 1;
    const int64_t rows = gPaging->rows > 0 ? gPaging->rows : 1;
    // Multiplies before dividing, in 64 bits, to keep the fraction of a page without overflow.
    // With a screen 1920 wide, 2 columns and a page area of 200, an origin of 960 gives 960 * 200
    // / 3840 = 50, half a cell.
    const int64_t x = (gPaging->origin.x - gPaging->topLeftPage.first * W) *
                      static_cast<int64_t>(geometry.width) / (W * columns);
    const int64_t y = (gPaging->origin.y - gPaging->topLeftPage.second * H) *
                      static_cast<int64_t>(geometry.height) / (H * rows);
    XErrorTrap trap;
    XMoveWindow(gDisplay, visibleAreaWindow, static_cast<int>(x), static_cast<int>(y));
    DrawPageNumber();
}

void Pager::DrawPageNumber() {
    if (!gDisplay || !visibleAreaWindow || !gPaging) return;
    const int64_t W = gScreenRect.width ? gScreenRect.width : 1;
    const int64_t H = gScreenRect.height ? gScreenRect.height : 1;
    const int64_t columns = gPaging->columns > 0 ? gPaging->columns : 1;
    const int64_t rows = gPaging->rows > 0 ? gPaging->rows : 1;
    const int64_t x = (gPaging->origin.x - gPaging->topLeftPage.first * W) *
                      static_cast<int64_t>(geometry.width) / (W * columns);
    const int64_t y = (gPaging->origin.y - gPaging->topLeftPage.second * H) *
                      static_cast<int64_t>(geometry.height) / (H * rows);
    // The number belongs to the page holding the visible area's top-left corner. The added pixel
    // lets a corner just short of a boundary count as the next page: with cells 100 wide, x = 99
    // gives column 1.
    const int64_t column = (x + 1) / pageWidth, row = (y + 1) / pageHeight;
    const int n = static_cast<int>(column + columns * row + 1);
    // Wipes the previous number and brings back the window's background before the new number is
    // drawn.
    XClearWindow(gDisplay, visibleAreaWindow);
    Number(visibleAreaWindow, gc, FONT_DEFAULT, gBlackColor, 2,
           pageHeight - (currentPageImage ? 4 : 2), n);
}

// An exposed visible area is also moved to the current origin, since UpdateVisibleArea places it
// before drawing its number. Other windows are ignored.
void Pager::OnExpose(Window w) {
    if (w == frameWindow)
        DrawFrame();
    else if (w == pageAreaWindow)
        DrawGrid();
    else if (w == visibleAreaWindow)
        UpdateVisibleArea();
}

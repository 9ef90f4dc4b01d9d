// Drawing a menu: the 3-D frame, separators and items (label with its
// hot-key underline, marks, sub-menu arrow, icon), and scrolling a menu
// taller than the screen so the highlighted item stays on it.
#include <X11/Xlib.h>

#include <cstring>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/menu_marks.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"

namespace {

// Three points give two joined lines, enough for one corner of a frame. The colour stays set in
// the shared gGC afterwards, so each drawing routine sets its own first.
void Polyline3(Window w, const XColor& c, int x0, int y0, int x1, int y1, int x2, int y2) {
    XPoint p[3] = {{static_cast<short>(x0), static_cast<short>(y0)},
                   {static_cast<short>(x1), static_cast<short>(y1)},
                   {static_cast<short>(x2), static_cast<short>(y2)}};
    XSetForeground(gDisplay, gGC, c.pixel);
    XDrawLines(gDisplay, w, gGC, p, 3, CoordModeOrigin);
}

}  // namespace

// The frame, the two scroll areas and each item are windows of their own, so the exposed window
// alone decides what is redrawn. An unknown window is ignored.
void Menu::OnExpose(Window w) {
    if (!gDisplay) return;
    if (w == frame) {
        DrawFrame();
        return;
    }
    for (int k = 0; k < 2; ++k)
        if (w == scrollAreas[k]) {
            DrawScrollArea(k);
            return;
        }
    int i = FindItem(w);
    if (i < 0) return;
    // While the menu slides an item is drawn once it stands wholly in the
    // frame: the exposure that shows its last part comes later.
    if (!InSlideFrame(i)) return;
    if (items[i].function == ZORWM_SEPARATOR)
        DrawSeparator(i);
    else
        DrawItem(i, false, kNoPosition, kNoPosition, kNoPosition, kNoPosition);
}

bool Menu::InSlideFrame(int index) const {
    // Before the first step has been applied there is no step rectangle to compare with, and the
    // item counts as visible.
    if (!Sliding() || slideNext == 0) return true;
    // slideNext is the step to come, so the size the frame has now is the one before it. An
    // ordinary item 24 high placed at y 100 is drawn once that step is at least 123 high and
    // within 3 pixels of the full width.
    const Rect& now = slideSteps[slideNext - 1];
    const int h = items[index].function == ZORWM_SEPARATOR ? 8 : itemHeight - 1;
    return static_cast<int>(now.width) >= static_cast<int>(rect.width) - 3 &&
           items[index].placedY + h <= static_cast<int>(now.height);
}

// Draws two nested bevels, light along the top and left and dark along the bottom and right. The
// light lines stop one pixel short so that the corners belong to the dark ones: at width 100 the
// outer gray ends at x 98 and the dark line starts at x 99.
void Menu::DrawFrame() {
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    const XColor& gray = gPresetColors[kColorGray];
    const XColor& dark = gPresetColors[kColorDarkGray];
    Polyline3(frame, gray, w - 2, 0, 0, 0, 0, h - 2);
    Polyline3(frame, dark, w - 1, 0, w - 1, h - 1, 0, h - 1);
    Polyline3(frame, gWhiteColor, w - 3, 1, 1, 1, 1, h - 3);
    Polyline3(frame, dark, w - 2, 1, w - 2, h - 2, 1, h - 2);
}

// A dark line with a white one right below it looks like a groove cut into the menu.
void Menu::DrawSeparator(int index) {
    Window w = items[index].window;
    const int right = static_cast<int>(rect.width) - 1;
    XSetForeground(gDisplay, gGC, gPresetColors[kColorDarkGray].pixel);
    XDrawLine(gDisplay, w, gGC, 0, 2, right, 2);
    XSetForeground(gDisplay, gGC, gWhiteColor.pixel);
    XDrawLine(gDisplay, w, gGC, 0, 3, right, 3);
}

// Paints one item, highlighted when its index equals selected, so callers change selected before
// they call this. Only a call with track set and real coordinates may scroll the column; exposures
// pass false and leave it where it is.
void Menu::DrawItem(int index, bool track, int x, int y, int rootX, int rootY) {
    if (index < 0 || index >= itemCount) {
        AssertFailed("menu", __LINE__);
        return;
    }
    if (!gDisplay || !items[index].window) return;
    MenuItemSlot& s = items[index];
    if (s.function == ZORWM_SEPARATOR) {
        DrawSeparator(index);
        return;
    }
    XErrorTrap trap;
    if (track && x != kNoPosition && y != kNoPosition && rootX != kNoPosition &&
        rootY != kNoPosition && index == selected) {
        // Scroll the column of a menu taller than the screen so that the
        // item shows between the scroll areas.
        if (Scrollable()) {
            // With a band of 10, items 24 high and a menu 600 high, an item at 580 ends at 604,
            // past the limit of 590, and the column scrolls on by 14. An item at 4 scrolls it back
            // by 6.
            const int band = ScrollBand();
            const int t = ItemTop(index), b = t + itemHeight;
            const int bottom = static_cast<int>(rect.height) - band;
            bool moved = false;
            if (t < band)
                moved = ScrollTo(scroll - (band - t));
            else if (b > bottom)
                moved = ScrollTo(scroll + (b - bottom));
            // The column moved under a pointer that stayed put, so for this kind of call the
            // pointer is taken along into the item.
            if (moved && x == kNoRequestedPoint)
                XWarpPointer(gDisplay, None, s.window, 0, 0, 0, 0, 5, 5);
        }
    }
    const bool active = index == selected;
    if (active) {
        if (gMenuImage) XSetWindowBackgroundPixmap(gDisplay, s.window, None);
        if (gMenuActiveImage)
            gMenuActiveImage->SetBackground(s.window);
        else
            XSetWindowBackground(gDisplay, s.window, MenuActiveColor.pixel);
    } else {
        if (gMenuImage)
            gMenuImage->SetBackground(s.window);
        else
            SetItemBackground(index);
    }
    // Setting a window's background changes nothing on screen by itself; the clear paints it and
    // wipes the old label before the new one is drawn.
    XClearWindow(gDisplay, s.window);
    DrawItemContents(index, active);
}

void Menu::DrawItemContents(int index, bool active) {
    // Has to come before s.icon is read below, since a picture put off when the menu was built is
    // fetched here.
    LoadPendingIcon(index);
    MenuItemSlot& s = items[index];
    const bool enabled = IsFunctionEnabled(static_cast<int>(s.function), index);
    XRectangle ext{};
    GetTextExtents(fontSlot, s.label, static_cast<int>(std::strlen(s.label)), &ext);
    // ext.y is the offset from the baseline to the top of the ink, normally negative. With
    // itemHeight 24, ext.height 10 and ext.y -8 the baseline falls at 7 + 8 = 15, which centres
    // the ink.
    const int ty = (itemHeight - ext.height) / 2 - ext.y;
    const XColor& dark = gPresetColors[kColorDarkGray];
    if (active) {
        DrawTextWithMnemonic(s.window, fontSlot, enabled ? &MenuStringActiveColor : &dark, gGC,
                             labelOffset, ty, s.label);
    } else if (enabled) {
        DrawTextWithMnemonic(s.window, fontSlot, &MenuStringColor, gGC, labelOffset, ty, s.label);
    } else {
        // A disabled label is embossed: the white copy one pixel down and right goes first, so
        // that the dark one lies on top of it.
        DrawTextWithMnemonic(s.window, fontSlot, &gWhiteColor, gGC, labelOffset + 1, ty + 1,
                             s.label);
        DrawTextWithMnemonic(s.window, fontSlot, &dark, gGC, labelOffset, ty, s.label);
    }
    const unsigned long mark = active ? gWhiteColor.pixel : gBlackColor.pixel;
    // Check and dot marks share the space left of the label with the icon, so they are drawn only
    // for items without one.
    if (!s.icon) {
        const int f = static_cast<int>(s.function);
        if (IsFunctionChecked(f)) {
            int cs = CheckMarkSize();
            DrawCheckMark(s.window, gGC, labelOffset / 2 - cs / 2, itemHeight / 2 - cs / 2, mark);
        }
        if (IsFunctionRadioOn(f, index))
            DrawDotMark(s.window, gGC, labelOffset / 2 - kDotSize / 2,
                        itemHeight / 2 - kDotSize / 2, mark);
    }
    // At a menu width of 200 the arrow starts at x 186 and covers 4 pixels, which leaves 10 free
    // on its right.
    if (s.function == kMenuItemSubmenu)
        DrawArrowMark(s.window, gGC, static_cast<int>(rect.width) - kArrowWidth - 10,
                      itemHeight / 2 - kArrowHeight / 2, mark);
    if (s.icon && s.function != 0)
        s.icon->Display(s.window, ImagePoint{leftMargin, (itemHeight - s.icon->height) / 2});
}

/*
 * Paints a short line of numbers in a bevelled box at the middle of the desktop. ShowPosition and
 * ShowGeometry format into the shared text buffer and draw at once, but they do not map the
 * window; Show and Hide do that. Draw works only from the stored text, so it can be called again
 * to repaint.
 */
#include "wm/geometry_display.h"

#include <cstdio>
#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "widgets/composite_hints.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "wm/atoms.h"

InfoDisplay* gInfoDisplay = nullptr;

namespace {

// Three points give two joined lines, so one call draws half of a rectangle's outline.
void Polyline(Window w, unsigned long pixel, XPoint a, XPoint b, XPoint c) {
    XPoint pts[3] = {a, b, c};
    XSetForeground(gDisplay, gGC, pixel);
    XDrawLines(gDisplay, w, gGC, pts, 3, CoordModeOrigin);
}

XPoint P(int x, int y) { return XPoint{static_cast<short>(x), static_cast<short>(y)}; }

}  // namespace

InfoDisplay::InfoDisplay() {
    if (!gDisplay) return;
    XSetWindowAttributes a{};
    a.background_pixel = gPresetColors[kColorGray].pixel;
    a.event_mask = ExposureMask;
    window = XCreateWindow(gDisplay, gRoot, 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWEventMask, &a);
    SetCompositeHints(window, XA_NET_WM_WINDOW_TYPE_NOTIFICATION, InfoDisplayShadow,
                      InfoDisplayOpacity, InfoDisplayFadeShow ? 1 : 0, InfoDisplayFadeHide ? 1 : 0);
    // Matches the size just created, so that Draw sees its first real placement as a change.
    rect = Rect{0, 0, 1, 1};
}

InfoDisplay::~InfoDisplay() {
    if (!gDisplay || !window) return;
    ForgetTextDrawable(window);
    XDestroyWindow(gDisplay, window);
}

void InfoDisplay::ShowPosition(const Point& p) {
    snprintf(text, sizeof text, "%d, %d", p.x, p.y);
    Draw();
}

void InfoDisplay::ShowGeometry(const Rect& r) {
    // Four ints of at most 11 characters and three separators make 50, within the 64 bytes of
    // text.
    snprintf(text, sizeof text, "%d, %d, %d, %d", r.x, r.y, static_cast<int>(r.width),
             static_cast<int>(r.height));
    Draw();
}

void InfoDisplay::Show() {
    if (gDisplay && window) XMapRaised(gDisplay, window);
}

void InfoDisplay::Hide() {
    if (gDisplay && window) XUnmapWindow(gDisplay, window);
    text[0] = '\0';
}

void InfoDisplay::Draw() {
    if (!gDisplay || !window || !gGC) return;
    const int length = static_cast<int>(std::strlen(text));
    XRectangle e{};
    GetTextExtents(1, text, length, &e);
    // Leaves 10 pixels at each side and 6 above and below: a 60 by 10 text gets an 80 by 22
    // window.
    const int w = e.width + 20, h = e.height + 12;
    const Rect placed{(DesktopWidth() - w) / 2, (DesktopHeight() - h) / 2, static_cast<uint32_t>(w),
                      static_cast<uint32_t>(h)};
    // Text of unchanged size costs no move or resize request.
    if (placed != rect) {
        rect = placed;
        XMoveResizeWindow(gDisplay, window, rect.x, rect.y, rect.width, rect.height);
    }
    XClearWindow(gDisplay, window);
    // The extents are relative to the text origin, so subtracting their offset puts the text's box
    // at (10, 6); with e.y = -9 the baseline is at 15.
    DrawString(window, 1, &gBlackColor, gGC, 10 - e.x, 6 - e.y, text, length);
    const unsigned long white = gWhiteColor.pixel;
    const unsigned long gray = gPresetColors[kColorGray].pixel;
    const unsigned long dark = gPresetColors[kColorDarkGray].pixel;
    // Light top-left and dark bottom-right lines make the outer edge look raised; the last pair
    // swaps them for a sunken inner edge.
    Polyline(window, white, P(w - 2, 0), P(0, 0), P(0, h - 2));
    Polyline(window, dark, P(w - 1, 0), P(w - 1, h - 1), P(0, h - 1));
    Polyline(window, gray, P(w - 3, 1), P(1, 1), P(1, h - 3));
    Polyline(window, dark, P(w - 2, 1), P(w - 2, h - 2), P(1, h - 2));
    Polyline(window, dark, P(w - 5, 3), P(3, 3), P(3, h - 5));
    Polyline(window, white, P(w - 4, 2), P(w - 4, h - 4), P(2, h - 4));
}

InfoDisplay* GetInfoDisplay() {
    // Without a display the result stays null, and a later call tries again.
    if (!gInfoDisplay && gDisplay) gInfoDisplay = new InfoDisplay;
    return gInfoDisplay;
}

// The background a menu shows under its items: the plain MenuColor, a
// horizontal gradient from MenuColor to MenuColor2, or, with a menu
// transparency set, the screen under the menu tinted with MenuColor.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/menu_marks.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "wm/gradient.h"

namespace {

constexpr int kMenuGradientSteps = 40;

// One non-zero setting of the two is enough to choose the tinted background over the gradient and
// the plain colour.
bool Translucent() { return MenuTransparency != 0 || MenuTransparency2 != 0; }

}  // namespace

// Frees the menu's pixmap and the items' pieces cut from it. The ids are zeroed, so a second call
// frees nothing twice, and the next PrepareBackground has to build its pixmap again.
void Menu::FreeBackground() {
    if (!gDisplay) return;
    XErrorTrap trap;
    if (backgroundPixmap) XFreePixmap(gDisplay, backgroundPixmap);
    backgroundPixmap = 0;
    backgroundWidth = backgroundHeight = 0;
    backgroundRecorded = false;
    for (int i = 0; i < itemCount; ++i) {
        if (items[i].pixmap) XFreePixmap(gDisplay, items[i].pixmap);
        items[i].pixmap = 0;
    }
}

// Needs the frame window and the final size in rect. x and y are the menu's place on the root
// window and matter only for the tint.
void Menu::PrepareBackground(int x, int y) {
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    const unsigned w = rect.width, h = rect.height;
    // Also the fallback of both pixmap paths, when no pixmap or no tint could be made.
    auto plain = [&] {
        XSetWindowBackground(gDisplay, frame, MenuColor.pixel);
        for (int i = 0; i < itemCount; ++i)
            if (items[i].window) XSetWindowBackground(gDisplay, items[i].window, MenuColor.pixel);
    };
    if (!Translucent()) {
        if (MenuColor.pixel == MenuColor2.pixel) {
            if (gMenuImage) return;
            plain();
            return;
        }
        // A pixmap left by the tinted path never matches: it recorded MenuColor for both colours,
        // and here the two differ.
        if (backgroundPixmap && backgroundRecorded && backgroundColor == MenuColor.pixel &&
            backgroundColor2 == MenuColor2.pixel && backgroundWidth == w && backgroundHeight == 4)
            return;  // made for these colours and this width
        if (backgroundPixmap) XFreePixmap(gDisplay, backgroundPixmap);
        backgroundPixmap = 0;
        int steps = kMenuGradientSteps;
        GradientPattern* pattern = CreateGradientPattern(MenuColor, MenuColor2, steps);
        if (pattern)
            backgroundPixmap =
                CreateGradientPixmap(pattern, static_cast<int>(w), frame, true, nullptr, nullptr);
        delete pattern;
        // Without a pixmap the test above fails, so the next call tries the gradient again.
        if (!backgroundPixmap) {
            plain();
            return;
        }
        backgroundWidth = w;
        backgroundHeight = 4;
        backgroundColor = MenuColor.pixel;
        backgroundColor2 = MenuColor2.pixel;
        backgroundRecorded = true;
        if (!gMenuImage) XSetWindowBackgroundPixmap(gDisplay, frame, backgroundPixmap);
        // The selected item is passed over, since these backgrounds are for unselected rows.
        for (int i = 0; i < itemCount; ++i)
            if (items[i].window && i != selected)
                XSetWindowBackgroundPixmap(gDisplay, items[i].window, backgroundPixmap);
        return;
    }

    // Translucent: the screen under the menu, tinted, then cut into the
    // items' pieces. The pixmap is made again only when the size changed.
    if (backgroundPixmap && (backgroundWidth != w || backgroundHeight != h)) {
        XFreePixmap(gDisplay, backgroundPixmap);
        backgroundPixmap = 0;
    }
    if (!backgroundPixmap && w > 0 && h > 0)
        backgroundPixmap = XCreatePixmap(gDisplay, frame, w, h, static_cast<unsigned>(gDepth));
    backgroundWidth = w;
    backgroundHeight = h;
    backgroundColor = backgroundColor2 = MenuColor.pixel;
    backgroundRecorded = true;
    if (!backgroundPixmap) {
        plain();
        return;
    }
    // A new pixmap's contents are undefined and a reused one holds the last tint, so it is filled
    // first.
    XSetForeground(gDisplay, gGC, MenuColor.pixel);
    XFillRectangle(gDisplay, backgroundPixmap, gGC, 0, 0, w, h);
    const bool tinted =
        TintArea(gRoot, backgroundPixmap, x, y, static_cast<int>(w), static_cast<int>(h),
                 MenuTransparency, MenuTransparency2, MenuColor);
    // gGC is shared, so its subwindow mode is put back before either way out; otherwise later
    // drawing with it could run over child windows.
    XSetSubwindowMode(gDisplay, gGC, ClipByChildren);
    if (!tinted) {
        plain();
        return;
    }
    XSetWindowBackgroundPixmap(gDisplay, frame, backgroundPixmap);
    // Leaves 3 pixels at each side: a width of 200 gives pieces of 194. The lower limit of 1
    // avoids a zero-width pixmap, which X refuses.
    const unsigned iw = w > 6 ? w - 6 : 1;
    for (int i = 0; i < itemCount; ++i) {
        MenuItemSlot& s = items[i];
        if (!s.window) continue;
        // One pixel less than the row: an itemHeight of 16 gives a piece of 15.
        const unsigned ih =
            s.function == ZORWM_SEPARATOR ? 8u : static_cast<unsigned>(itemHeight - 1);
        if (s.pixmap) XFreePixmap(gDisplay, s.pixmap);
        s.pixmap = XCreatePixmap(gDisplay, frame, iw, ih, static_cast<unsigned>(gDepth));
        if (!s.pixmap) continue;
        // The piece is cut where the window stands in the frame, so the picture runs on across the
        // rows. A placedY of -1 means not placed yet, and the column position serves instead.
        const int iy = s.placedY >= 0 ? s.placedY : ItemY(i);
        XCopyArea(gDisplay, backgroundPixmap, s.pixmap, gGC, 3, iy, iw, ih, 0, 0);
        if (i != selected) XSetWindowBackgroundPixmap(gDisplay, s.window, s.pixmap);
    }
}

// Picks from what PrepareBackground made and builds nothing itself. A tinted item without its own
// piece gets plain MenuColor. The change shows only once the window is cleared or exposed.
void Menu::SetItemBackground(int index) {
    MenuItemSlot& s = items[index];
    if (Translucent() && s.pixmap)
        XSetWindowBackgroundPixmap(gDisplay, s.window, s.pixmap);
    else if (!Translucent() && MenuColor.pixel != MenuColor2.pixel && backgroundPixmap)
        XSetWindowBackgroundPixmap(gDisplay, s.window, backgroundPixmap);
    else
        XSetWindowBackground(gDisplay, s.window, MenuColor.pixel);
}

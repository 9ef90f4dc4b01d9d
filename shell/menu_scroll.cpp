// Menus taller than their screen: the frame is as high as the screen and
// shows a part of the column of items, between a scroll area at the top and
// one at the bottom. The column scrolls under the keyboard selection, a
// press on a scroll area, and the wheel. Only the items in the part shown
// are mapped (and so drawn); every window stays inside X's 16-bit range.
#include <X11/Xlib.h>

#include <algorithm>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "widgets/preset_colors.h"

namespace {

// Height of a scroll area, frame border included.
constexpr int kScrollArea = 14;

int Band(const Menu& m) { return m.ScrollBand(); }

int MaxScroll(const Menu& m) {
    const int shown = static_cast<int>(m.rect.height) - 2 * Band(m);
    return std::max(0, static_cast<int>(m.height) - 6 - shown);
}

}  // namespace

int Menu::ScrollBand() const { return Scrollable() ? kScrollArea : 3; }

int Menu::ItemTop(int index) const {
    if (index < 0 || index >= itemCount) return 0;
    return items[index].contentY - 3 + Band(*this) - scroll;
}

bool Menu::ScrollTo(int to) {
    to = std::clamp(to, 0, MaxScroll(*this));
    if (to == scroll) return false;
    scroll = to;
    LayOutItems();
    return true;
}

namespace {

// A queued wheel press over one of the menu's windows.
Bool WheelOfMenu(Display*, XEvent* ev, XPointer arg) {
    const Menu* m = reinterpret_cast<const Menu*>(arg);
    if (ev->type != ButtonPress || (ev->xbutton.button != Button4 && ev->xbutton.button != Button5))
        return False;
    const Window w = ev->xbutton.window;
    return w == m->frame || w == m->scrollAreas[0] || w == m->scrollAreas[1] || m->FindItem(w) >= 0;
}

}  // namespace

void Menu::OnWheel(int steps) {
    if (!shown || !Scrollable() || !gDisplay) return;
    // The presses of a quick turn come in a burst: one scroll for all that
    // are queued.
    XEvent ev;
    while (XCheckIfEvent(gDisplay, &ev, WheelOfMenu, reinterpret_cast<XPointer>(this)))
        steps += ev.xbutton.button == Button4 ? -1 : 1;
    ScrollTo(scroll + steps * 3 * itemHeight);
}

void Menu::LayOutItems() {
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    const bool scrolls = Scrollable();
    const int top = Band(*this), bottom = static_cast<int>(rect.height) - Band(*this);
    for (int i = 0; i < itemCount; ++i) {
        MenuItemSlot& s = items[i];
        const int h = s.function == ZORWM_SEPARATOR ? kSeparatorHeight : itemHeight;
        const int y = ItemTop(i);
        const bool show = !s.hidden && (!scrolls || (y + h > top && y < bottom));
        if (!show) {
            if (s.inView || s.hidden) XUnmapWindow(gDisplay, s.window);
            s.inView = false;
            continue;
        }
        if (s.placedY != y) {
            XMoveWindow(gDisplay, s.window, 3, y);
            s.placedY = y;
        }
        if (!s.inView) XMapWindow(gDisplay, s.window);
        s.inView = true;
    }
    PlaceExtraWindows();
    for (int k = 0; k < 2; ++k) {
        if (!scrolls) {
            if (scrollAreas[k]) XUnmapWindow(gDisplay, scrollAreas[k]);
            continue;
        }
        const unsigned w = std::max(1u, rect.width - 6);
        const int y = k == 0 ? 3 : static_cast<int>(rect.height) - kScrollArea;
        if (!scrollAreas[k]) {
            XSetWindowAttributes a{};
            a.background_pixel = MenuColor.pixel;
            a.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | OwnerGrabButtonMask;
            scrollAreas[k] =
                XCreateWindow(gDisplay, frame, 3, y, w, kScrollArea - 3, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
            XSaveContext(gDisplay, scrollAreas[k], gMenuContext, reinterpret_cast<XPointer>(this));
        } else {
            XMoveResizeWindow(gDisplay, scrollAreas[k], 3, y, w, kScrollArea - 3);
        }
        XMapRaised(gDisplay, scrollAreas[k]);
        // Its arrow greys at the end of the column.
        if (shown) DrawScrollArea(k);
    }
}

void Menu::DrawScrollArea(int which) {
    Window w = which >= 0 && which < 2 ? scrollAreas[which] : 0;
    if (!gDisplay || !w) return;
    XClearWindow(gDisplay, w);
    const bool more = which == 0 ? scroll > 0 : scroll < MaxScroll(*this);
    const int cx = (static_cast<int>(rect.width) - 6) / 2, cy = (kScrollArea - 3) / 2;
    XPoint p[3];
    if (which == 0)
        p[0] = {short(cx - 5), short(cy + 3)}, p[1] = {short(cx + 5), short(cy + 3)},
        p[2] = {short(cx), short(cy - 2)};
    else
        p[0] = {short(cx - 5), short(cy - 2)}, p[1] = {short(cx + 5), short(cy - 2)},
        p[2] = {short(cx), short(cy + 3)};
    XSetForeground(gDisplay, gGC, more ? gBlackColor.pixel : gPresetColors[kColorDarkGray].pixel);
    XFillPolygon(gDisplay, w, gGC, p, 3, Convex, CoordModeOrigin);
}

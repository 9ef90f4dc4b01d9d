// Where a menu opens, showing it (size, position, the opening animation, the
// owner's button grab and the keyboard focus) and hiding it again.
#include <X11/Xlib.h>

#include <algorithm>

#include "config/variables.h"
#include "core/callback.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "functions/shortcut_keys.h"
#include "services/sound.h"
#include "shell/menu.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

namespace {

// The screen a menu opens on: the root's frame, or the whole display when
// the point lies beyond the configured desktop size.
void ScreenSize(const Point& p, int* w, int* h) {
    *w = gRootLumo ? static_cast<int>(gRootLumo->frameRect.width) : 0;
    *h = gRootLumo ? static_cast<int>(gRootLumo->frameRect.height) : 0;
    if (*w <= 0 || *h <= 0 || (ZorDesktopWidth > 0 && p.x > ZorDesktopWidth) ||
        (ZorDesktopHeight > 0 && p.y > ZorDesktopHeight)) {
        *w = static_cast<int>(gScreenRect.width);
        *h = static_cast<int>(gScreenRect.height);
    }
}

// The time between two steps of the slide.
constexpr uint64_t kSlideStepMs = 10;

void CancelSlideTimer(Menu* m) {
    if (gTimer) gTimer->ResetTimeout(new Callback<Menu>(m, &Menu::OnSlideStep));
}

}  // namespace

void Menu::CalcPopupPosition(Point* out, const Point& p, int* gravity) {
    LoadDeferredIcons();
    requested = p;
    int sw = 0, sh = 0;
    ScreenSize(p, &sw, &sh);
    // A menu taller than the screen opens as high as the screen.
    const int w = static_cast<int>(rect.width),
              h = sh > 0 ? std::min(static_cast<int>(height), sh) : static_cast<int>(height);
    const bool toLeft = PopupMenuToLeft && !InStartMenuTree();
    int g = 0;
    if (p.x + w < sw) {
        out->x = toLeft ? p.x - w : p.x;
        g = kGrowFromLeft;
    } else {
        out->x = p.x - w;
        g = kGrowFromRight;
    }
    if (p.y + h >= sh) {
        out->y = sh - h;
        g |= kGrowFromBottom;
    } else {
        out->y = toLeft ? p.y - h : p.y;
        g |= kGrowFromTop;
    }
    if (gravity) *gravity = g;
}

void Menu::Show(int x, int y, int gravity) {
    LoadDeferredIcons();
    if (!HasShowableItems() || !gDisplay || !frame) return;
    if (RefuseWhileLocked("menu")) return;
    // Items the menu leaves out take no room: the shown ones close up.
    int shownHeight = 6;
    for (int i = 0; i < itemCount; ++i) {
        bool sep = items[i].function == ZORWM_SEPARATOR;
        items[i].hidden = !sep && !IsFunctionVisible(static_cast<int>(items[i].function), -1);
        items[i].contentY = shownHeight - 3;
        if (!items[i].hidden) shownHeight += sep ? kSeparatorHeight : itemHeight;
    }
    height = static_cast<uint32_t>(shownHeight);
    // The frame is no taller than the screen (and so inside X's 16-bit
    // sizes); a taller column of items scrolls in it.
    int sw = 0, sh = 0;
    ScreenSize(Point{x, y}, &sw, &sh);
    if (sh <= 0) sh = kMaxXSize;
    rect.height = static_cast<uint32_t>(std::min({shownHeight, sh, kMaxXSize}));
    scroll = 0;
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);

    bool keepPosition =
        this == gStartMenu && UseStartButton && gRootLumo && gRootLumo->taskbarButton;
    if (!keepPosition) {
        if (y + h > sh) y = sh - h;
        if (x + w > sw) x = sw - w;
        x = std::max(0, x);
        y = std::max(0, y);
    }
    if (MenuPopupSound && *MenuPopupSound) PlaySound(MenuPopupSound, false);

    const int speed = this == gStartMenu ? StartMenuMapSpeed : GradMenuMapSpeed;
    if (speed < 1) {
        XMoveResizeWindow(gDisplay, frame, x, y, rect.width, rect.height);
    } else {
        if (shown) XUnmapWindow(gDisplay, frame);
        XMoveResizeWindow(gDisplay, frame, x, y, 1, 1);
    }
    // Lay the shown items out without gaps; a window moves only when its
    // place changed. A menu that fits maps them all with one request; one
    // that scrolls maps only those that show.
    if (!Scrollable()) {
        XMapSubwindows(gDisplay, frame);
        for (int i = 0; i < itemCount; ++i) items[i].inView = true;
    }
    LayOutItems();
    XUnmapWindow(gDisplay, dropMarker);
    markerItem = markerSide = -1;
    PrepareBackground(x, y);
    XMapRaised(gDisplay, frame);

    CancelSlideTimer(this);
    slideSteps.clear();
    slideNext = 0;
    if (speed >= 1) {
        int g = gravity;
        if (parent) g &= ~(kGrowFromTop | kGrowFromBottom);
        int steps = speed * ((w + h) / 2) / 100;
        if (steps == 0) steps = 1;
        for (int i = 1; i <= steps && steps > 0; ++i) {
            int wi = std::max(1, i * w / steps), hi = std::max(1, i * h / steps);
            int fx = x, fy = y, fw = w, fh = h;
            if (g & kGrowFromLeft) {
                fw = wi;
            } else if (g & kGrowFromRight) {
                fw = wi;
                fx = x + w - wi;
            }
            if (g & kGrowFromTop) {
                fh = hi;
            } else if ((g & kGrowFromBottom) || !(g & (kGrowFromLeft | kGrowFromRight))) {
                fh = hi;
                fy = y + h - hi;
            }
            slideSteps.push_back(
                Rect{fx, fy, static_cast<uint32_t>(fw), static_cast<uint32_t>(fh)});
        }
    }
    shown = true;
    gSubmenuToLeft = 0;
    rect.x = x;
    rect.y = y;

    XErrorTrap trap;
    if (owner && owner != gRootLumo && owner->mapped && owner->client && !owner->IsClientLost()) {
        XGrabButton(gDisplay, AnyButton, AnyModifier, owner->client, True, ButtonPressMask,
                    GrabModeAsync, GrabModeAsync, None, gCursors[kArrowCursor]);
        ++owner->clickFocusGrabCount;
    }
    if (!parent && owner == gRootLumo && gFocusLumo && gFocusLumo != gRootLumo)
        focusBefore = gFocusLumo->client;
    SetFocusWindow(frame, RevertToParent, CurrentTime, true);
    if (gMenuShortcutKeys) gMenuShortcutKeys->GrabKeys(frame);
    if (!xdndMarked) {
        // The property stays on the windows: once is enough.
        SetXdndAware(frame);
        for (int i = 0; i < itemCount; ++i) SetXdndAware(items[i].window);
        SetXdndAware(dropMarker);
        xdndMarked = true;
    }
    // The first step goes out with the focus and the key grabs, so that a
    // key pressed once the menu shows reaches it; the other steps follow
    // from the main loop.
    if (Sliding()) OnSlideStep();
}

void Menu::OnSlideStep() {
    if (!Sliding() || !gDisplay || !frame) {
        slideSteps.clear();
        slideNext = 0;
        return;
    }
    const Rect& r = slideSteps[slideNext++];
    {
        XErrorTrap trap;
        XMoveResizeWindow(gDisplay, frame, r.x, r.y, r.width, r.height);
    }
    XFlush(gDisplay);
    if (!Sliding()) {
        slideSteps.clear();
        slideNext = 0;
    } else if (gTimer) {
        gTimer->SetTimeout(kSlideStepMs, new Callback<Menu>(this, &Menu::OnSlideStep));
    } else {
        FinishSlide();
    }
}

void Menu::FinishSlide() {
    if (!Sliding()) return;
    CancelSlideTimer(this);
    slideNext = slideSteps.size() - 1;
    OnSlideStep();
}

void Menu::Hide() {
    if (gTimer) gTimer->CancelBoundTo(this);
    slideSteps.clear();
    slideNext = 0;
    quickMove = 0;
    pendingSubmenu = -1;
    const bool wasShown = shown;
    shown = false;
    selected = -1;
    if (openChild) {
        Menu* child = openChild;
        child->Hide();
        openChild = nullptr;
    }
    if (!gDisplay || !frame) return;
    const Window hadFocus = focusBefore;
    focusBefore = 0;
    XErrorTrap trap;
    if (gMenuShortcutKeys) gMenuShortcutKeys->UngrabKeys(frame);
    if (wasShown && owner && owner->mapped) {
        if (owner != gRootLumo) {
            uint32_t before = owner->clickFocusGrabCount;
            if (owner->clickFocusGrabCount > 0) --owner->clickFocusGrabCount;
            if (before <= 1 && owner->client && !owner->IsClientLost()) {
                XUngrabButton(gDisplay, AnyButton, AnyModifier, owner->client);
                owner->GrabButtons();
            }
        }
        if (parent && parent->frame && parent->shown) {
            SetFocusWindow(parent->frame, RevertToParent, CurrentTime, true);
        } else if (!parent) {
            if (owner == gRootLumo) {
                // The menu's own focus took it from the focused window:
                // that window has it back when it is still there to see.
                Lumo* before = hadFocus ? gDesktop.FindWindow(hadFocus, false) : nullptr;
                if (gFocusLumo && gFocusLumo != gRootLumo)
                    gFocusLumo->SetFocus(true);
                else if (before && before != gRootLumo && before->IsShownOnScreen())
                    before->SetFocus(true);
                else
                    gRootLumo->SetFocus(true);
            } else {
                owner->SetFocus(true);
            }
        }
    }
    XUnmapWindow(gDisplay, frame);
    if (parent && parent->openChild == this) parent->openChild = nullptr;
    if (MenuTransparency || MenuTransparency2) XFlush(gDisplay);
}

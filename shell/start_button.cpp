/*
 * Sizes, draws and operates the taskbar's start button. CalcStartButtonWidth works out the width
 * from icon, title and theme image, and the theme can reach it through a hook; the constructor
 * takes a width and adds title, tooltip and, the first time, the shared start-button menu. OnPress
 * toggles the start menu. While that menu is open, StartMenu::Popup keeps the button down with a
 * narrower event mask, and StartMenu::Hide restores both. Drawing goes through
 * TaskbarButton::Draw, and the focus rectangle comes last, on top of it.
 */
#include "shell/start_button.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "config/decor_theme.h"
#include "config/folder_loaders.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/menu_builders.h"
#include "shell/start_menu.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"
#include "widgets/default_icons.h"
#include "widgets/deferred_picture.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"
#include "zorcore/messages.h"

namespace {

constexpr long kNormalEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                               LeaveWindowMask | PointerMotionMask | Button1MotionMask |
                               ExposureMask | OwnerGrabButtonMask;

bool ThemeDrawsTitle() { return gDecorTheme && gDecorTheme->titleInStartButton; }

// The title has to be measured with the slot it is drawn with. DrawTitle repeats the numbers 10
// and 2, so both places change together.
int TitleSlot() { return UseBoldFont ? 10 : 2; }

// The icon of the button: none when the theme's image holds the logo.
MzImage* ButtonIcon() {
    if (gDecorTheme && gDecorTheme->logoInStartButton) return nullptr;
    // The caller gets a reference of its own, and the global pointer keeps the one it had.
    if (gStartButtonIcon) ++gStartButtonIcon->refCount;
    return gStartButtonIcon;
}

}  // namespace

std::string StartButtonTitle() {
    if (ThemeDrawsTitle() || NoStartButtonTitle) return {};
    const char* t = GetZorWMMessage(133, " Start");
    return t ? t : "";
}

// A user name of 300 characters is cut to 253, and ", " brings it to 255, so the last cut then
// drops the text entirely. A null name counts as empty.
std::string StartButtonTooltip(const char* userName, const char* text) {
    std::string s(userName ? userName : "");
    if (s.size() > 253) s.resize(253);
    s += ", ";
    s += text && *text ? text : "Start with this button.";
    if (s.size() > 255) s.resize(255);
    return s;
}

namespace {
// The theme widens the start button's image to the button's width.
[[maybe_unused]] const bool kStartButtonWidthHookSet =
    (gDecorThemeHooks.startButtonWidth = CalcStartButtonWidth, true);
}  // namespace

// A title 50 pixels wide with 24-pixel icons gives 50 + 16 + 24 = 90; without a title it is 16 +
// 24 = 40. The theme's image can only widen the result.
int CalcStartButtonWidth() {
    int w = 16;
    if (!ThemeDrawsTitle()) {
        const std::string title = StartButtonTitle();
        if (!title.empty() && gDisplay) w = GetTextWidth(TitleSlot(), title.c_str()) + 16;
        w = static_cast<int16_t>(w + gTaskButtonIconSize);
    } else {
        w = gTaskButtonIconSize + 16;
    }
    if (gDecorTheme) {
        MzImage* img = gDecorTheme->GetImage(DECOR_START_BUTTON, 0);
        if (img && img->width > w) w = img->width;
    }
    return w;
}

// A width or height of zero or less becomes 1, because X refuses windows without extent;
// preferredWidth keeps the value as it was passed.
StartButton::StartButton(Lumo* o, int width, bool shapeNow)
    : TaskbarButton(
          o,
          Rect{gTaskButtonRect.x, gTaskButtonRect.y, static_cast<uint32_t>(width > 0 ? width : 1),
               static_cast<uint32_t>(gTaskButtonHeight > 0 ? gTaskButtonHeight : 1)},
          ButtonIcon(), false) {
    const std::string title = StartButtonTitle();
    if (!title.empty()) {
        text = strdup(title.c_str());
        shortTitle = strdup(title.c_str());
    }
    themePart = DECOR_START_BUTTON;
    preferredWidth = width;
    SelectEvents();
    // A redraw of the icon can paint over the focus rectangle, so the rectangle is drawn again
    // after each one.
    if (icon) icon->SetAfterRedrawHook(new Callback<StartButton>(this, &StartButton::DrawFocus));
    if (!gStartButtonMenu) {
        DeferScalablePictures later;  // decoded when the menu shows them
        gStartButtonMenu = BuildMenu(gStartButtonMenuItems, owner);
    }
    if (tooltip) {
        const std::string tip =
            StartButtonTooltip(gUserName, GetZorWMMessage(134, "start with this button"));
        tooltip->SetText(tip.c_str());
    }
    if (shapeNow) ApplyShape();
}

// A newer button may have put its own hook on the same icon, so the hook is removed only while it
// is bound to this button.
StartButton::~StartButton() {
    // The icon is shared: its redraw hook must not outlive the button.
    if (icon && Callback<StartButton>::BoundTo(icon->afterRedrawHook, this))
        icon->SetAfterRedrawHook(nullptr);
}

// XSelectInput replaces the whole mask, so this call also undoes the selection made by
// StartMenu::Popup, which lacks enter, leave and plain motion events.
void StartButton::SelectEvents() {
    if (window && gDisplay) XSelectInput(gDisplay, window, kNormalEvents);
}

void StartButton::OnClick(int) {}

void StartButton::OnPress(XButtonEvent*) {
    if (tooltip) tooltip->Cancel();
    if (gStartMenu && gStartMenu->shown) {
        gStartMenu->Hide();
        return;
    }
    if (gStartMenu) CheckStartMenuFolders(false);  // may build it anew over reloaded folders
    // The pointer is tested again because the folder check above can leave no menu behind.
    if (!gStartMenu) CreateStartMenu();
    HideAllMenus(false, false);
    HideAllTooltips();
    if (gStartMenu) gStartMenu->Popup();
    // The mask set by Popup has no LeaveWindowMask, so no leave event will arrive while the menu
    // is open, and the leave handling is run by hand.
    if (gDecorTheme) Button::OnLeave();
}

void StartButton::OnRelease(XButtonEvent* ev) {
    // The press opened the start menu: the button stays down while it is
    // open.
    if (gStartMenu && gStartMenu->shown) return;
    Button::OnRelease(ev);
}

void StartButton::OnButton3Press(XButtonEvent* ev) {
    if (!gStartButtonMenu) return;
    HideAllMenus(false, false);
    HideAllTooltips();
    if (!ev || ev->window != window) return;
    Point at{};
    int gravity = 0;
    gStartButtonMenu->CalcPopupPosition(&at, Point{ev->x_root, ev->y_root}, &gravity);
    gStartButtonMenu->Show(at.x, at.y, gravity);
}

void StartButton::OnEnter() { Button::OnEnter(); }

// The theme's image comes first, index 2 while pressed and 3 otherwise, and only with highlight
// set. Next comes the button's own image for that state, used only when both image and
// pressedImage exist.
void StartButton::DrawBackground() {
    if (!window || !gDisplay) return;
    MzImage* themed = nullptr;
    if (pressed == 1) {
        if (gDecorTheme && highlight) themed = gDecorTheme->GetImage(themePart, 2);
        if (themed)
            themed->SetBackground(window);
        else if (image && pressedImage)
            pressedImage->SetBackground(window);
    } else {
        if (gDecorTheme && highlight) themed = gDecorTheme->GetImage(themePart, 3);
        if (themed)
            themed->SetBackground(window);
        else if (image && pressedImage)
            image->SetBackground(window);
        else
            XSetWindowBackground(gDisplay, window, ButtonColor.pixel);
    }
    // Setting a window background changes nothing on the screen by itself; clearing the window
    // paints it.
    XClearWindow(gDisplay, window);
}

void StartButton::DrawTitle() {
    if (!text || !*text || !window || !gDisplay) return;
    const int x = icon ? icon->width + 4 : 20;
    const int slot = TitleSlot();
    const int len = static_cast<int>(std::strlen(text));
    XRectangle ext{};
    GetTextExtents(slot, text, len, &ext);
    const bool down = pressed == 1;
    // Centres the text's box around the baseline. With a height of 24, ext.height 10 and ext.y -8
    // this gives 7 + 8 + 1 = 16, and 17 while pressed, so the title moves down with the button.
    const int y = (gTaskButtonHeight - ext.height) / 2 - ext.y + (down ? 2 : 1);
    const XColor* c = down ? &TaskbarStringActiveColor : &TaskbarStringColor;
    if (UseBoldFont) {
        DrawString(window, 10, c, gGC, x, y, text, len);
    } else {
        DrawString(window, 2, c, gGC, x, y, text, len);
        // The second copy, one pixel to the right, thickens the strokes in place of a bold font.
        DrawString(window, 2, c, gGC, x + 1, y, text, len);
    }
}

void StartButton::DrawFocus() {
    if (gDecorTheme && gDecorTheme->GetImage(themePart, 0)) return;
    if (pressed != 1 || !window || !gDisplay || !gDashGC) return;
    XErrorTrap trap;
    XSetForeground(gDisplay, gDashGC, ButtonStringActiveColor.pixel);
    // XDrawRectangle covers one pixel more than the width it is given. A button 100 wide gets 93,
    // which spans pixels 3 to 96 and leaves three free on either side.
    const int w = static_cast<int>(rect.width) - 7, h = static_cast<int>(rect.height) - 7;
    if (w > 0 && h > 0)
        XDrawRectangle(gDisplay, window, gDashGC, 3, 3, static_cast<unsigned>(w),
                       static_cast<unsigned>(h));
}

void StartButton::Draw() {
    TaskbarButton::Draw();
    DrawFocus();
}

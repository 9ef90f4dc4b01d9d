/*
 * Implements the taskbar's buttons, each standing for the window in owner; the start button is the
 * one whose owner is gRootLumo. The full title is fetched into text, cut to the button's width as
 * shortTitle, and cut again whenever the icon or the size changes, since both decide the room
 * left. Drawing goes from background to icon to title, and ends with the base button's look unless
 * a wide enough theme picture replaces it. Mapping and unmapping ask the taskbar for a later
 * layout, while clicks act on the owner's focus, stacking and minimized state.
 */
#include "shell/taskbar_button.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/lumo_flags.h"
#include "wm/stacking.h"
#include "wm/window_query.h"
#include "wm/window_title.h"

namespace {
constexpr int kBlinkMs = 700;
}  // namespace

// Without an icon, 16 pixels are still set aside, matching where DrawTitle starts the text. A
// button 160 wide with a 16-pixel icon leaves 160 - 8 - 16 - 2 = 134 pixels.
int TaskButtonTitleWidth(int w, int iconWidth) {
    return w - 8 - (iconWidth > 0 ? iconWidth : 16) - 2;
}

// A window's button keeps its contents at the left when it is resized: its
// icon and title stand there, and a narrower button often looks the same.
TaskbarButton::TaskbarButton(Lumo* o, const Rect& r, MzImage* i, bool shapedButton)
    : Button(gTaskbar && gTaskbar->inner ? gTaskbar->inner : gRoot, r,
             o && o != gRootLumo ? NorthWestGravity : ForgetGravity),
      icon(i),
      owner(o) {
    themePart = DECOR_TASK_BUTTON;
    if (owner != gRootLumo) UpdateTitle();
    if (shapedButton) ApplyShape();
}

TaskbarButton::~TaskbarButton() {
    if (owner && owner->previewShown) TaskbarButton::HidePreview();
    // Blink and preview timeouts hold a pointer to this button, so they must not outlive it.
    if (gTimer) gTimer->CancelBoundTo(this);
    std::free(shortTitle);
    std::free(text);
    shortTitle = text = nullptr;
    ReleaseImage(&icon);
}

bool TaskbarButton::Hidden() const {
    return owner && owner->HasFlag(WF_TRANSIENT) && TransientNotMinimizable;
}

void TaskbarButton::UpdateTitle() {
    std::free(text);
    text = nullptr;
    // Without a client both strings end up null, and DrawTitle then draws nothing.
    if (!owner || !owner->client) {
        ShortenTitle();
        return;
    }
    bool matched = false;
    text = GetWindowTitle(owner->client, true, &matched);
    textFromIconName = matched;
    ShortenTitle();
    if (tooltip) tooltip->SetText(text);
}

void TaskbarButton::ShortenTitle() {
    std::free(shortTitle);
    shortTitle = nullptr;
    if (!text) return;
    const int width = TaskButtonTitleWidth(static_cast<int>(rect.width), icon ? icon->width : 0);
    if (width < 1) return;
    shortTitle = ShortenText(UseBoldFont ? gTaskButtonFontSlot : 2, text, width);
    // A title of which no character fits leaves the icon alone: the dots
    // that follow a shortened title are drawn by the button itself.
    if (shortTitle && std::strcmp(shortTitle, text) != 0 &&
        (!*shortTitle || std::strcmp(shortTitle, "...") == 0)) {
        std::free(shortTitle);
        shortTitle = nullptr;
    }
}

void TaskbarButton::UpdateIcon() {
    if (!owner) return;
    MzImage* chosen = nullptr;
    // A large icon that is too high gives way to the small one; if there is no small one either,
    // the button goes without an icon.
    if (owner->largeImage && owner->largeImage->height <= gTaskButtonIconSize)
        chosen = owner->largeImage;
    else if (owner->smallImage)
        chosen = owner->smallImage;
    // Duplicate gives the new reference (an animated icon makes a copy).
    MzImage* taken = chosen ? chosen->Duplicate() : nullptr;
    // The old reference is released after the new one is taken: both may be the same image, which
    // could otherwise be freed in between.
    ReleaseImage(&icon);
    icon = taken;
    // The icon's width enters into the title's room, so the title has to be cut again.
    ShortenTitle();
}

// Answers MoveResize, which may skip a redraw when this is false. It must therefore mirror what
// DrawBackground and Draw paint relative to the right edge.
bool TaskbarButton::LookFollowsWidth() const {
    if (owner == gRootLumo) return true;  // the start button's icon is centred
    // The bevel of the built-in look, and the line of a pressed button
    // without pictures, run to the right edge.
    if (gDecorTheme) {
        MzImage* a = gDecorTheme->GetImage(themePart, 0);
        MzImage* n = gDecorTheme->GetImage(themePart, 1);
        // The same width limit as in Draw: above 156 the theme picture stands in for the base
        // button's look, so no bevel follows the edge.
        if (!(a && n && a->width > 156)) return true;
    } else {
        return true;
    }
    if (pressed == 1 && active) {
        const bool themed = highlight && gDecorTheme->GetImage(themePart, 2);
        if (!themed && !(image && pressedImage)) return true;
    }
    return false;
}

void TaskbarButton::MoveResize(const Rect& r) {
    const bool resized = r.width != rect.width || r.height != rect.height;
    const bool grows = r.width > rect.width || r.height > rect.height;
    // Copied because ShortenTitle frees the old string. The separate flag keeps a missing title
    // distinct from an empty one.
    const std::string before = shortTitle ? shortTitle : "";
    const bool hadTitle = shortTitle != nullptr;
    Button::MoveResize(r);
    // A missing short title is tried again even when the size stayed the same.
    if (resized || !shortTitle) ShortenTitle();
    if (!resized || owner == gRootLumo) {
        // The start button's window forgets its contents: it is exposed
        // whole and redraws then.
        if (resized) resizedSinceDraw_ = true;
        return;
    }
    // A window's button keeps its contents where it does not grow. Grown,
    // the new part is exposed: the drawing then clears the button first.
    // Narrower, it is redrawn only when what it shows depends on its width.
    resizedSinceDraw_ = false;
    // A grown button is left to its exposure, and an unmapped one has nothing to repaint.
    if (grows || !mapped) return;
    const bool sameTitle =
        hadTitle == (shortTitle != nullptr) && before == (shortTitle ? shortTitle : "");
    if (!sameTitle || LookFollowsWidth()) Draw();
}

void TaskbarButton::Map() {
    if (!owner) {
        AssertFailed("tbutton", 132);
        return;
    }
    // Such buttons take no place on the bar, so they do not ask for a layout either.
    if (!gTaskbar || Hidden() || owner->HasFlag(WF_NO_TBUTTON)) return;
    gTaskbar->ArrangeButtonsSoon();
    if (!everMapped_ && window && gDisplay) {
        // The newest button is the topmost of the bar's children already.
        XMapWindow(gDisplay, window);
        mapped = true;
    } else {
        Button::Map();
    }
    everMapped_ = true;
    SetXdndAware(window);
}

void TaskbarButton::Unmap() {
    if (!owner) {
        AssertFailed("tbutton", 151);
        return;
    }
    if (!gTaskbar) return;
    Button::Unmap();
    gTaskbar->ArrangeButtonsSoon();
}

// Chooses the background in order of preference: the theme's picture while highlighted (2 when
// pressed and active, 3 otherwise), then the button's own pictures, then a plain colour. The
// window is cleared when the background changed or old contents may still stand on it, but not
// when a resize exposure has just cleaned it.
void TaskbarButton::DrawBackground() {
    if (!window || !gDisplay) return;
    const int w = static_cast<int>(rect.width);
    MzImage* themed = nullptr;
    bool changed = false;
    if (pressed == 1 && active) {
        if (gDecorTheme && highlight) themed = gDecorTheme->GetImage(themePart, 2);
        if (themed) {
            changed = ShowBackground(themed);
        } else if (image && pressedImage) {
            changed = ShowBackground(pressedImage);
        } else {
            changed = ShowBackgroundPixel(ButtonActiveColor.pixel);
            if (changed || !backgroundFresh_) XClearWindow(gDisplay, window);
            XSetForeground(gDisplay, gGC, gWhiteColor.pixel);
            XDrawLine(gDisplay, window, gGC, 2, 2, w, 2);
            // Leaves before the common clearing below, which would wipe out the line just drawn.
            return;
        }
    } else {
        if (gDecorTheme && highlight) themed = gDecorTheme->GetImage(themePart, 3);
        if (themed) {
            changed = ShowBackground(themed);
        } else if (image && pressedImage) {
            changed = ShowBackground(image);
        } else {
            changed =
                ShowBackgroundPixel(pressed == 1 ? ButtonActiveColor.pixel : ButtonColor.pixel);
        }
    }
    if (changed || !backgroundFresh_) XClearWindow(gDisplay, window);
}

void TaskbarButton::Draw() {
    if (!window || !gDisplay || Hidden()) return;
    XErrorTrap trap;
    // The exposure of a resize repaints the whole window with its
    // background: what was drawn before is gone, and the window is clean.
    backgroundFresh_ = exposing && resizedSinceDraw_;
    resizedSinceDraw_ = false;
    DrawBackground();
    // Reset right after use, so that a later DrawBackground does not skip its clearing.
    backgroundFresh_ = false;
    const bool down = pressed == 1 && active;
    if (icon) {
        const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
        const bool centred = owner == gRootLumo && !shortTitle;
        const int x = centred ? (w - icon->width) / 2 : 4;
        // A pressed active button shifts its icon down by one pixel, as DrawTitle does with the
        // text. With h = 28 and an icon 16 high, y is 14 - 8 = 6, or 7 when down.
        icon->Display(window, ImagePoint{x, h / 2 - icon->height / 2 + (down ? 1 : 0)});
    }
    DrawTitle();
    if (gDecorTheme) {
        MzImage* a = gDecorTheme->GetImage(themePart, 0);
        MzImage* n = gDecorTheme->GetImage(themePart, 1);
        const int limit = themePart == DECOR_START_BUTTON ? 26 : 156;
        // The theme picture already shows the finished button, so the base drawing is left out.
        if (a && n && a->width > limit) return;
    }
    Button::Draw();
}

void TaskbarButton::DrawTitle() {
    if (!shortTitle || !window || !gDisplay) return;
    if (!owner) {
        AssertFailed("tbutton", 268);
        return;
    }
    if (Hidden()) return;
    const int iw = icon ? icon->width : 16;
    const int h = static_cast<int>(rect.height);
    const bool down = pressed == 1 && active;
    const int len = static_cast<int>(std::strlen(shortTitle));
    const int slot = down && UseBoldFont ? gTaskButtonFontSlot : 2;
    XRectangle ext{};
    GetTextExtents(slot, shortTitle, len, &ext);
    // ext.y is the offset of the ink's top from the baseline, usually negative, so subtracting it
    // turns the centred top into a baseline. With h = 28, height 10 and ext.y = -8, y is 9 + 8 =
    // 17.
    const int y = (h - ext.height) / 2 - ext.y;
    int drawY = y;
    if (!down) {
        DrawString(&textDraw_, window, 2, &TaskbarStringColor, gGC, iw + 6, y, shortTitle, len);
    } else {
        drawY = y + 1;
        DrawString(&textDraw_, window, slot, &TaskbarStringActiveColor, gGC, iw + 6, drawY,
                   shortTitle, len);
        // Without the bold font, a second pass one pixel to the right thickens the active title.
        if (!UseBoldFont)
            DrawString(&textDraw_, window, 2, &TaskbarStringActiveColor, gGC, iw + 7, drawY,
                       shortTitle, len);
    }
    if (text && std::strlen(text) > static_cast<size_t>(len)) {
        const XColor& c = down ? TaskbarStringActiveColor : TaskbarStringColor;
        XSetForeground(gDisplay, gGC, c.pixel);
        // Three dots on the baseline mark a cut title. With a 16-pixel icon and text 100 wide,
        // base is 16 + 4 + 100 + 4 = 124, and the dots stand at 124, 127 and 130.
        const int base = iw + 4 + ext.width + 4;
        const unsigned size = down ? 2 : 1;
        for (int dx : {0, 3, 6})
            XFillRectangle(gDisplay, window, gGC, base + dx, drawY - 2, size, 2);
    }
}

// Besides the button's own flag, two cases count as active: a window that takes no focus but is
// the current gAutoRaiseLumo, and the owner of a transient that is both gAutoRaiseLumo and
// focused. OnClick relies on this to tell a first click from a repeated one.
bool TaskbarButton::IsActiveOne() const {
    if (active) return true;
    if (!owner) return false;
    if (owner->HasFlag(WF_NO_FOCUS) && gAutoRaiseLumo == owner) return true;
    return gAutoRaiseLumo && gAutoRaiseLumo->transientOwner == owner &&
           gFocusLumo == gAutoRaiseLumo;
}

void TaskbarButton::Activate() {
    if (owner->state & WS_MINIMIZED) {
        owner->RestoreWindow(true, true, true);
    } else {
        if (gFocusLumo != owner && !owner->HasFlag(WF_NO_FOCUS)) owner->SetFocus(false);
        owner->RaiseWindow(true);
        owner->GoToOwnPage();
    }
}

void TaskbarButton::OnClick(int value) {
    if (value != 1) return;
    if (!owner) {
        AssertFailed("tbutton", 363);
        return;
    }
    Lumo* l = owner;
    // A pressed button stands for focus, so a window that takes none has its button released after
    // the click.
    const int leftPressed = l->HasFlag(WF_NO_FOCUS) ? 0 : 1;
    if (!IsActiveOne()) {
        Activate();
        pressed = leftPressed;
        return;
    }
    // The window already counts as active here: with RestoreMinimize the click toggles its
    // minimized state, otherwise only the pressed look is settled.
    if (RestoreMinimize) {
        if (l->state & WS_MINIMIZED)
            l->RestoreWindow(true, true, true);
        else
            l->MinimizeWindow(true, true, false);
    } else {
        pressed = leftPressed;
    }
}

void TaskbarButton::OnPress(XButtonEvent* ev) {
    HideAllMenus(false, false);
    HideAllTooltips();
    if (gSelectedIcons.count > 0) gSelectedIcons.Clear(false, false);
    Button::OnPress(ev);
}

void TaskbarButton::OnButton3Press(XButtonEvent* ev) {
    if (gFocusLumo && gFocusLumo->ctrlMenu && gFocusLumo->ctrlMenu->shown)
        gFocusLumo->ctrlMenu->Hide();
    HideAllMenus(false, false);
    HideAllTooltips();
    if (!owner) {
        AssertFailed("tbutton", 440);
        return;
    }
    Lumo* l = owner;
    const bool noFocus = l->HasFlag(WF_NO_FOCUS);
    // The flag is lifted while the window is focused and its menu opened, then put back at the
    // end; a return added in between would lose it.
    if (noFocus) l->flags &= ~WF_NO_FOCUS;
    if (gFocusLumo != l) l->SetFocus(false);
    if (l->client) SetFocusWindow(l->client, RevertToParent, CurrentTime, true);
    l->RaiseWindow(true);
    l->GoToOwnPage();
    if (l->ctrlMenu && ev) {
        l->ctrlMenu->SetOwner(l);
        Point at{};
        int gravity = 0;
        l->ctrlMenu->CalcPopupPosition(&at, Point{ev->x_root, ev->y_root}, &gravity);
        l->ctrlMenu->Show(at.x, at.y, gravity);
    }
    if (noFocus) l->flags |= WF_NO_FOCUS;
}

void TaskbarButton::OnEnter() {
    // With the whole title readable and no theme loaded, only the highlight is set and the base
    // class's entry handling is skipped.
    const bool cut = !shortTitle || !text || std::strcmp(shortTitle, text) != 0;
    if (gDecorTheme || cut) {
        Button::OnEnter();
    } else {
        SetHighlight(1);
    }
    if (owner && owner->previewWindow && gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(TooltipDelayTime > 0 ? TooltipDelayTime : 0),
                           new Callback<TaskbarButton>(this, &TaskbarButton::ShowPreview));
}

void TaskbarButton::OnLeave() {
    Button::OnLeave();
    HidePreview();
}

void TaskbarButton::RestartTooltip() { Button::RestartTooltip(); }

void TaskbarButton::SetBlinking(bool on) {
    blinking = on;
    if (on) {
        // Called directly, so the first change shows at once. Each call then arms the next, and a
        // full on-and-off cycle takes 2 * 700 = 1400 ms.
        OnBlinkTimer();
        return;
    }
    if (gTimer)
        gTimer->ResetTimeout(new Callback<TaskbarButton>(this, &TaskbarButton::OnBlinkTimer));
    // Blinking may stop in either phase, so the highlight is put out explicitly before the last
    // drawing.
    SetHighlight(0);
    Draw();
}

void TaskbarButton::OnBlinkTimer() {
    // Once blinking is off, a late call redraws without arming another timeout, which ends the
    // chain.
    if (blinking) {
        SetHighlight(highlight ? 0 : 1);
        if (gTimer)
            gTimer->SetTimeout(kBlinkMs,
                               new Callback<TaskbarButton>(this, &TaskbarButton::OnBlinkTimer));
    }
    Draw();
}

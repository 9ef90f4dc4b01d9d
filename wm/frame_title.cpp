// The title bar of a frame: the title text and its shortened form, the
// background (image, colour or gradient), the three dots after a shortened
// title, and the redraw of exposed frame parts, with the "Stopped" look of
// a stopped client.
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "widgets/font_slots.h"
#include "widgets/frame_button.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"
#include "wm/focus_manager.h"
#include "wm/frame_look.h"
#include "wm/frame_metrics.h"
#include "wm/gradient.h"
#include "wm/lumo.h"
#include "wm/window_title.h"
#include "zorcore.h"

namespace {
bool Set(const char* s) { return s && *s; }
constexpr size_t kMeasuredTitleBytes = 1024;
}  // namespace

void Lumo::ReadName() {
    if (!client) return;
    char* text = GetWindowTitle(client, false, nullptr);
    std::free(name);
    name = text;
}

std::string Lumo::TitleText() const {
    std::string text = name ? name : "";
    if (remote && Set(clientMachine)) {
        text += " @";
        text += clientMachine;
    }
    return text;
}

void Lumo::MakeShortTitle() {
    int room = static_cast<int>(titleRect.width) - 6;
    if (HasFlag(WF_CTRLBTN)) room -= gMenuButtonWidth;
    int buttons = 0;
    if (HasFlag(WF_BUTTON1)) room -= gMinimizeButtonWidth, ++buttons;
    if (HasFlag(WF_BUTTON2)) room -= gMaximizeButtonWidth, ++buttons;
    if (HasFlag(WF_BUTTON3)) room -= gCloseButtonWidth, ++buttons;
    room -= buttons == 1 ? 2 : 4;
    const std::string text = TitleText();
    // Text extents are 16-bit: a prefix that no title bar can show is all
    // that is measured.
    size_t measured = text.size();
    if (measured > kMeasuredTitleBytes) {
        measured = 0;
        const int len = static_cast<int>(text.size());
        for (int n; measured < kMeasuredTitleBytes; measured += static_cast<size_t>(n)) {
            n = TextCharLength(text.c_str(), static_cast<int>(measured), len);
            if (n < 1 || measured + static_cast<size_t>(n) > kMeasuredTitleBytes) break;
        }
    }
    std::free(shortName);
    shortName = ShortenText(FONT_TITLE, text.substr(0, measured).c_str(), room);
    if (!shortName) shortName = strdup("");
    // Shortened against the text that was shortened (with the host part).
    titleShortened = std::strlen(shortName) < text.size();
    if (titleTooltip) titleTooltip->SetText(titleShortened ? text.c_str() : nullptr);
}

Pixmap Lumo::TitleGradient(bool active) {
    Pixmap* slot = active ? &activeTitleGradient : &inactiveTitleGradient;
    if (!*slot)
        *slot = CreateGradientPixmap(active ? gTitleActiveGradientPattern : gTitleGradientPattern,
                                     static_cast<int>(titleRect.width), titleBar, true, nullptr,
                                     nullptr);
    return *slot;
}

void Lumo::DrawTitle(bool newBackground, bool rebuild) {
    if (!gDisplay || this == gRootLumo || !HasFlag(WF_TITLE) || !titleBar) return;
    const bool active = LooksActive();
    XErrorTrap trap;
    if (newBackground) {
        MzImage* image = active ? activeTitleImage : inactiveTitleImage;
        const bool imageSet = active ? Set(TitlebarActiveImage) : Set(TitlebarImage);
        const int8_t look = active ? 1 : 0;
        if (imageSet && image) {
            if (titleLook != look) image->SetBackground(titleBar);
            titleLook = look;
        } else if (!GradTitlebar) {
            titleLook = -1;
            XSetWindowBackground(gDisplay, titleBar,
                                 active ? TitlebarActiveColor.pixel : TitlebarColor.pixel);
        } else {
            titleLook = -1;
            if (rebuild) {
                if (inactiveTitleGradient) XFreePixmap(gDisplay, inactiveTitleGradient);
                if (activeTitleGradient) XFreePixmap(gDisplay, activeTitleGradient);
                inactiveTitleGradient = activeTitleGradient = 0;
                TitleGradient(!active);
            }
            if (Pixmap p = TitleGradient(active)) XSetWindowBackgroundPixmap(gDisplay, titleBar, p);
        }
        for (FrameButton* b : frameButtons) {
            if (b && b->mapped)
                b->Draw();
            else if (b && Presetting())
                b->PresetLook(active);
        }
        // The control button takes the new look too. Clearing the title
        // leaves it (a child window) alone: an exposed one redraws on its
        // own Expose.
        DrawCtrlButton();
    }
    // The text of a preset frame is drawn on the Expose of its map.
    if (Presetting()) return;
    // A title bar that shows nothing but its background since it was
    // mapped is drawn on as it is.
    if (!titleBlank || !mapped || newBackground) XClearWindow(gDisplay, titleBar);
    titleBlank = false;

    const char* text = shortName ? shortName : "";
    const int len = static_cast<int>(std::strlen(text));
    XRectangle ext{};
    GetTextExtents(FONT_TITLE, text, len, &ext);
    const int x = HasFlag(WF_CTRLBTN) ? gFrameLeftWidth + gMenuButtonWidth + 4 : 4;
    const int y = (gTitleBarHeight - ext.height) / 2 - ext.y;
    const XColor& colour = active ? TitleStringActiveColor : TitleStringColor;
    if (len > 0) {
        if (!titleText) titleText = new WindowTextDraw;
        DrawString(titleText, titleBar, FONT_TITLE, &colour, gGC, x, y, text, len);
    }
    if (titleShortened) {
        XSetForeground(gDisplay, gGC, colour.pixel);
        const int end = x + ext.width;
        for (int dx : {2, 5, 8}) XFillRectangle(gDisplay, titleBar, gGC, end + dx, y - 2, 1, 2);
    }
}

void Lumo::DrawCtrlButton() {
    if (!gDisplay || !HasFlag(WF_CTRLBTN) || !ctrlButton) return;
    const bool active = LooksActive();
    XErrorTrap trap;
    // The background of this look: a picture, else a colour (a theme
    // without the picture leaves the one the button has).
    const MzImage* picture = nullptr;
    bool keep = false;
    unsigned long pixel = active ? TitlebarActiveColor.pixel : TitlebarColor.pixel;
    if (gDecorTheme) {
        picture = gDecorTheme->GetImage(DECOR_MENU_BUTTON, active ? 0 : 1);
        keep = !picture;
    } else if (active) {
        if (Set(TitlebarActiveImage) && gTitleActiveImage) picture = gTitleActiveImage;
    } else {
        if (Set(TitlebarImage) && gTitleImage) picture = gTitleImage;
    }
    // Set only when it changes: the server paints it on every exposure, and
    // a window that was shown with it only needs the icon drawn again.
    bool changed = false;
    if (picture && (ctrlBackgroundIsPixel || ctrlBackground != picture->pixmap)) {
        XSetWindowBackgroundPixmap(gDisplay, ctrlButton, picture->pixmap);
        ctrlBackground = picture->pixmap;
        ctrlBackgroundIsPixel = false;
        changed = true;
    } else if (!picture && !keep && (!ctrlBackgroundIsPixel || ctrlBackground != pixel)) {
        XSetWindowBackground(gDisplay, ctrlButton, pixel);
        ctrlBackground = pixel;
        ctrlBackgroundIsPixel = true;
        changed = true;
    }
    if (Presetting()) return;
    if (changed || !exposing) XClearWindow(gDisplay, ctrlButton);
    MzImage* icon = largeImage;
    if (!icon || icon->width > gMenuButtonWidth || icon->height > gMenuButtonHeight)
        icon = smallImage;
    if (!icon) return;
    icon->Display(ctrlButton, ImagePoint{(gMenuButtonWidth - icon->width) / 2,
                                         (gMenuButtonHeight - icon->height) / 2});
}

void Lumo::OnExpose(Window w) {
    if (!gDisplay || !w) return;
    if (w == previewWindow) {
        RenderThumbnail(previewPicture, false);
        return;
    }
    if (w == ctrlButton) {
        // An exposed part shows its background already.
        exposing = true;
        DrawCtrlButton();
        exposing = false;
    } else if (w == titleBar) {
        DrawTitle(false, false);
    } else
        DrawFrame(w);
    if (stopped) DrawStopped();
}

void Lumo::DrawStopped() {
    // The cover shows the snapshot and the word by itself.
    if (!gDisplay || !client || clientLost || this == gRootLumo || stoppedCover) return;
    XErrorTrap trap;
    XSetSubwindowMode(gDisplay, gGC, IncludeInferiors);
    const unsigned w = clientRect.width, h = clientRect.height;
    if (stoppedSnapshot) {
        XCopyArea(gDisplay, stoppedSnapshot, client, gGC, 0, 0, w, h, 0, 0);
    } else {
        XSetForeground(gDisplay, gGC, gPresetColors[kColorBlue].pixel);
        XFillRectangle(gDisplay, client, gGC, 0, 0, w, h);
    }
    const char* word = GetZorWMMessage(95, "Stopped");
    if (!word) word = "Stopped";
    DrawString(client, FONT_TITLE, &gWhiteColor, gGC, static_cast<int>(w / 2) - 40,
               static_cast<int>(h / 2) - 5, word, static_cast<int>(std::strlen(word)));
    // The client's window is not ours to keep a drawing context on.
    ForgetTextDrawable(client);
    XSetSubwindowMode(gDisplay, gGC, ClipByChildren);
}

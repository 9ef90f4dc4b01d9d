// Drawing the switcher: its bevelled frame, the entries, the label strip,
// the window outline on the root and the preview of the selected window.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "shell/switcher.h"
#include "widgets/colors.h"
#include "widgets/font_slots.h"
#include "widgets/frame_button.h"
#include "widgets/mz_image.h"
#include "widgets/screen_dim.h"
#include "widgets/text_draw.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"

namespace {

// GetColorByName returns 0 on success. A name it cannot resolve yields pixel 0, so the bevel is
// still drawn, just in that pixel.
unsigned long NamedPixel(const char* name) {
    XColor c{};
    return GetColorByName(name, &c) == 0 ? c.pixel : 0;
}

struct BevelColors {
    unsigned long gray, darkGrey, white, darkGray;
};

// The names are resolved on the first call and the pixels kept for the life of the process, so the
// display must be open by then. Both drawing callers test gDisplay first.
const BevelColors& Bevel() {
    static BevelColors colors{NamedPixel("gray"), NamedPixel("dark grey"), NamedPixel("white"),
                              NamedPixel("dark gray")};
    return colors;
}

// Draws two joined edges of a bevel as one polyline, with the corner as the middle point. The
// foreground of gc stays changed afterwards, so later users of gc must set their own.
void Line3(Window w, GC gc, unsigned long pixel, int x0, int y0, int x1, int y1, int x2, int y2) {
    XPoint p[3] = {{static_cast<short>(x0), static_cast<short>(y0)},
                   {static_cast<short>(x1), static_cast<short>(y1)},
                   {static_cast<short>(x2), static_cast<short>(y2)}};
    XSetForeground(gDisplay, gc, pixel);
    XDrawLines(gDisplay, w, gc, p, 3, CoordModeOrigin);
}

// With the screen dimmed and a transparent look, both the frame and the label strip go without
// bevels, leaving the tinted picture unbroken.
bool TransparentWhileDimmed() {
    return gDimWindow && SwitcherImage && std::strstr(SwitcherImage, "Transparent");
}

}  // namespace

void Switcher::DrawFrame() {
    if (!gDisplay || !window || TransparentWhileDimmed()) return;
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    const BevelColors& c = Bevel();
    // The light lines stop one pixel short of the far corners, which belong to the dark lines.
    // With w = 440 this one starts at x = 438, and the dark edge below owns column 439.
    Line3(window, gc_, c.gray, w - 2, 0, 0, 0, 0, h - 2);
    Line3(window, gc_, c.darkGrey, w - 1, 0, w - 1, h - 1, 0, h - 1);
    Line3(window, gc_, c.white, w - 3, 1, 1, 1, 1, h - 3);
    Line3(window, gc_, c.darkGray, w - 2, 1, w - 2, h - 2, 1, h - 2);
}

void Switcher::DrawLabel(Lumo* l) {
    if (!gDisplay || !labelWindow || GetMode() == kList) return;
    XClearWindow(gDisplay, labelWindow);
    const int w = labelWidth, h = labelHeight;
    if (!TransparentWhileDimmed()) {
        const BevelColors& c = Bevel();
        // The shades run the other way round from DrawFrame, dark at the top left and white at the
        // bottom right, so the strip looks sunken rather than raised.
        Line3(labelWindow, gc_, c.darkGray, w - 2, 0, 0, 0, 0, h - 2);
        Line3(labelWindow, gc_, c.white, w - 1, 0, w - 1, h - 1, 0, h - 1);
        Line3(labelWindow, gc_, c.darkGrey, w - 3, 1, 1, 1, 1, h - 3);
        Line3(labelWindow, gc_, SwitcherColor.pixel, w - 2, 1, w - 2, h - 2, 1, h - 2);
    }
    // Without a window the strip stays cleared and bevelled but empty; DrawAll relies on this when
    // no entry is selected.
    if (!l) return;
    const char* title = l->name ? l->name : "";
    XRectangle ext{};
    GetTextExtents(FONT_TITLE, title, static_cast<int>(std::strlen(title)), &ext);
    // ext.x and ext.y give the offset of the ink from the text origin, so subtracting them places
    // the ink itself. With labelHeight 30, ext.height 12 and ext.y -10 the baseline is 9 + 10 =
    // 19, and the ink fills rows 9 to 20.
    DrawString(labelWindow, FONT_TITLE, &SwitcherStringColor, gc_, 2 - ext.x + IconSizeSmall + 2,
               (labelHeight - ext.height) / 2 - ext.y, title, static_cast<int>(std::strlen(title)));
    if (l->smallImage)
        l->smallImage->Display(labelWindow, ImagePoint{4, (labelHeight - IconSizeSmall) / 2});
}

// Repaints one entry from scratch in the current mode. For the selected entry of a scrolled list
// it also moves the whole switcher, so rect.y may differ after the call.
void Switcher::DrawEntry(int index, Lumo* l, bool isSelected) {
    if (!gDisplay) return;
    if (!l) {
        AssertFailed("switcher", 1378);
        return;
    }
    if (index < 0 || index >= static_cast<int>(entryWindows.size())) return;
    const Window e = entryWindows[index];
    MzImage* icon = l->largeImage;
    const int iw = icon ? icon->width : 32, ih = icon ? icon->height : 32;
    XErrorTrap trap;
    const Mode mode = GetMode();
    if (mode == kList) {
        // A new background shows only after a clear, so the colour is set before XClearWindow and
        // the text and icon go on top.
        XSetWindowBackground(gDisplay, e,
                             isSelected ? SwitcherActiveColor.pixel : SwitcherColor.pixel);
        XClearWindow(gDisplay, e);
        const char* title = l->name ? l->name : "";
        XRectangle ext{};
        GetTextExtents(FONT_TITLE, title, static_cast<int>(std::strlen(title)), &ext);
        DrawString(e, FONT_TITLE, isSelected ? &SwitcherStringActiveColor : &SwitcherStringColor,
                   gc_, 36, (36 - ext.height) / 2 - ext.y, title,
                   static_cast<int>(std::strlen(title)));
        // The icon is centred in the column left of the title, which starts at 36. A 32 pixel icon
        // lands at x = (34 - 32) / 2 + 1 = 2 and y = 2.
        if (icon) icon->Display(e, ImagePoint{(34 - iw) / 2 + 1, (36 - ih) / 2});
    } else {
        XSetWindowBorderWidth(gDisplay, e, isSelected ? 3 : 0);
        XClearWindow(gDisplay, e);
        if (mode == kThumbnails && index < static_cast<int>(entryPictures.size()) &&
            entryPictures[index]) {
            // The thumbnail comes first, since the icon is laid over its bottom-right corner.
            l->RenderThumbnail(entryPictures[index], true);
            XWindowAttributes a;
            if (icon && XGetWindowAttributes(gDisplay, e, &a))
                icon->Display(e, ImagePoint{a.width - iw, a.height - ih});
        } else if (icon && mode == kThumbnails) {
            // No picture of the window (no compositing): its icon, centred.
            XWindowAttributes a;
            if (XGetWindowAttributes(gDisplay, e, &a))
                icon->Display(e, ImagePoint{(a.width - iw) / 2, (a.height - ih) / 2});
        } else if (icon) {
            // With itemSize 50 a 32 pixel icon gets x = (50 - 13 - 32) / 2 + 1 = 3. A 48 pixel
            // icon would get -4, which is clamped to 0 so that its top-left part stays visible.
            int x = (itemSize - 13 - iw) / 2 + 1, y = (itemSize - 13 - ih) / 2 + 1;
            icon->Display(e, ImagePoint{x > 0 ? x : 0, y > 0 ? y : 0});
        }
    }
    if (isSelected && scrolled && index < static_cast<int>(entryOffsets.size()) &&
        rect.y != entryOffsets[index]) {
        // rect.y must be current before the background is taken anew, because the wallpaper is
        // offset by rect.
        rect.y = entryOffsets[index];
        XMoveWindow(gDisplay, window, rect.x, rect.y);
        // The wallpaper continues under the switcher at its new place.
        if (ParseSwitcherImage(SwitcherImage, nullptr) == kLookWallpaper) {
            SetSwitcherBackground();
            XClearWindow(gDisplay, window);
            DrawFrame();
        }
    }
}

// An index outside the list, such as -1, draws all entries unselected and an empty label.
void Switcher::DrawAll(int index) {
    const int n = static_cast<int>(entryLumos.size());
    if (n > static_cast<int>(entryWindows.size())) AssertFailed("switcher", 1338);
    for (int i = 0; i < n && i < static_cast<int>(entryWindows.size()); ++i)
        DrawEntry(i, entryLumos[i], i == index);
    DrawLabel(index >= 0 && index < n ? entryLumos[index] : nullptr);
}

// Drawing is by XOR, so a second call with the same window erases the outline. Calls must
// therefore come in pairs, and the frame must keep its geometry in between, as it is read again
// each time.
void Switcher::DrawOutline(Lumo* l) {
    if (!gDisplay || !l || !xorGc_ || gCompositorPid > 0) return;
    bool shaped = false;
    if (ReadBoundingShaped(l->frame, &shaped) && shaped) return;
    Window r;
    int x, y;
    unsigned w, h, b, d;
    XErrorTrap trap;
    if (!XGetGeometry(gDisplay, l->frame, &r, &x, &y, &w, &h, &b, &d)) return;
    // The outline sits two pixels inside the frame; a frame 4 pixels wide or less gets width 1, as
    // the unsigned subtraction would otherwise reach zero or wrap.
    XDrawRectangle(gDisplay, gRoot, xorGc_, x + 2, y + 2, w > 4 ? w - 4 : 1, h > 4 ? h - 4 : 1);
}

void Switcher::ShowPreview(Lumo* l, bool show) {
    if (!gDisplay || !l || !l->previewWindow || GetMode() == kThumbnails) return;
    XErrorTrap trap;
    if (!show) {
        XUnmapWindow(gDisplay, l->previewWindow);
        l->previewShown = false;
        return;
    }
    int32_t size[2] = {1, 1};
    // The size has to be settled before the position, which is computed from it.
    l->ResizeThumbnail(size, ThumbSize);
    int x, y;
    if (GetMode() == kList) {
        // A list has its preview on the left with a gap of 10, centred vertically. With rect.x =
        // 500 and a preview 200 wide, x is 290. Icons have it centred below the switcher instead.
        x = rect.x - 10 - size[0];
        y = rect.y + static_cast<int>(rect.height) / 2 - size[1] / 2;
    } else {
        x = rect.x + static_cast<int>(rect.width) / 2 - size[0] / 2;
        y = rect.y + static_cast<int>(rect.height) + 10;
    }
    XMoveWindow(gDisplay, l->previewWindow, x, y);
    XMapRaised(gDisplay, l->previewWindow);
    l->previewShown = true;
}

void Switcher::PlaceCloseButton(int index, Lumo* l) {
    if (!closeButton || !gDisplay || GetMode() != kThumbnails) return;
    if (index < 0 || index >= static_cast<int>(entryRects.size()) || !l || l == gRootLumo ||
        !l->HasFlag(WF_BUTTON3)) {
        HideCloseButton();
        return;
    }
    // The owner decides which window a click on the shared button closes, so it is rebound
    // whenever the button moves to another entry.
    closeButton->owner = l;
    const Rect& e = entryRects[index];
    Rect r = closeButton->rect;
    // The right edges are aligned: an entry at x = 100 that is 120 wide puts a 16 pixel button at
    // 204.
    r.x = e.x + static_cast<int>(e.width) - static_cast<int>(r.width);
    r.y = e.y;
    XErrorTrap trap;
    closeButton->MoveResize(r);
    closeButton->Map();
    closeButton->Draw();
}

void Switcher::HideCloseButton() {
    if (!closeButton) return;
    closeButton->Unmap();
    // With no owner, a release that still reaches the button closes nothing.
    closeButton->owner = nullptr;
}

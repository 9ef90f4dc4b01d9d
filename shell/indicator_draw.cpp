// An indicator's image, its piece of the taskbar background, and the
// labels of the keyboard-layout and security-label indicators.
#include <Imlib2.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "shell/indicator.h"
#include "shell/taskbar.h"
#include "widgets/composite_hints.h"
#include "widgets/default_icons.h"
#include "widgets/image_factory.h"
#include "widgets/imlib_context.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"

namespace {

// Loads an indicator's icon, cuts its piece of the tray background and paints both in the client
// window, adding a text label for the keyboard-layout and security-label indicators. Images are
// reference counted: a stored pointer holds a reference, given back through ReleaseImage before it
// is replaced. Draw can combine icon and background in the pixmap composed, and composedImage and
// composedBackground record what went into it so that an unchanged pair is not painted again. A
// new background drops that pixmap, and the next Draw builds another.
MzImage* DefaultAppIcon() {
    MzImage* m = gTrayIconSize > 31 ? gDefaultLargeIcon : gDefaultSmallIcon;
    if (m) ++m->refCount;
    return m;
}

// A 32-bit client of a screen of another depth is drawn through the visual
// with alpha.
bool NeedsArgb(int depth) { return depth == 32 && depth != gDepth && gArgbVisual; }

// Imlib's context is global, so a visual set here stays in force for later rendering. Each switch
// on must be followed by a switch off, as Draw does around its Display call.
void UseArgbVisual(bool on) {
    if (on) {
        imlib_context_set_visual(gArgbVisual);
        imlib_context_set_colormap(gArgbColormap);
    } else {
        InitImlibContext();
    }
}

}  // namespace

// Without an imageName the icon comes from the client window's own icon property, and then just
// for an embedded window marked qt5Icon. With a name it is looked up at the tray size, falling
// back to the default application icon. Pass redraw as false when the caller will paint later, as
// Dock does before the window is mapped.
void Indicator::LoadImage(bool redraw) {
    const int S = gTrayIconSize;
    if (!imageName || !*imageName) {
        if (!embedded || !qt5Icon || !client) return;
        ReleaseImage(image);
        image = CreateNetWmIconImage(client, S);
        if (redraw) Draw();
        return;
    }
    ReleaseImage(image);
    image = LoadIconImage(imageName, gTimer, S,
                          imageContext && *imageContext ? imageContext : nullptr, false);
    if (!image) image = DefaultAppIcon();
    if (!image) {
        if (redraw) Draw();
        return;
    }
    // An image without imlibImage data is shown as the client window's own background, and
    // ApplyShape cuts the window to the image's outline.
    if (!image->imlibImage && client && gDisplay) {
        XErrorTrap trap;
        image->SetBackground(client);
        ApplyShape();
    }
    if (redraw) Draw();
}

// Takes a reference of its own, so the caller keeps the one it holds. A null image either falls
// back to the default icon or, without useDefault, also frees the composed pixmap. Nothing is
// redrawn here.
void Indicator::SetImage(MzImage* m, bool useDefault) {
    if (m == image) return;
    ReleaseImage(image);
    image = nullptr;
    if (m) {
        image = m;
        ++m->refCount;
    }
    if (!image && !useDefault) {
        if (composed && gDisplay) XFreePixmap(gDisplay, composed);
        composed = 0;
        composedImage = composedBackground = nullptr;
        return;
    }
    if (!image && useDefault) image = DefaultAppIcon();
    if (image && !image->imlibImage && client && gDisplay) {
        XErrorTrap trap;
        image->SetBackground(client);
        ApplyShape();
    }
}

void Indicator::ApplyShape() {
    if (!gHasShape || !image || !client || !gDisplay) return;
    XErrorTrap trap;
    if (image->mask) {
        XShapeCombineMask(gDisplay, client, ShapeBounding, 0, 0, image->mask, ShapeSet);
    } else {
        // An image without a mask still sets a full rectangle, which replaces the outline a
        // previous masked image left on the window.
        XRectangle r{0, 0, static_cast<unsigned short>(image->width),
                     static_cast<unsigned short>(image->height)};
        XShapeCombineRectangles(gDisplay, client, ShapeBounding, 0, 0, &r, 1, ShapeSet, Unsorted);
    }
}

// An embedded client with a true-colour image is painted here; other windows are cleared so that
// their background shows. The label goes on last because each of those paths would wipe it out.
void Indicator::Draw() {
    if (!gDisplay) return;
    const int S = gTrayIconSize;
    XErrorTrap trap;
    const bool label =
        IsSecurityLabelIndicator() || (IsKeyboardIndicator() && gKeyboardLayout && !image);
    if (embedded && client && HasTrueColourImage()) {
        // The background piece is combined with the icon when the client has the screen's depth. A
        // client of another depth is cleared and gets the icon drawn straight onto it.
        if (backgroundPiece && clientDepth == gDepth) {
            if (!composed)
                composed =
                    XCreatePixmap(gDisplay, client, static_cast<unsigned>(S),
                                  static_cast<unsigned>(S), static_cast<unsigned>(clientDepth));
            if (composedImage != image || composedBackground != backgroundPiece) {
                composedImage = image;
                composedBackground = backgroundPiece;
                const int pw = backgroundPiece->width, ph = backgroundPiece->height;
                // A piece smaller than the icon is repeated to fill it, across if it is too
                // narrow, otherwise downwards if it is too low. With S 24 and a piece 10 wide,
                // copies go at x 0, 10 and 20.
                if (S > pw && pw > 0) {
                    for (int px = 0; px < S; px += pw) backgroundPiece->Display(composed, {px, 0});
                } else if (S <= ph || ph <= 0) {
                    backgroundPiece->Display(composed, {0, 0});
                } else {
                    for (int py = 0; py < S; py += ph) backgroundPiece->Display(composed, {0, py});
                }
                image->Display(composed, {0, 0});
                // Setting a background pixmap does not repaint the window, so the clear after it
                // is what makes the new picture appear.
                XSetWindowBackgroundPixmap(gDisplay, client, composed);
                XClearWindow(gDisplay, client);
            }
        } else {
            XClearArea(gDisplay, client, 0, 0, 0, 0, False);
            const bool argb = NeedsArgb(clientDepth);
            if (argb) UseArgbVisual(true);
            image->Display(client, {0, 0});
            if (argb) UseArgbVisual(false);
        }
        if (label) {
            // Clearing removes the previous label text before DrawLabel writes over the background
            // again.
            if (frame) XClearArea(gDisplay, frame, 0, 0, 0, 0, False);
            XClearArea(gDisplay, client, 0, 0, 0, 0, False);
        }
    } else if (embedded) {
        // The label's windows are cleared without exposures: each exposure
        // would draw them again.
        if (frame) XClearArea(gDisplay, frame, 0, 0, 0, 0, label ? False : True);
        if (client) XClearArea(gDisplay, client, 0, 0, 0, 0, label ? False : True);
    } else {
        if (frame) XClearWindow(gDisplay, frame);
        if (client) XClearWindow(gDisplay, client);
    }
    if (label) DrawLabel();
}

void Indicator::DrawLabel() {
    if (!client) return;
    const int S = gTrayIconSize;
    const bool security = IsSecurityLabelIndicator();
    // The "0" stays when no usable layout name is found. Otherwise the first two characters of the
    // name are taken; a one-letter name copies its terminator into text[1], and the length below
    // becomes 1.
    char text[3] = "0";
    if (!security && gKeyboardLayout && gKeyboardLayout->currentGroup < 4) {
        const char* group = gKeyboardLayout->names[gKeyboardLayout->currentGroup];
        if (group && *group) {
            text[0] = group[0];
            text[1] = group[1];
            text[2] = '\0';
        }
    }
    // p is the inset of the octagon from the window's edge and c the size of its cut corners. At S
    // 24 they are 4 and 2, so the shape spans 4 to 20 and starts at (4, 6).
    const int p = S <= 22 ? 1 : S <= 32 ? 4 : S <= 48 ? 8 : 12;
    const int c = S <= 32 ? 2 : 4;
    if (security) {
        XPoint o[9] = {
            {static_cast<short>(p), static_cast<short>(p + c)},
            {static_cast<short>(p + c), static_cast<short>(p)},
            {static_cast<short>(S - p - c), static_cast<short>(p)},
            {static_cast<short>(S - p), static_cast<short>(p + c)},
            {static_cast<short>(S - p), static_cast<short>(S - p - c)},
            {static_cast<short>(S - p - c), static_cast<short>(S - p)},
            {static_cast<short>(p + c), static_cast<short>(S - p)},
            {static_cast<short>(p), static_cast<short>(S - p - c)},
            {static_cast<short>(p), static_cast<short>(p + c)},
        };
        XSetForeground(gDisplay, gGC, gWhiteColor.pixel);
        // The fill closes the outline itself and takes eight points; XDrawLines does not, so it
        // needs the ninth, which repeats the first.
        XFillPolygon(gDisplay, client, gGC, o, 8, Convex, CoordModeOrigin);
        XSetForeground(gDisplay, gGC, MACLevelStringColor.pixel);
        XDrawLines(gDisplay, client, gGC, o, 9, CoordModeOrigin);
    }
    const int slot = security ? 0 : 9;
    const int length = static_cast<int>(std::strlen(text));
    XRectangle e{};
    GetTextExtents(slot, text, length, &e);
    // The extents box may start away from the drawing origin, so its offset is subtracted after
    // centring. With S 24, width 14 and offset 1, the text starts at 4, or at 2 with Xft.
    int tx = std::abs(S - e.width) / 2 - e.x - (UseXft ? 2 : 0);
    const int ty = std::abs(S - e.height) / 2 - e.y;
    if (!security && S <= 22) tx = -1;
    const bool ru = length == 2 && std::tolower(static_cast<unsigned char>(text[0])) == 'r' &&
                    std::tolower(static_cast<unsigned char>(text[1])) == 'u';
    if (ru) {
        // The first copy, one pixel right and down, forms a shadow under the red text.
        DrawString(client, slot, &MACLevelStringColor, gGC, tx + 1, ty + 1, text, length);
        DrawString(client, slot, &gPresetColors[kColorRed], gGC, tx, ty, text, length);
    } else {
        DrawString(client, slot, &MACLevelStringColor, gGC, tx, ty, text, length);
    }
}

void Indicator::SetBackgroundFrom(MzImage* from, int px, int py, bool redraw) {
    // A negative position leaves the present background as it is.
    if (px < 0 || py < 0) return;
    const int S = gTrayIconSize;
    ReleaseImage(backgroundPiece);
    backgroundPiece = nullptr;
    if (from)
        backgroundPiece = from->GetSubImage(
            Rect{px, py, static_cast<uint32_t>(S), static_cast<uint32_t>(S)}, false);
    if (!gDisplay) return;
    XErrorTrap trap;
    if (backgroundPiece) {
        if (frame) backgroundPiece->SetBackground(frame);
        if (client &&
            (HasTrueColourImage() || IsSecurityLabelIndicator() || IsKeyboardIndicator())) {
            // The composed pixmap contains the old piece, so it is freed and the next Draw
            // combines the icon with the new one.
            if (composed) {
                XFreePixmap(gDisplay, composed);
                composed = 0;
                composedImage = composedBackground = nullptr;
            } else if (clientDepth == gDepth) {
                backgroundPiece->SetBackground(client);
            }
        }
        if (redraw) Draw();
        return;
    }
    // With no piece the windows go back to the plain taskbar colour, which shows at their next
    // clear or exposure; redraw is not consulted here.
    if (frame) XSetWindowBackground(gDisplay, frame, TaskbarColor.pixel);
    if (client) XSetWindowBackground(gDisplay, client, TaskbarColor.pixel);
}

void Indicator::UpdateBackground(MzImage* from, bool redraw) {
    if (!from) {
        SetBackgroundFrom(nullptr, 0, 0, redraw);
        return;
    }
    int px = x, py = y;
    // A tray larger than the image could put the indicator's position outside it, so the piece is
    // cut from the image's edge instead. With trayWidth 105 and an image 90 wide, 100 exceeds 90
    // and px becomes 0.
    if (gTaskbar && gTaskbar->trayWidth - 5 > from->width) px = 0;
    if (gTaskbar && gTaskbar->trayHeight - 5 > from->height) py = 0;
    SetBackgroundFrom(from, px, py, redraw);
}

void RedrawAllIndicators() {
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next) n->item->Draw();
}

void UpdateAllIndicatorBackgrounds(MzImage* from, bool redraw) {
    if (!gTaskbar) return;
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        n->item->UpdateBackground(from, redraw);
}

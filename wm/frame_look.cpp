// The look of a frame's border: the part images of the theme or the
// settings, the switch between the active and the inactive look, and the
// bevel lines of the parts without images.
#include "wm/frame_look.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "config/decor_theme.h"
#include "config/set_variable.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "wm/focus_manager.h"
#include "wm/gradient.h"
#include "wm/lumo.h"

// Gives frames their own copies of the title and border pictures and shows the active or the
// inactive set as X window backgrounds. LoadTitleImages fills the shared pointers, the
// Set...Images methods copy from them or from the theme into a frame, and SetFrameFocusLook
// switches sides and corners when the focus changes. A reload reaches an existing frame only when
// its Set...Images methods run again. partsLook and titleLook remember which look the windows
// carry and go back to -1 when the pictures change. DrawFrame adds the bevel lines.
MzImage* gTitleImage = nullptr;
MzImage* gTitleActiveImage = nullptr;
GradientPattern* gTitleGradientPattern = nullptr;
GradientPattern* gTitleActiveGradientPattern = nullptr;
MzImage* gFrameImage = nullptr;
MzImage* gFrameActiveImage = nullptr;

namespace {

bool Set(const char* s) { return s && *s; }

// The setting's image: the theme's title image of that state, else the
// file; a file that does not load switches the setting off.
MzImage* LoadSettingImage(char** setting, int themeState) {
    if (!Set(*setting)) return nullptr;
    // The theme's picture wins over the file, but only while the setting holds a name: an empty
    // setting has already returned.
    if (gDecorTheme)
        if (MzImage* t = gDecorTheme->GetImage(DECOR_TITLE, themeState)) return t->Duplicate();
    MzImage* image = LoadIconImage(*setting, gTimer, -1, nullptr, false);
    if (image && image->loadStatus == IMAGE_OK && image->pixmap) return image;
    // Logged before SetOwnedText, which replaces the text that *setting points to.
    LogMessage("cannot load the title image %s; the setting is switched off", *setting);
    ReleaseImage(image);
    // With the setting empty, the Set() tests in SetTitleImages and DrawTitle fall through to the
    // gradient or the plain colour.
    SetOwnedText(setting, nullptr);
    return nullptr;
}

// Does not ask the theme, because TakePartImages fetches the theme's picture for each side and
// corner itself. A failed load empties the setting, so the next call returns at once without
// trying the file again.
MzImage* LoadFrameSettingImage(char** setting) {
    if (!Set(*setting)) return nullptr;
    MzImage* image = LoadIconImage(*setting, gTimer, -1, nullptr, false);
    if (image && image->loadStatus == IMAGE_OK && image->pixmap) return image;
    LogMessage("cannot load the frame image %s; the setting is switched off", *setting);
    ReleaseImage(image);
    SetOwnedText(setting, nullptr);
    return nullptr;
}

// The colour stays in the shared gGC afterwards, so each of these helpers sets its own foreground
// before it draws.
void Line(Window w, const XColor& c, int x1, int y1, int x2, int y2) {
    XSetForeground(gDisplay, gGC, c.pixel);
    XDrawLine(gDisplay, w, gGC, x1, y1, x2, y2);
}

void Poly(Window w, const XColor& c, int x1, int y1, int x2, int y2, int x3, int y3) {
    // Three absolute points give two joined lines, an L when the middle point is the corner.
    XPoint p[3] = {{static_cast<short>(x1), static_cast<short>(y1)},
                   {static_cast<short>(x2), static_cast<short>(y2)},
                   {static_cast<short>(x3), static_cast<short>(y3)}};
    XSetForeground(gDisplay, gGC, c.pixel);
    XDrawLines(gDisplay, w, gGC, p, 3, CoordModeOrigin);
}

void Dot(Window w, const XColor& c, int x, int y) {
    XSetForeground(gDisplay, gGC, c.pixel);
    XDrawPoint(gDisplay, w, gGC, x, y);
}

// Takes the part images of one part: the theme's (by part number) or the
// settings'. A part created with its inactive picture as its background
// (shown) does not get it again.
void TakePartImages(Window w, int themePart, MzImage** inactive, MzImage** active, bool shown) {
    // With a theme the settings' frame images are not consulted, and a part for which the theme
    // has no picture keeps the image it already holds.
    if (gDecorTheme) {
        if (MzImage* i = gDecorTheme->GetImage(themePart, 1)) {
            ReleaseImage(inactive);
            *inactive = i->Duplicate();
            // Only the inactive picture goes on the window here; the active one waits in its slot
            // until SetFrameFocusLook needs it.
            if (*inactive && !shown) (*inactive)->SetBackground(w);
        }
        if (MzImage* a = gDecorTheme->GetImage(themePart, 0)) {
            ReleaseImage(active);
            *active = a->Duplicate();
        }
        return;
    }
    if (gFrameImage) {
        ReleaseImage(inactive);
        *inactive = gFrameImage->Duplicate();
        if (*inactive && !shown) (*inactive)->SetBackground(w);
    } else if (*inactive) {
        // The server keeps painting a window's old background after the image object is gone, so
        // the plain colour has to replace it.
        if (w) XSetWindowBackground(gDisplay, w, FrameColor.pixel);
        ReleaseImage(inactive);
    }
    if (gFrameActiveImage) {
        ReleaseImage(active);
        *active = gFrameActiveImage->Duplicate();
    } else if (*active) {
        if (w) XSetWindowBackground(gDisplay, w, FrameColor.pixel);
        ReleaseImage(active);
    }
}

}  // namespace

void LoadFrameTitleImages() { Lumo::LoadTitleImages(); }

void FreeFrameLookImages() {
    ReleaseImage(&gTitleImage);
    ReleaseImage(&gTitleActiveImage);
    ReleaseImage(&gFrameImage);
    ReleaseImage(&gFrameActiveImage);
    delete gTitleGradientPattern;
    delete gTitleActiveGradientPattern;
    // Null again, so that a later delete here or in CreateTitleGradients does nothing.
    gTitleGradientPattern = gTitleActiveGradientPattern = nullptr;
}

// Control buttons take the shared pixmap itself as their background, not a duplicate, so after a
// reload a frame needs SetTitleImages(false) to make DrawCtrlButton set it anew.
void Lumo::LoadTitleImages() {
    ReleaseImage(&gTitleImage);
    ReleaseImage(&gTitleActiveImage);
    // Theme state 1 is the inactive look and 0 the active one, the same numbering as in
    // TakePartImages.
    gTitleImage = LoadSettingImage(&TitlebarImage, 1);
    gTitleActiveImage = LoadSettingImage(&TitlebarActiveImage, 0);
    ReleaseImage(&gFrameImage);
    ReleaseImage(&gFrameActiveImage);
    gFrameImage = LoadFrameSettingImage(&FrameImage);
    gFrameActiveImage = LoadFrameSettingImage(&FrameActiveImage);
}

void Lumo::CreateTitleGradients() {
    // One colour leaves nothing to blend: the gradient is switched off and DrawTitle falls back to
    // the plain title colour.
    if (GradTitlebarColors == 1) {
        GradTitlebar = false;
        return;
    }
    delete gTitleGradientPattern;
    delete gTitleActiveGradientPattern;
    gTitleGradientPattern =
        CreateGradientPattern(TitlebarColor, TitlebarColor2, GradTitlebarColors);
    gTitleActiveGradientPattern =
        CreateGradientPattern(TitlebarActiveColor, TitlebarActiveColor2, GradTitlebarColors);
}

void Lumo::SetSideImages(bool created) {
    if (!gDisplay || this == gRootLumo) return;
    // Under a theme SetFrameFocusLook returns early when the look has not changed; -1 matches
    // neither look, so the new pictures are set.
    if (!created) partsLook = -1;
    // The index runs left, right, top, bottom, and DECOR_LEFT + i relies on the theme's part
    // numbers following the same order.
    for (int i = 0; i < 4; ++i)
        TakePartImages(sides[i], DECOR_LEFT + i, &inactiveSideImages[i], &activeSideImages[i],
                       created);
    SelectPartExposures(false);
}

void Lumo::SetCornerImages(const Rect* rects, bool created) {
    if (!gDisplay || this == gRootLumo) return;
    // Declared outside the if, since rects may point into it until the loop ends.
    Rect computed[4];
    if (!rects) {
        Rect c, t, s[4], e[4], cb, b[3];
        CalcFramePos(frameRect, &c, &t, computed, s, e, &cb, b);
        rects = computed;
    }
    if (!created) partsLook = -1;
    // The corners' shapes go into the frame's.
    shapeParts.clear();
    for (int i = 0; i < 4; ++i) {
        TakePartImages(corners[i], DECOR_TOP_LEFT + i, &inactiveCornerImages[i],
                       &activeCornerImages[i], created);
        if (!gHasShape || !corners[i]) continue;
        if (!gDecorTheme) {
            // A mask of None with ShapeSet takes the shape away, so a corner cut by an earlier
            // theme is a full rectangle again.
            XShapeCombineMask(gDisplay, corners[i], ShapeBounding, 0, 0, None, ShapeSet);
            continue;
        }
        MzImage* in = inactiveCornerImages[i];
        // A mask is used only when the picture has the corner's exact size: a 20 by 20 picture on
        // a 24 by 20 corner leaves the shape alone.
        if (!in || in->width != static_cast<int>(rects[i].width) ||
            in->height != static_cast<int>(rects[i].height))
            continue;
        MzImage* act = activeCornerImages[i];
        // One mask serves both looks, because SetFrameFocusLook changes backgrounds and not
        // shapes. The active picture's mask is preferred.
        Pixmap mask = act && act->mask ? act->mask : in->mask;
        if (mask) XShapeCombineMask(gDisplay, corners[i], ShapeBounding, 0, 0, mask, ShapeSet);
    }
    SelectPartExposures(true);
}

void Lumo::SetTitleImages(bool created) {
    if (!gDisplay || this == gRootLumo) return;
    if (!created) {
        // A new look: the parts take their backgrounds again.
        ctrlBackground = 0;
        // Zero and "not a pixel" together match neither case in DrawCtrlButton, so it sets the
        // background even if the new pixmap got the old one's number.
        ctrlBackgroundIsPixel = false;
        partsLook = titleLook = -1;
    }
    if (GradTitlebar) {
        if (inactiveTitleGradient) XFreePixmap(gDisplay, inactiveTitleGradient);
        if (activeTitleGradient) XFreePixmap(gDisplay, activeTitleGradient);
        // TitleGradient takes 0 as "not made yet" and builds the pixmap at the next draw, with the
        // title width of that moment.
        inactiveTitleGradient = activeTitleGradient = 0;
    }
    ReleaseImage(&inactiveTitleImage);
    if (Set(TitlebarImage) && gTitleImage) {
        inactiveTitleImage = gTitleImage->Duplicate();
        if (inactiveTitleImage && titleBar && !created) inactiveTitleImage->SetBackground(titleBar);
    }
    ReleaseImage(&activeTitleImage);
    if (Set(TitlebarActiveImage) && gTitleActiveImage)
        activeTitleImage = gTitleActiveImage->Duplicate();
}

// A preset frame counts as active before gFocusLumo points to it, so it can first appear in the
// focused look.
bool Lumo::LooksActive() const { return gFocusLumo == this || focusLookPreset; }

// A frame being preset is not mapped yet: its parts take their backgrounds,
// which the server paints when they are mapped; nothing is cleared or drawn.
bool Lumo::Presetting() const { return focusLookPreset && !mapped; }

void Lumo::PresetFocusLook() {
    if (!gDisplay || this == gRootLumo || !frame || mapped) return;
    // Set before the two calls, because both read it through LooksActive and Presetting.
    focusLookPreset = true;
    DrawTitle(true, false);
    SetFrameFocusLook();
}

// Takes the first of three ways that applies: the theme's part pictures, the settings' frame
// picture for this look, or the plain frame colours with the bevels drawn again.
void Lumo::SetFrameFocusLook() {
    if (!gDisplay || this == gRootLumo || !frame) return;
    const bool active = LooksActive();
    // In X a new background shows only at the next clear or exposure, so a frame that is not being
    // preset is cleared at once.
    auto clear = [this](Window w) {
        if (!Presetting()) XClearWindow(gDisplay, w);
    };
    XErrorTrap trap;
    if (gDecorTheme) {
        // The pictures are the parts' backgrounds, with nothing drawn over
        // them: parts that have this look's already need nothing.
        if (partsLook == (active ? 1 : 0)) return;
        partsLook = active ? 1 : 0;
        for (int i = 0; i < 4; ++i) {
            MzImage* side = active ? activeSideImages[i] : inactiveSideImages[i];
            MzImage* corner = active ? activeCornerImages[i] : inactiveCornerImages[i];
            if (side && sides[i]) {
                side->SetBackground(sides[i]);
                clear(sides[i]);
            }
            if (corner && corners[i]) {
                corner->SetBackground(corners[i]);
                clear(corners[i]);
            }
        }
        return;
    }
    MzImage* const* sideImages = active ? activeSideImages : inactiveSideImages;
    MzImage* const* cornerImages = active ? activeCornerImages : inactiveCornerImages;
    MzImage* shared = active ? gFrameActiveImage : gFrameImage;
    if (shared) {
        for (int i = 0; i < 4; ++i) {
            if (sideImages[i] && sides[i]) {
                sideImages[i]->SetBackground(sides[i]);
                clear(sides[i]);
            }
            if (cornerImages[i] && corners[i]) {
                cornerImages[i]->SetBackground(corners[i]);
                clear(corners[i]);
            }
        }
        return;
    }
    // With equal colours the plain look is the same with and without focus.
    if (FrameActiveColor.pixel == FrameColor.pixel) return;
    const unsigned long pixel = active ? FrameActiveColor.pixel : FrameColor.pixel;
    for (int i = 0; i < 4; ++i)
        for (Window w : {sides[i], corners[i]}) {
            if (!w) continue;
            XSetWindowBackground(gDisplay, w, pixel);
            if (Presetting()) continue;
            // Clearing wipes the bevel lines and XClearWindow sends no Expose, so DrawFrame is
            // called directly.
            XClearWindow(gDisplay, w);
            DrawFrame(w);
        }
}

// Finds out which part w is by comparing it with the sides, corners and edges. A window that is
// none of them, such as the title bar, gets nothing.
void Lumo::DrawFrame(Window w) {
    if (!gDisplay || !w || this == gRootLumo || w == gRoot) return;
    const XColor& gray = gPresetColors[kColorGray];
    const XColor& dark = gPresetColors[kColorDarkGray];
    const XColor& white = gWhiteColor;
    for (int i = 0; i < 4; ++i) {
        const bool side = w == sides[i], corner = w == corners[i], edge = w == edges[i];
        if (!side && !corner && !edge) continue;
        if ((side || corner) && !HasFlag(WF_BORDER)) return;
        if (edge && !HasFlag(WF_BORDER_EDGE)) return;
        // The inactive picture stands for both looks here. Edges have no pictures, so they get
        // their lines under a theme too.
        if (gDecorTheme && (side     ? inactiveSideImages[i]
                            : corner ? inactiveCornerImages[i]
                                     : nullptr))
            return;
        const Rect& r = side ? sideRects[i] : corner ? cornerRects[i] : edgeRects[i];
        const int W = static_cast<int>(r.width), H = static_cast<int>(r.height);
        if (W < 1 || H < 1) return;
        XErrorTrap trap;
        if (side) {
            switch (i) {
                case 0:
                    Line(w, gray, 0, 0, 0, H - 1);
                    Line(w, white, 1, 0, 1, H - 1);
                    break;
                case 1:
                    // With W = 4 the dark lines are at x = 2 and x = 3, the two outermost columns.
                    Line(w, dark, W - 2, 0, W - 2, H - 1);
                    Line(w, dark, W - 1, 0, W - 1, H - 1);
                    break;
                case 2:
                    Line(w, gray, 0, 0, W - 1, 0);
                    Line(w, white, 0, 1, W - 1, 1);
                    break;
                default:
                    Line(w, dark, 0, H - 2, W - 1, H - 2);
                    Line(w, dark, 0, H - 1, W - 1, H - 1);
                    break;
            }
        } else if (corner) {
            switch (i) {
                case 0:
                    Poly(w, gray, W - 1, 0, 0, 0, 0, H - 1);
                    Poly(w, white, W - 1, 1, 1, 1, 1, H - 1);
                    break;
                case 1:
                    // The light rows stop short so that they meet the dark columns on a diagonal:
                    // with W = 20 the gray row ends at x = 18 and the white one at 17, while the
                    // dark columns stand at 18 from y = 1 and at 19 from y = 0.
                    Line(w, gray, 0, 0, W - 2, 0);
                    Line(w, white, 0, 1, W - 3, 1);
                    Line(w, dark, W - 2, 1, W - 2, H - 1);
                    Line(w, dark, W - 1, 0, W - 1, H - 1);
                    break;
                case 2:
                    Line(w, gray, 0, 0, 0, H - 2);
                    Line(w, white, 1, 0, 1, H - 3);
                    Line(w, dark, 1, H - 2, W - 1, H - 2);
                    Line(w, dark, 0, H - 1, W - 1, H - 1);
                    break;
                default:
                    Poly(w, dark, W - 2, 0, W - 2, H - 2, 0, H - 2);
                    Poly(w, dark, W - 1, 0, W - 1, H - 1, 0, H - 1);
                    break;
            }
        } else {
            switch (i) {
                case 0:
                    // Edges are shaded the other way round from the sides, dark at the left and
                    // top and light at the right and bottom, so the client looks sunken.
                    Line(w, dark, 0, 0, 0, H - 1);
                    Line(w, dark, 1, 0, 1, H - 1);
                    break;
                case 1:
                    Line(w, gray, 0, 0, 0, H - 1);
                    Line(w, white, 1, 0, 1, H - 1);
                    break;
                case 2: {
                    // Under a title bar the lines start one row lower. With W = 100 and t = 1, row
                    // 1 is dark over its full width, row 2 is dark from x = 0 to 98, and the white
                    // dot at (99, 2) leads into the right edge.
                    const int t = HasFlag(WF_TITLE) ? 1 : 0;
                    Poly(w, dark, W - 1, t, 0, t, 0, t + 1);
                    Line(w, dark, 1, t + 1, W - 2, t + 1);
                    Dot(w, white, W - 1, t + 1);
                    break;
                }
                default:
                    Poly(w, white, 0, 1, W - 1, 1, W - 1, 0);
                    Line(w, gray, 1, 0, W - 2, 0);
                    Dot(w, dark, 0, 0);
                    break;
            }
        }
        return;
    }
}

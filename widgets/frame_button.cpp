/*
 * Draws the title-bar buttons from one shared table of pictures, indexed by state and kind, and
 * turns clicks into window operations. Initialize fills the table and has to run before buttons
 * are made, since their constructors read it. With a theme, a button's kind is not stored: SetKind
 * and SetHighlight put table pictures into image and pressedImage, and GetKind finds the kind by
 * comparing them with the table. Without a theme, kindImage holds the glyph, which Draw paints
 * over the face. In both looks image serves the unfocused frame and pressedImage the focused one.
 */
#include "widgets/frame_button.h"

#include <X11/Xlib.h>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/run_function.h"
#include "core/x_error_trap.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_image.h"
#include "widgets/popup_hooks.h"
#include "widgets/tooltip.h"
#include "wm/focus_manager.h"
#include "wm/frame_look.h"
#include "wm/lumo.h"

namespace {

// Tables by kind: theme states 0 active, 1 inactive, 2 over, 3
// inactive-over, 4 pressed.
MzImage* gImages[5][kFrameButtonKinds] = {};
// These values are also the state numbers that Initialize passes to the theme's GetImage, so they
// can't be reordered alone.
enum { kActive = 0, kInactive = 1, kOver = 2, kInactiveOver = 3, kPressed = 4 };
// Indexed by FrameButtonKind: the order must match the enum, as in kGlyphs.
const int kThemePart[kFrameButtonKinds] = {DECOR_MINIMIZE, DECOR_MAXIMIZE, DECOR_CLOSE,
                                           DECOR_RESTORE};

// XPM data: the first string gives 12 columns, 10 rows, 2 colours and 1 character per pixel, then
// come two colour lines and ten rows. A changed glyph must keep these counts.
const char* const kMinimize[] = {"12 10 2 1",    ". c None",     "# c #000000",  "............",
                                 "............", "............", "............", "............",
                                 "............", "............", "..######....", "..######....",
                                 "............"};
const char* const kMaximize[] = {"12 10 2 1",    ". c None",     "# c #000000",  ".#########..",
                                 ".#########..", ".#.......#..", ".#.......#..", ".#.......#..",
                                 ".#.......#..", ".#.......#..", ".#.......#..", ".#########..",
                                 "............"};
const char* const kClose[] = {"12 10 2 1",    ". c None",     "# c #000000",  "............",
                              "..##....##..", "...##..##...", "....####....", ".....##.....",
                              "....####....", "...##..##...", "..##....##..", "............",
                              "............"};
const char* const kRestore[] = {"12 10 2 1",    ". c None",     "# c #000000",  "...######...",
                                "...######...", "...#....#...", ".######.#...", ".######.#...",
                                ".#....###...", ".#....#.....", ".#....#.....", ".######.....",
                                "............"};
const char* const* const kGlyphs[kFrameButtonKinds] = {kMinimize, kMaximize, kClose, kRestore};

// A configured text wins over the built-in English one. The default branch serves FB_RESTORE.
const char* TooltipText(int kind) {
    switch (kind) {
        case FB_MINIMIZE:
            return gMinimizeTooltip ? gMinimizeTooltip : "Minimize";
        case FB_MAXIMIZE:
            return gMaximizeTooltip ? gMaximizeTooltip : "Maximize";
        case FB_CLOSE:
            return gCloseTooltip ? gCloseTooltip : "Close";
        default:
            return gRestoreTooltip ? gRestoreTooltip : "Restore";
    }
}

bool Set(const char* s) { return s && *s; }

}  // namespace

const char* const* FrameButtonGlyph(int kind) {
    return kind >= 0 && kind < kFrameButtonKinds ? kGlyphs[kind] : nullptr;
}

// Initialize counts on finding the entries null after this, or it would not fill in the glyphs.
void FrameButton::Release() {
    for (auto& row : gImages)
        for (MzImage*& image : row) ReleaseImage(&image);
}

// Duplicates the theme's pictures, so that the table has its own references to release. States the
// theme lacks stay null, and the code that picks pictures has to allow for that.
void FrameButton::Initialize() {
    Release();
    if (gDecorTheme)
        for (int k = 0; k < kFrameButtonKinds; ++k)
            for (int s = 0; s < 5; ++s)
                if (MzImage* t = gDecorTheme->GetImage(kThemePart[k], s))
                    gImages[s][k] = t->Duplicate();
    if (!gDisplay) return;
    // The built-in glyph goes into the active row alone, which is the row SetKind and GetKind use
    // without a theme. It also fills in for a theme that has no active picture of a kind.
    for (int k = 0; k < kFrameButtonKinds; ++k)
        if (!gImages[kActive][k]) gImages[kActive][k] = new PixmapImage(kGlyphs[k], -1);
}

namespace {
// Takes the frame as a parameter because it runs while the Button base is being constructed,
// before owner is set. Without a frame the inactive picture is used.
Pixmap FirstPicture(const Lumo* lumo, int kind) {
    if (!gDecorTheme || kind < 0 || kind >= kFrameButtonKinds) return None;
    const MzImage* m = gImages[lumo && lumo->createdActive ? kActive : kInactive][kind];
    return m ? m->pixmap : None;
}
}  // namespace

FrameButton::FrameButton(Lumo* lumo, Window parentWindow, const Rect& r, int kind)
    : Button(parentWindow, r, ForgetGravity, FirstPicture(lumo, kind)), owner(lumo) {
    // The title picture is offset by the button's position in the frame, so that the face shows
    // the part of it lying under the button.
    if (!gDecorTheme && Set(TitlebarImage) && lumo) {
        SetImage(lumo->inactiveTitleImage, r.x, r.y);
        SetPressedImage(lumo->activeTitleImage, r.x, r.y);
    }
}

FrameButton::~FrameButton() { ReleaseImage(&kindImage); }

// An unknown kind leaves the button as it was. The pictures are changed before the tooltip and the
// redraw, so Draw already sees the new kind.
void FrameButton::SetKind(int kind) {
    if (kind < 0 || kind >= kFrameButtonKinds) return;
    if (gDecorTheme) {
        SetImage(gImages[kInactive][kind], 0, 0);
        SetPressedImage(gImages[kActive][kind], 0, 0);
    } else {
        // The built-in look: the glyph over the title picture, when there
        // is one (a theme's button pictures, from before a change of look,
        // go).
        if (Set(TitlebarImage) && owner) {
            SetImage(owner->inactiveTitleImage, rect.x, rect.y);
            SetPressedImage(owner->activeTitleImage, rect.x, rect.y);
        } else {
            SetImage(nullptr, 0, 0);
            SetPressedImage(nullptr, 0, 0);
        }
        // The old glyph has to go before the pointer is overwritten. The button holds its own
        // duplicate, which the destructor releases.
        ReleaseImage(&kindImage);
        if (gImages[kActive][kind]) kindImage = gImages[kActive][kind]->Duplicate();
    }
    if (tooltip) tooltip->SetText(TooltipText(kind));
    // An unmapped button needs no drawing here; it is painted once it is shown.
    if (mapped) Draw();
}

namespace {
// Whether the button's copy (made at offset 0, 0 by GetOffsetImage, which
// may be the image itself) stands for the table's image.
bool Same(const MzImage* mine, const MzImage* table) {
    // Comparing pixmaps as well as pointers recognises a copy that shares the table picture's
    // pixmap. A null on either side never matches, so missing theme states are passed over.
    return mine && table && (mine == table || mine->pixmap == table->pixmap);
}
}  // namespace

int FrameButton::GetKind() const {
    if (!gDecorTheme) {
        for (int k = 0; k < kFrameButtonKinds; ++k)
            if (Same(kindImage, gImages[kActive][k])) return k;
        return -1;
    }
    // SetHighlight can leave pictures of these three rows in pressedImage. For example, a restore
    // button under the pointer holds gImages[kOver][FB_RESTORE]: the active and pressed rows give
    // no match, and the over row matches at k = 3.
    for (int table : {kActive, kPressed, kOver})
        for (int k = 0; k < kFrameButtonKinds; ++k)
            if (Same(pressedImage, gImages[table][k])) return k;
    // Reached when pressedImage matched nothing, for instance because it is null; the unfocused
    // picture may still tell the kind.
    for (int table : {kInactive, kInactiveOver})
        for (int k = 0; k < kFrameButtonKinds; ++k)
            if (Same(image, gImages[table][k])) return k;
    return -1;
}

void FrameButton::SetHighlight(int value) {
    // Just the low byte counts: 0x100 becomes 0, which means no highlight.
    value &= 0xFF;
    // The kind must be read before the pictures are swapped, because GetKind works from those
    // pictures.
    const int k = gDecorTheme ? GetKind() : -1;
    if (k >= 0) {
        // Being pressed wins over being under the pointer, and looks the same in focused and
        // unfocused frames.
        if (pressed == 1) {
            SetImage(gImages[kPressed][k], 0, 0);
            SetPressedImage(gImages[kPressed][k], 0, 0);
        } else if (value != 0 && gImages[kOver][k]) {
            // A theme without an inactive-over picture shows the over picture in unfocused frames
            // too.
            SetImage(gImages[kInactiveOver][k] ? gImages[kInactiveOver][k] : gImages[kOver][k], 0,
                     0);
            SetPressedImage(gImages[kOver][k], 0, 0);
        } else {
            SetImage(gImages[kInactive][k], 0, 0);
            SetPressedImage(gImages[kActive][k], 0, 0);
        }
    }
    Button::SetHighlight(value);
}

// Menus and tooltips are put away first, then the frame gets the focus if it lacks it, and is
// raised even when it already has it. The ordinary press handling follows.
void FrameButton::OnPress(XButtonEvent* ev) {
    HideShellMenus(false, false);
    HideShellTooltips();
    if (owner) {
        if (gFocusLumo != owner) owner->SetFocus(true);
        owner->RaiseWindow(true);
    }
    Button::OnPress(ev);
}

void FrameButton::PresetLook(bool active) {
    // Limited to unmapped, themed buttons with both pictures; in other cases Draw sets the
    // background itself.
    if (!window || !gDisplay || mapped || !gDecorTheme || !image || !pressedImage) return;
    XErrorTrap trap;
    ShowBackground(active ? pressedImage : image);
}

void FrameButton::Draw() {
    if (!window || !gDisplay) return;
    XErrorTrap trap;
    const bool active = owner && gFocusLumo == owner;
    if (gDecorTheme) {
        // The theme's picture is all there is: an exposure of a window that
        // has it as its background needs nothing.
        bool changed = false;
        if (image && pressedImage) changed = ShowBackground(active ? pressedImage : image);
        // A new background does not show until the window is cleared. During an exposure the
        // server has already painted the current background, so an unchanged one can be left
        // alone.
        if (changed || !exposing) XClearWindow(gDisplay, window);
        return;
    }
    if (active) {
        if (Set(TitlebarActiveImage) && pressedImage)
            ShowBackground(pressedImage);
        else
            ShowBackgroundPixel(ButtonActiveColor.pixel);
    } else {
        if (Set(TitlebarImage) && image)
            ShowBackground(image);
        else
            ShowBackgroundPixel(ButtonColor.pixel);
    }
    // Clearing paints the background just chosen; the bevel and then the glyph go on top, so this
    // order matters.
    XClearWindow(gDisplay, window);
    Button::Draw();
    // The glyph moves one pixel right and down while the button is pressed, from (2, 2) to (3, 3).
    if (kindImage) kindImage->Display(window, pressed ? ImagePoint{3, 3} : ImagePoint{2, 2});
}

FrameButton1::FrameButton1(Lumo* lumo, Window p, const Rect& r)
    : FrameButton(lumo, p, r, FB_MINIMIZE) {
    themePart = DECOR_MINIMIZE;
    if (gDecorTheme) {
        // The base constructor was given a single picture, for the look at creation. Both are set
        // here so that Draw can follow later focus changes; the other two buttons do the same.
        SetImage(gImages[kInactive][FB_MINIMIZE], 0, 0);
        SetPressedImage(gImages[kActive][FB_MINIMIZE], 0, 0);
    }
}

void FrameButton1::OnClick(int value) {
    if (value == 1 && owner) owner->MinimizeWindow(true, true, true);
}

FrameButton2::FrameButton2(Lumo* lumo, Window p, const Rect& r)
    : FrameButton(lumo, p, r, FB_MAXIMIZE) {
    themePart = DECOR_MAXIMIZE;
    if (gDecorTheme) {
        SetImage(gImages[kInactive][FB_MAXIMIZE], 0, 0);
        SetPressedImage(gImages[kActive][FB_MAXIMIZE], 0, 0);
    }
}

// Without a frame the click changes just the face: 1 shows maximise, other values restore.
void FrameButton2::OnClick(int value) {
    if (!owner) {
        SetKind(value == 1 ? FB_MAXIMIZE : FB_RESTORE);
        return;
    }
    if (value != 1) return;
    // The face names what the next click will do, so a maximised window being restored gets the
    // maximise face. In the other direction the face changes only if MaximizeWindow reports
    // success.
    if (owner->state & WS_MAXIMIZED) {
        SetKind(FB_MAXIMIZE);
        owner->RestoreWindow(true, true, true);
    } else if (owner->MaximizeWindow(true, true, false)) {
        SetKind(FB_RESTORE);
    }
}

FrameButton3::FrameButton3(Lumo* lumo, Window p, const Rect& r)
    : FrameButton(lumo, p, r, FB_CLOSE) {
    themePart = DECOR_CLOSE;
    if (gDecorTheme) {
        SetImage(gImages[kInactive][FB_CLOSE], 0, 0);
        SetPressedImage(gImages[kActive][FB_CLOSE], 0, 0);
    }
}

void FrameButton3::OnClick(int value) {
    // Closing goes through the window function ZORWM_CLOSE instead of calling the frame directly.
    if (value == 1 && owner) RunWindowFunction(ZORWM_CLOSE, owner);
}

void SetFrameButtonKind(FrameButton* button, int kind) {
    if (button) button->SetKind(kind);
}

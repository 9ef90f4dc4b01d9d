// The part windows of a frame: creating them, their resize cursors, and
// mapping them by the decoration flags.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/x_error_trap.h"
#include "widgets/frame_button.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "wm/frame_geometry.h"
#include "wm/frame_look.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"
#include "wm/stacking_effects.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

namespace {
constexpr long kFrameEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                              LeaveWindowMask | ExposureMask | SubstructureRedirectMask |
                              FocusChangeMask;
constexpr long kContainerEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                                  LeaveWindowMask | ExposureMask | SubstructureRedirectMask;
constexpr long kBorderEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                               LeaveWindowMask | Button1MotionMask | Button2MotionMask |
                               ExposureMask;
constexpr long kTitleEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                              LeaveWindowMask | PointerMotionMask | Button1MotionMask |
                              ExposureMask;

// A side or corner redraws on Expose unless it shows a theme picture (as
// DrawFrame): that is its background, which the server paints by itself.
// The picture of a stopped client is drawn again on every exposure of a
// part. Before the part's pictures are taken, the theme's is looked up.
bool PartDrawsOnExpose(const Lumo* lumo, const MzImage* picture) {
    return lumo->stopped || !gDecorTheme || !picture;
}
bool PartWillDrawOnExpose(const Lumo* lumo, int themePart) {
    return lumo->stopped || !gDecorTheme || !gDecorTheme->GetImage(themePart, 1);
}
// The picture a side or corner will show first: the theme's (the active
// one for a frame created in the focused look, where the theme has it),
// else the FrameImage setting's (SetSideImages, SetCornerImages).
Pixmap PartPicture(const Lumo* lumo, int themePart) {
    const MzImage* p = gDecorTheme ? gDecorTheme->GetImage(themePart, 1) : gFrameImage;
    if (gDecorTheme && lumo->createdActive)
        if (const MzImage* a = gDecorTheme->GetImage(themePart, 0)) p = a;
    return p ? p->pixmap : None;
}

void Register(Window w, Lumo* lumo) {
    if (w && gLumoContext)
        XSaveContext(gDisplay, w, gLumoContext, reinterpret_cast<XPointer>(lumo));
}

// A child part of the frame. An ARGB client's parts that sit inside the
// frame but outside the container use the screen's default depth.
// A part that shows a picture gets it as its background here, at once.
Window CreatePart(Lumo* lumo, Window parent, const Rect& r, long events, unsigned long background,
                  bool defaultVisual, Cursor cursor = None, Pixmap picture = None) {
    XSetWindowAttributes a{};
    a.event_mask = events;
    unsigned long mask = CWEventMask | CWBackPixel;
    a.background_pixel = background;
    if (cursor != None) {
        a.cursor = cursor;
        mask |= CWCursor;
    }
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    if (lumo->argbVisual && defaultVisual) {
        depth = gDepth;
        visual = gVisual;
        a.background_pixel = BlackPixel(gDisplay, gScreen);
        a.border_pixel = BlackPixel(gDisplay, gScreen);
        a.colormap = gColormap;
        mask |= CWBorderPixel | CWColormap;
    }
    if (picture != None) {
        a.background_pixmap = picture;
        mask = (mask & ~CWBackPixel) | CWBackPixmap;
    }
    Window w = XCreateWindow(gDisplay, parent, r.x, r.y, r.width, r.height, 0, depth, InputOutput,
                             visual, mask, &a);
    Register(w, lumo);
    return w;
}
}  // namespace

void Lumo::CreateFrame(const Rect& r) {
    if (!gDisplay) return;
    Point o{};
    if (CurrentPageGrid())
        o = CurrentPageGrid()->origin;
    else
        AssertFailed("frame", 48);
    XSetWindowAttributes a{};
    a.event_mask = kFrameEvents;
    a.background_pixel = FrameColor.pixel;
    unsigned long mask = CWEventMask | CWBackPixel;
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    if (argbVisual) {
        depth = 32;
        visual = argbVisual;
        argbColormap = XCreateColormap(gDisplay, gRoot, argbVisual, AllocNone);
        a.colormap = argbColormap;
        a.background_pixel = 0;
        a.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    const Rect onScreen = ClampXRect(static_cast<int64_t>(r.x) - o.x,
                                     static_cast<int64_t>(r.y) - o.y, r.width, r.height);
    // As for a resize: a frame too large for the server to back is refused
    // with BadAlloc, and the requests on it then fail as on a vanished window.
    XErrorTrap trap;
    frame = XCreateWindow(gDisplay, gRoot, onScreen.x, onScreen.y, onScreen.width, onScreen.height,
                          0, depth, InputOutput, visual, mask, &a);
    NoteFrameCreated(onScreen);
    Register(frame, this);
}

void Lumo::CreateContainer(const Rect& r) {
    if (!gDisplay || !frame) return;
    XSetWindowAttributes a{};
    a.event_mask = kContainerEvents;
    a.background_pixel = FrameColor.pixel;
    unsigned long mask = CWEventMask | CWBackPixel;
    if (argbVisual) {
        a.background_pixel = 0;
        a.border_pixel = 0;
        a.colormap = argbColormap;
        mask |= CWBorderPixel | CWColormap;
    }
    container = XCreateWindow(gDisplay, frame, r.x, r.y, r.width, r.height, 0, CopyFromParent,
                              InputOutput, CopyFromParent, mask, &a);
    Register(container, this);
}

void Lumo::CreateSides(const Rect* rects) {
    if (!gDisplay || !frame) return;
    partsLook = gDecorTheme ? (createdActive ? 1 : 0) : -1;
    // The resize cursors come with the windows (as SetSideCursors sets them).
    const bool height = IsHeightResizable(), width = IsWidthResizable();
    for (int i = 0; i < 4; ++i) {
        Cursor c = i >= 2 ? (height ? gCursors[kVerticalCursor] : None)
                          : (width ? gCursors[kHorizontalCursor] : None);
        const bool exposures = PartWillDrawOnExpose(this, DECOR_LEFT + i);
        sides[i] = CreatePart(this, frame, rects[i],
                              exposures ? kBorderEvents : kBorderEvents & ~ExposureMask,
                              FrameColor.pixel, true, c, PartPicture(this, DECOR_LEFT + i));
        if (exposures) partExposures |= static_cast<uint8_t>(1u << i);
    }
}

void Lumo::CreateCorners(const Rect* rects) {
    if (!gDisplay || !frame) return;
    // The resize cursors come with the windows (as SetCornerCursors sets them).
    const bool both = IsHeightResizable() && IsWidthResizable();
    for (int i = 0; i < 4; ++i) {
        const bool exposures = PartWillDrawOnExpose(this, DECOR_TOP_LEFT + i);
        corners[i] = CreatePart(this, frame, rects[i],
                                exposures ? kBorderEvents : kBorderEvents & ~ExposureMask,
                                FrameColor.pixel, true, both ? gCursors[kTopLeftCursor + i] : None,
                                PartPicture(this, DECOR_TOP_LEFT + i));
        if (exposures) partExposures |= static_cast<uint8_t>(1u << (4 + i));
    }
}

void Lumo::SelectPartExposures(bool ofCorners) {
    if (!gDisplay || !frame || this == gRootLumo) return;
    XErrorTrap trap;
    for (int i = 0; i < 4; ++i) {
        const Window w = ofCorners ? corners[i] : sides[i];
        if (!w) continue;
        const bool want =
            PartDrawsOnExpose(this, ofCorners ? inactiveCornerImages[i] : inactiveSideImages[i]);
        const uint8_t bit = static_cast<uint8_t>(1u << (ofCorners ? 4 + i : i));
        if (want == ((partExposures & bit) != 0)) continue;
        XSelectInput(gDisplay, w, want ? kBorderEvents : kBorderEvents & ~ExposureMask);
        partExposures = static_cast<uint8_t>(want ? partExposures | bit : partExposures & ~bit);
    }
}

void Lumo::CreateEdges(const Rect* rects) {
    if (!gDisplay || !frame) return;
    for (int i = 0; i < 4; ++i)
        edges[i] = CreatePart(this, frame, rects[i], ExposureMask, FrameColor.pixel, true);
}

void Lumo::CreateTitle(const Rect& r) {
    if (!gDisplay || !frame) return;
    titleRect = r;
    // With a title picture set, the bar is created with it (SetTitleImages),
    // or with the active one for a frame created in the focused look.
    auto set = [](const char* s) { return s && *s; };
    Pixmap picture = None;
    titleLook = -1;
    if (createdActive) {
        if (set(TitlebarActiveImage) && gTitleActiveImage)
            picture = gTitleActiveImage->pixmap, titleLook = 1;
    } else if (set(TitlebarImage) && gTitleImage) {
        picture = gTitleImage->pixmap, titleLook = 0;
    }
    titleBar = CreatePart(this, frame, r, kTitleEvents, gPresetColors[kColorDarkGray].pixel, true,
                          None, picture);
    MakeShortTitle();
}

void Lumo::SetSideCursors(bool undefineFirst) {
    if (!gDisplay) return;
    if (undefineFirst)
        for (Window w : sides)
            if (w) XUndefineCursor(gDisplay, w);
    if (IsHeightResizable()) {
        if (sides[2]) XDefineCursor(gDisplay, sides[2], gCursors[kVerticalCursor]);
        if (sides[3]) XDefineCursor(gDisplay, sides[3], gCursors[kVerticalCursor]);
    }
    if (IsWidthResizable()) {
        if (sides[0]) XDefineCursor(gDisplay, sides[0], gCursors[kHorizontalCursor]);
        if (sides[1]) XDefineCursor(gDisplay, sides[1], gCursors[kHorizontalCursor]);
    }
}

void Lumo::SetCornerCursors(bool undefineFirst) {
    if (!gDisplay) return;
    if (undefineFirst)
        for (Window w : corners)
            if (w) XUndefineCursor(gDisplay, w);
    if (!IsHeightResizable() || !IsWidthResizable()) return;
    for (int i = 0; i < 4; ++i)
        if (corners[i]) XDefineCursor(gDisplay, corners[i], gCursors[kTopLeftCursor + i]);
}

// Parts not shown since they were created are unmapped already.
void Lumo::MapBorders() {
    if (!gDisplay || !frame) return;
    const bool border = HasFlag(WF_BORDER), edge = HasFlag(WF_BORDER_EDGE);
    for (int i = 0; i < 4; ++i) {
        for (Window w : {sides[i], corners[i]}) {
            if (!w) continue;
            if (border)
                XMapWindow(gDisplay, w);
            else if (bordersShown)
                XUnmapWindow(gDisplay, w);
        }
        if (!edges[i]) continue;
        if (edge)
            XMapWindow(gDisplay, edges[i]);
        else if (bordersShown)
            XUnmapWindow(gDisplay, edges[i]);
    }
    bordersShown = true;
}

// At the first showing the title bar is the frame's topmost child and the
// buttons stand in its order of creation, so that nothing needs raising;
// when all of the title bar's children are shown, one request maps them.
void Lumo::MapTitle(bool barMapped) {
    if (!gDisplay || !titleBar) return;
    const bool first = !titleShown;
    titleShown = true;
    if (!HasFlag(WF_TITLE)) {
        if (!first) XUnmapWindow(gDisplay, titleBar);
        return;
    }
    const uint32_t buttonFlags[3] = {WF_BUTTON1, WF_BUTTON2, WF_BUTTON3};
    if (first) {
        if (!barMapped) XMapWindow(gDisplay, titleBar);
        bool all = !ctrlButton || HasFlag(WF_CTRLBTN);
        for (int i = 0; i < 3; ++i) all = all && frameButtons[i] && HasFlag(buttonFlags[i]);
        if (all) {
            XMapSubwindows(gDisplay, titleBar);
            for (FrameButton* b : frameButtons) b->mapped = true;
            return;
        }
    } else {
        XMapRaised(gDisplay, titleBar);
    }
    if (ctrlButton) {
        if (HasFlag(WF_CTRLBTN))
            XMapWindow(gDisplay, ctrlButton);
        else if (!first)
            XUnmapWindow(gDisplay, ctrlButton);
    }
    for (int i = 0; i < 3; ++i) {
        if (!frameButtons[i]) continue;
        if (HasFlag(buttonFlags[i]))
            frameButtons[i]->Map();
        else
            frameButtons[i]->Unmap();
    }
}

// A frame that shrinks away is unmapped at its effect's end; one that was
// still growing is put at its place first.
void Lumo::UnmapFrameWindow() {
    if (!frame || FrameEffectUnmaps(frame)) return;
    StopFrameEffect(frame, EffectStop::Restore);
    XUnmapWindow(gDisplay, frame);
}

void Lumo::UnmapFrame(bool withTransients) {
    mapped = false;
    if (!clientLost && gDisplay && client && withdrawn) {
        // A released client was unmapped already (and no longer reports to
        // us): only the frame goes, without asking for the client's mask.
        XErrorTrap trap;
        UnmapFrameWindow();
    } else if (!clientLost && gDisplay && client) {
        XErrorTrap trap;
        XWindowAttributes a;
        if (ReadWindowAttributes(client, &a)) {
            // Our own unmap must not come back as the client's withdrawal.
            XSelectInput(gDisplay, client,
                         a.your_event_mask & ~(StructureNotifyMask | SubstructureNotifyMask));
            XUnmapWindow(gDisplay, client);
            XSelectInput(gDisplay, client, a.your_event_mask);
            UnmapFrameWindow();
        }
    }
    NotifyWindowChanged(this, WindowChange::Unmapped);
    if (previewWindow && gDisplay) {
        XUnmapWindow(gDisplay, previewWindow);
        previewShown = false;
    }
    if (!withTransients) return;
    for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next)
        if (n->item->shown && n->item != this) n->item->UnmapFrame(true);
}

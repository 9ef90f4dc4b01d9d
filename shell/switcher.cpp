/*
 * Shows the windows to choose from as a list, an icon grid or live thumbnails in one popup. The
 * constructor settles the grid's measures and makes the popup, its label and its drawing contexts;
 * CreateWindows fills the popup for one showing and DestroyWindows empties it. The entry vectors
 * run in parallel under the index of the order taken at the start of the showing. Meanwhile the
 * frames on the desktop are dimmed and marked so that other code leaves their opacity alone, which
 * DestroyWindows has to undo. A closing animation can outlast DestroyWindows, so its last step
 * carries its own copies of the window ids.
 */
#include "shell/switcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/font_slots.h"
#include "widgets/frame_button.h"
#include "widgets/map_effect.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_ops.h"
#include "widgets/text_draw.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

Switcher* gSwitcher = nullptr;

namespace {

// One eighth: the frames behind the switcher; the marked one is opaque.
constexpr uint32_t kDimmedOpacity = 536870912;
// Rows of 600 pixels with 6 on either side; CreateWindows repeats the 6 and the 600 when it places
// the entries.
constexpr int kListWidth = 612;
constexpr int kListRow = 36;

// Before the root window has its record, the screen rectangle stands in for it.
int32_t RootWidth() {
    return gRootLumo ? static_cast<int32_t>(gRootLumo->frameRect.width)
                     : static_cast<int32_t>(gScreenRect.width);
}
int32_t RootHeight() {
    return gRootLumo ? static_cast<int32_t>(gRootLumo->frameRect.height)
                     : static_cast<int32_t>(gScreenRect.height);
}

}  // namespace

// Further calls keep the queue that exists. CreateWindows hands it to the opening animation, while
// the closing one does not use it.
void CreateSwitcherTimerQueue() {
    if (!gSwitcherTimer) gSwitcherTimer = new Timer;
}

// The order is the focus history, the shown windows that take no focus, the minimised ones with
// the latest first, and last the minimised ones that take no focus. Each addition after the focus
// history is checked against the list, so a window already in it is not entered again.
std::vector<Lumo*> SwitcherOrder() {
    std::vector<Lumo*> order;
    for (ListNode<Lumo>* n = gFocusMgr.mapped.head; n; n = n->next)
        if (n->item && n->item != gRootLumo) order.push_back(n->item);
    // Windows that take no focus are in no focus list: the shown ones
    // follow the focus history, the minimised ones the minimised list.
    auto noFocus = [&order](bool minimised) {
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
            Lumo* l = n->item;
            if (l == gRootLumo || !l->HasFlag(WF_NO_FOCUS)) continue;
            if (TransientNotMinimizable && l->HasFlag(WF_TRANSIENT)) continue;
            const bool min = (l->state & WS_MINIMIZED) != 0;
            // The first pass takes only windows that are really mapped; in the second, being
            // minimised is enough.
            if (min != minimised || (!min && !l->mapped)) continue;
            if (std::find(order.begin(), order.end(), l) == order.end()) order.push_back(l);
        }
    };
    noFocus(false);
    // The minimised list runs oldest first.
    for (ListNode<Lumo>* n = gFocusMgr.unmapped.tail; n; n = n->prev)
        if (n->item && n->item != gRootLumo &&
            std::find(order.begin(), order.end(), n->item) == order.end())
            order.push_back(n->item);
    noFocus(true);
    return order;
}

// n is the lower edge of row i within the list. The list stays at 36 until that edge reaches the
// middle of the screen, and from then on the row's centre is held on the middle. With a height of
// 720, row 9 has n = 366 and the offset 360 + 18 - 366 = 12, and row 10 has -24.
std::vector<int32_t> ScrolledListOffsets(int count, int screenHeight) {
    std::vector<int32_t> offsets(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        const int n = 6 + kListRow * (i + 1);
        offsets[i] = n >= screenHeight / 2 ? screenHeight / 2 + 18 - n : 36;
    }
    return offsets;
}

Switcher::Switcher() {
    const int32_t sw = RootWidth();
    const int32_t dh = ZorDesktopHeight > 0 ? ZorDesktopHeight : RootHeight();
    if (!SwitcherVertical && ThumbSize != 0) {
        int32_t width = SwitcherWidth > 0 ? SwitcherWidth : sw / 2;
        int32_t item = SwitcherItemWidth > 0 ? SwitcherItemWidth : width / 4 - 20;
        if (width > sw) width = sw;
        if (item > width / 3) item = width / 3;
        // Keeps the divisions by item below from dividing by zero.
        if (item < 1) item = 1;
        int32_t perRow = (width - 20) / item;
        const int64_t n = static_cast<int64_t>(SwitcherOrder().size());
        // Widens the popup in steps of 50 up to the root's width, and only then shrinks the items.
        // On a root of 1920 x 1080 with no sizes configured, width is 960, item 220 and perRow 4,
        // with room for 4 * 1080 / 230 = 18 windows. A nineteenth widens it in four steps to 1160,
        // where 5 per row make room for 23.
        while (n > static_cast<int64_t>(perRow) * dh / (item + 10)) {
            if (sw > width) {
                width += 50;
            } else if (item > 50) {
                item -= 20;
            } else {
                // Neither a wider popup nor smaller items are left to try, so GetMode will answer
                // kIcons from now on.
                fallback = true;
                break;
            }
            if (width > sw && item < 50) {
                fallback = true;
                break;
            }
            perRow = (width - 20) / item;
            if (perRow < 1) perRow = 1;
        }
        if (fallback) {
            width = 440;
            item = 50;
            // Eight cells of 50 take 400 of the 420 pixels between the margins.
            perRow = 8;
        }
        switcherWidth = width;
        itemSize = item;
        // At least 1, because CreateWindows divides by it.
        itemsPerRow = perRow > 0 ? perRow : 1;
    } else {
        itemsPerRow = 8;
    }
    labelLeft = labelTop = 10;
    labelWidth = switcherWidth - 20;
    labelHeight = 30;
    XRectangle ext{};
    GetTextExtents(FONT_TITLE, "j", 1, &ext);
    int threshold = 27;
    if (ext.height >= 27) {
        labelHeight = ext.y + ext.height + 4;
        threshold = ext.y + ext.height + 1;
    }
    // A small icon can raise the label as well: with letters lower than 27 and IconSizeSmall 32,
    // the label becomes 36 high instead of 30.
    if (IconSizeSmall >= threshold) labelHeight = IconSizeSmall + 4;
    if (!gDisplay) return;

    XSetWindowAttributes a{};
    a.background_pixel = SwitcherColor.pixel;
    a.override_redirect = True;
    a.event_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask;
    // The size is only a start, and the window stays unmapped; each showing gives it its real
    // place and size.
    window = XCreateWindow(gDisplay, gRoot, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    if (!SwitcherVertical) {
        a.event_mask = ExposureMask;
        labelWindow =
            XCreateWindow(gDisplay, window, labelLeft - 1, 0,
                          static_cast<unsigned>(labelWidth > 0 ? labelWidth : 1),
                          static_cast<unsigned>(labelHeight), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    }
    gc_ = CreateCopyGC(window);
    XGCValues v{};
    // With GXxor, drawing the same outline a second time removes it. The foreground is white xor
    // black, so those two pixel values change into each other, and IncludeInferiors lets the lines
    // run across child windows.
    v.function = GXxor;
    v.foreground = WhitePixel(gDisplay, DefaultScreen(gDisplay)) ^
                   BlackPixel(gDisplay, DefaultScreen(gDisplay));
    v.subwindow_mode = IncludeInferiors;
    v.line_width = 4;
    v.line_style = LineOnOffDash;
    v.graphics_exposures = False;
    xorGc_ = XCreateGC(gDisplay, gRoot,
                       GCFunction | GCForeground | GCSubwindowMode | GCLineWidth | GCLineStyle |
                           GCGraphicsExposures,
                       &v);
    SetSwitcherBackground();
    if (!OneClickRun) {
        // The theme's close image gives the button its size.
        int bw = 16, bh = 14;
        if (MzImage* t = gDecorTheme ? gDecorTheme->GetImage(DECOR_CLOSE, 0) : nullptr;
            t && t->width > 0 && t->height > 0) {
            bw = t->width;
            bh = t->height;
        }
        closeButton = new FrameButton3(
            nullptr, window, Rect{0, 0, static_cast<uint32_t>(bw), static_cast<uint32_t>(bh)});
        closeButton->SetKind(FB_CLOSE);
    }
}

Switcher::~Switcher() {
    if (created) DestroyWindows();
    // DestroyWindows may just have started a closing animation whose last step still uses the
    // window. It is brought to its end here, before the window is destroyed.
    if (window) EndWindowMapEffect(window, true);
    delete closeButton;
    closeButton = nullptr;
    if (background) background->SetBackground(0);
    ReleaseImage(&background);
    ReleaseImage(&fileImage_);
    if (!gDisplay) return;
    if (gc_) XFreeGC(gDisplay, gc_);
    if (xorGc_) XFreeGC(gDisplay, xorGc_);
    XErrorTrap trap;
    if (labelWindow) {
        ForgetTextDrawable(labelWindow);
        XDestroyWindow(gDisplay, labelWindow);
    }
    if (window) {
        ForgetTextDrawable(window);
        XDestroyWindow(gDisplay, window);
    }
}

// The vertical list takes precedence over ThumbSize, and the fallback found by the constructor
// turns thumbnails into icons.
Switcher::Mode Switcher::GetMode() const {
    if (SwitcherVertical) return kList;
    if (ThumbSize != 0 && !fallback) return kThumbnails;
    return kIcons;
}

// Checks the measures fixed at construction against the windows there are now. With 5 per row, a
// height of 1080 and itemSize + gridTop of 230, up to 5400 / 230 = 23 windows fit.
bool Switcher::AllWindowsFit() const {
    const int64_t dh = ZorDesktopHeight > 0 ? ZorDesktopHeight : RootHeight();
    const int64_t n = static_cast<int64_t>(SwitcherOrder().size());
    return static_cast<int64_t>(itemsPerRow) * dh / (itemSize + gridTop) >= n;
}

// Zero is refused because a slot holds 0 until its window is made.
int Switcher::EntryOf(Window w) const {
    if (!w) return -1;
    for (size_t i = 0; i < entryWindows.size(); ++i)
        if (entryWindows[i] == w) return static_cast<int>(i);
    return -1;
}

void Switcher::CreateWindows(bool pointerMode) {
    if (!gDisplay || !window) return;
    // The hiding of the last showing ends first, with its unmap.
    EndWindowMapEffect(window, true);
    entryLumos = SwitcherOrder();
    entryCount = static_cast<int32_t>(entryLumos.size());
    const Mode mode = GetMode();
    // Rounds up: 9 entries at 8 per row need 2 rows, and no entries need none.
    const int rows = (entryCount + itemsPerRow - 1) / itemsPerRow;
    int32_t width, height;
    if (mode == kList) {
        width = kListWidth;
        height = kListRow * entryCount + 12;
    } else {
        width = switcherWidth;
        height = itemSize * rows + gridTop + labelTop + labelHeight;
    }

    if (!gRootLumo) AssertFailed("switcher", 298);
    const int32_t sw = RootWidth(), sh = RootHeight();
    int32_t x = (sw - width) / 2, y = (sh - height) / 2;
    scrolled = false;
    entryOffsets.clear();
    if (mode == kList && height > sh) {
        y = 36;
        scrolled = true;
        entryOffsets = ScrolledListOffsets(entryCount, sh);
    }
    if (pointerMode) {
        Window r, c;
        int px = 0, py = 0, wx, wy;
        unsigned m;
        // When the pointer cannot be queried on this screen, the popup keeps its centred place.
        if (XQueryPointer(gDisplay, gRoot, &r, &c, &px, &py, &wx, &wy, &m)) {
            x = px;
            y = py;
            // A popup that would pass the root's edge is pulled back inside the work area. With
            // root and work area 1920 wide, the pointer at 1700 and a width of 440, x becomes
            // 1478. The lower limit of 2 is applied last, so a popup too large for the screen
            // keeps its upper left corner in view.
            if (x + width >= sw - 2) x = static_cast<int32_t>(gWorkArea.width) - 2 - width;
            if (x < 2) x = 2;
            if (y + height >= sh - 2) y = static_cast<int32_t>(gWorkArea.height) - 2 - height;
            if (y < 2) y = 2;
        }
    }
    rect = Rect{x, y, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};

    if (mode != kList && labelWindow) {
        XMoveResizeWindow(gDisplay, labelWindow, labelLeft - 1, itemSize * rows + labelTop,
                          static_cast<unsigned>(labelWidth > 0 ? labelWidth : 1),
                          static_cast<unsigned>(labelHeight));
        XMapWindow(gDisplay, labelWindow);
    }
    int left = gridLeft;
    // Centres a single row that is not full: 3 entries of 50 in a width of 440 start at (440 - 150
    // - 3) / 2 + 3 = 146.
    if (entryCount < itemsPerRow) left = (width - entryCount * itemSize - 3) / 2 + 3;

    XSetWindowAttributes a{};
    a.background_pixel = SwitcherColor.pixel;
    a.border_pixel = SwitcherActiveColor.pixel;
    a.override_redirect = True;
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   EnterWindowMask | LeaveWindowMask | PointerMotionMask | Button1MotionMask |
                   ButtonMotionMask | ExposureMask;
    entryWindows.assign(entryCount, 0);
    entryRects.assign(entryCount, Rect{});
    // Outside thumbnail mode this vector is empty, so it may be indexed only in that mode.
    entryPictures.assign(mode == kThumbnails ? entryCount : 0, 0);
    XErrorTrap trap;
    for (int i = 0; i < entryCount; ++i) {
        Lumo* l = entryLumos[i];
        int ex, ey, ew, eh;
        if (mode == kList) {
            ex = 6, ey = 6 + kListRow * i, ew = 600, eh = kListRow;
        } else {
            // Each cell leaves 5 pixels on every side, so an itemSize of 50 gives an entry of 40.
            ex = left + (i % itemsPerRow) * itemSize + 5;
            ey = (i / itemsPerRow) * itemSize + gridTop + 5;
            ew = eh = itemSize - 10;
            if (mode == kThumbnails) {
                int32_t size[2] = {itemSize, itemSize};
                // size goes in as the cell and is read back as the scaled extent. The proportions
                // come from the client or the frame, whichever of the two is redirected.
                l->CalcThumbnailScale(
                    size, itemSize,
                    l->redirectedWindow == l->client ? l->clientRect : l->frameRect);
                ew = size[0] - 10;
                eh = size[1] - 10;
            }
        }
        if (ew < 1) ew = 1;
        if (eh < 1) eh = 1;
        Window e =
            XCreateWindow(gDisplay, window, ex, ey, static_cast<unsigned>(ew),
                          static_cast<unsigned>(eh), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask, &a);
        entryWindows[i] = e;
        entryRects[i] = Rect{ex, ey, static_cast<uint32_t>(ew), static_cast<uint32_t>(eh)};
        // Every window with a live picture (the compositing manager
        // redirects it) gets its entry picture, whatever its depth.
        if (mode == kThumbnails && l->framePicture) {
            XRenderPictureAttributes pa{};
            pa.subwindow_mode = IncludeInferiors;
            XRenderPictFormat* f =
                XRenderFindVisualFormat(gDisplay, DefaultVisual(gDisplay, DefaultScreen(gDisplay)));
            // Without a matching format the picture stays 0, which DestroyWindows skips when it
            // frees them.
            if (f) entryPictures[i] = XRenderCreatePicture(gDisplay, e, f, CPSubwindowMode, &pa);
            l->switcherPicture = entryPictures[i];
        }
        XMapRaised(gDisplay, e);
    }

    // The background is taken while the switcher is still unmapped: a picture
    // of the screen under it must not show the switcher itself.
    SetSwitcherBackground();
    const XRectangle r{static_cast<short>(x), static_cast<short>(y),
                       static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
    if (SwitcherMapStyle && SwitcherMapSpeed > 0) {
        // The steps run from the switcher's loop; the last one is r.
        XMoveResizeWindow(gDisplay, window, x, y, 1, 1);
        XMapRaised(gDisplay, window);
        // At the pointer style 6 replaces the configured one, but only when a style is configured
        // at all. atPointer is kept so that the closing uses the same style.
        AnimateWindowMap(window, r, true, pointerMode ? 6 : SwitcherMapStyle, SwitcherMapSpeed, {},
                         gSwitcherTimer);
    } else {
        XMoveResizeWindow(gDisplay, window, x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XMapRaised(gDisplay, window);
    }

    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        if (!n->item || n->item == gRootLumo) continue;
        // Read before the frame is dimmed, while the dimming value has not yet been written.
        n->item->ReadClientOpacity();
        n->item->SetFrameOpacity(kDimmedOpacity);
        // The frame look must not write its own opacity over it meanwhile.
        n->item->dragOpacityActive = true;
    }
    marked = nullptr;
    created = true;
    atPointer = pointerMode;
}

void Switcher::DestroyWindows() {
    if (!gDisplay) return;
    XErrorTrap trap;
    HideCloseButton();
    // The windows' records hold the same picture ids, so they are cleared before the pictures are
    // freed.
    for (Lumo* l : entryLumos)
        if (l) l->switcherPicture = 0;
    for (Picture p : entryPictures)
        if (p) XRenderFreePicture(gDisplay, p);
    // The entries shrink with the switcher and go with its unmap, which
    // follows the hiding's last step (run from the main loop's timers).
    MapEffectEnd unmap = [w = window, entries = entryWindows] {
        // This step can run long after DestroyWindows has returned and cleared its vectors, so it
        // works on captured copies and needs an error trap of its own.
        XErrorTrap trap;
        if (w) XUnmapWindow(gDisplay, w);
        for (Window e : entries) {
            ForgetTextDrawable(e);
            XDestroyWindow(gDisplay, e);
        }
    };
    if (window && rect.width > 0 && SwitcherMapStyle && SwitcherMapSpeed > 0) {
        const XRectangle r{static_cast<short>(rect.x), static_cast<short>(rect.y),
                           static_cast<unsigned short>(rect.width),
                           static_cast<unsigned short>(rect.height)};
        AnimateWindowMap(window, r, false, atPointer ? 6 : SwitcherMapStyle, SwitcherMapSpeed,
                         std::move(unmap));
    } else {
        // Without an animation, an effect that is still running is ended first, and then the same
        // closing step runs at once.
        EndWindowMapEffect(window, true);
        unmap();
    }
    entryPictures.clear();
    entryWindows.clear();
    entryRects.clear();
    entryOffsets.clear();
    entryLumos.clear();
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next)
        if (Lumo* l = n->item; l && l != gRootLumo) {
            // The mark is taken off first, since it keeps the frame look from writing the opacity
            // that the calls below are to bring back.
            l->dragOpacityActive = false;
            // A frame without an opacity of its own gets the decoration's.
            if (l->HasFlag(WF_OPACITY) || l->hasOwnOpacity)
                l->ApplyOpacity();
            else
                l->UpdateDecoHash(true);
        }
    // These refer to the showing that has just ended, so they are dropped with it. created tells
    // the destructor that nothing is left to close.
    marked = outlined_ = previewed_ = nullptr;
    created = false;
    atPointer = false;
}

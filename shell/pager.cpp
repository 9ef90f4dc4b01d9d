/*
 * Builds, shows, hides and tears down the pager's windows, and converts between desktop and
 * page-area coordinates. CreatePager drives a change of pager: it parks the miniature windows on
 * the root, unmaps and deletes the old object, constructs a new one from PagerGeometry, maps it
 * and brings the miniatures back. The constructor settles on a maximised, embedded or free form,
 * and the frame's parent, size, title and effects follow from that choice. The page area is a
 * child of the frame and the visible area a child of the page area, so they live and die with the
 * frame. Page size and gPaging's top-left page give the scale of the conversions.
 */
#include "shell/pager.h"

#include <X11/Xutil.h>

#include <vector>

#include "config/named_menus.h"
#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/menu_builders.h"
#include "shell/pager_geometry.h"
#include "shell/paging.h"
#include "shell/taskbar.h"
#include "widgets/composite_hints.h"
#include "widgets/deferred_picture.h"
#include "widgets/frame_button.h"
#include "widgets/map_effect.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/placement.h"

// Null while UsePager is off. CreatePager deletes the object and makes another, so a pointer to it
// must not be kept across that call.
Pager* gPager = nullptr;

namespace {
// The window code reads the pager through its panel record.
[[maybe_unused]] const bool kPagerPanelSourceSet = (
    gPagerPanelSource = []() -> PagerPanel* { return gPager; }, true);
}  // namespace

namespace {

constexpr long kFrameEvents = KeyPressMask | KeyReleaseMask | ExposureMask | VisibilityChangeMask;
// ExposureMask is absent because the title shows nothing but its window background, which the X
// server repaints by itself.
constexpr long kTitleEvents =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask;
constexpr long kPageAreaEvents =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask;
// Button 1 drags the visible area: its motion is selected with button 3's.
constexpr long kVisibleAreaEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                    ButtonReleaseMask | Button1MotionMask | Button3MotionMask |
                                    ExposureMask;
// The maximised pager's opacity: 90 %.
constexpr unsigned long kMaximizedOpacity = 3865470566ul;

// Both values are at least 1, even before gPaging exists, so callers may divide by them.
IntPair Grid() {
    if (!gPaging) return IntPair{1, 1};
    return IntPair{gPaging->columns > 0 ? gPaging->columns : 1,
                   gPaging->rows > 0 ? gPaging->rows : 1};
}

Window CreateChild(Window parent, const Rect& r, unsigned long pixel, long events,
                   bool overrideRedirect) {
    XSetWindowAttributes a{};
    a.background_pixel = pixel;
    a.override_redirect = overrideRedirect;
    a.event_mask = events;
    // X requests carry positions and sizes in 16 bits, so the rectangle is clamped before it
    // reaches the server.
    const Rect c = ClampXRect(r.x, r.y, r.width, r.height);
    return XCreateWindow(gDisplay, parent, c.x, c.y, c.width, c.height, 0, CopyFromParent,
                         InputOutput, CopyFromParent,
                         CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
}

}  // namespace

IntPair CalcPageSize(IntPair requested, IntPair grid) {
    return CalcPageAreaSize(requested.first, requested.second, grid.first, grid.second,
                            DesktopWidth(), DesktopHeight(), EmbeddedPager);
}

Rect CalcMaximizedPagerRect() {
    // The root window's own frame is preferred, and a zero width or height in it falls back to the
    // screen's value separately.
    const Rect root = gRootLumo ? gRootLumo->frameRect : gScreenRect;
    const int sw = static_cast<int>(root.width ? root.width : gScreenRect.width);
    const int sh = static_cast<int>(root.height ? root.height : gScreenRect.height);
    const IntPair g = Grid();
    return CalcMaximizedPageArea(sw, sh, g.first, g.second, DesktopWidth(), DesktopHeight(),
                                 EmbeddedPager);
}

bool IsMaximizedGeometry(const GeometrySpec& g) {
    return IsMaximizedSize(g.width, g.height, CalcMaximizedPagerRect());
}

// A window counts by its single reference point, not by overlap, so one that straddles two pages
// is not counted for each page it touches. The root window is left out, and color may be null.
int CountPageWindows(const Rect& r, unsigned long* color) {
    int n = 0;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next) {
        Lumo* l = node->item;
        if (l == gRootLumo) continue;
        if (PointInRect(ReferencePoint(l->frameRect), r)) ++n;
    }
    if (color) *color = n > 0 ? gBlackColor.pixel : gPresetColors[kColorDarkGray].pixel;
    return n;
}

bool Pager::IsFree() const { return !maximized && !embedded; }

Pager::Pager(const GeometrySpec& g) : geometry(g) {
    // The menu is built once, with the first pager that has a display. Destroy leaves it alone, so
    // later pagers find it ready.
    if (!gPagerMenu && gDisplay) {
        DeferScalablePictures later;  // decoded when the menu shows them
        gPagerMenu = BuildMenu(gPagerMenuItems, gRootLumo);
    }
    // Tested before EmbeddedPager, so a geometry of the maximised size wins over embedding. The
    // test looks at width and height, not at the position.
    maximized = IsMaximizedGeometry(geometry);
    const IntPair grid = Grid();
    if (maximized) {
        // The frame adds 3 pixels on the left and right, 16 above the page area and 3 below: a 200
        // x 100 area gets a 206 x 119 frame. The sums are made in 64 bits so that they cannot wrap
        // before the clamp.
        frameRect = ClampXRect(geometry.x, geometry.y, int64_t{geometry.width} + 6,
                               int64_t{geometry.height} + 19);
    } else if (EmbeddedPager && gTaskbar && gTaskbar->pagerWindow) {
        embedded = true;
        const uint32_t w =
            static_cast<uint32_t>(gTaskbar->pagerWidth > 0 ? gTaskbar->pagerWidth : 1);
        const uint32_t h =
            static_cast<uint32_t>(gTaskbar->pagerHeight > 0 ? gTaskbar->pagerHeight : 1);
        // The embedded frame fills the taskbar's pager window, so its position is relative to that
        // window and the configured one is dropped.
        geometry.x = geometry.y = 0;
        geometry.width = w;
        geometry.height = h;
        frameRect = Rect{0, 0, w, h};
    } else {
        const IntPair s = CalcPageSize(
            IntPair{static_cast<int32_t>(geometry.width), static_cast<int32_t>(geometry.height)},
            grid);
        geometry.width = static_cast<uint32_t>(s.first > 0 ? s.first : 1);
        geometry.height = static_cast<uint32_t>(s.second > 0 ? s.second : 1);
        // A gravity of -2 counts the position from the far edge. On a desktop 1920 wide, a page
        // area of 200 with x = -10 ends up at 1920 - 200 - 10 = 1710.
        if (geometry.xGravity == -2) geometry.x += DesktopWidth() - s.first;
        if (geometry.yGravity == -2) geometry.y += DesktopHeight() - s.second;
        CalcPosition();
    }
    // Integer division drops the remainder: 203 pixels over 2 columns gives cells of 101 and
    // leaves one pixel over. The lower bound of 1 below matters because DrawPageNumber divides by
    // these sizes.
    pageWidth = static_cast<int32_t>(geometry.width) / grid.first;
    pageHeight = static_cast<int32_t>(geometry.height) / grid.second;
    if (pageWidth < 1) pageWidth = 1;
    if (pageHeight < 1) pageHeight = 1;
    // Without a display the object still carries its geometry and page size, but its window
    // handles stay 0, which the drawing and mapping methods check.
    if (!gDisplay) return;
    // The GC has to exist before CreateTitle, which fills the title pixmap with it.
    gc = CreateCopyGC(gRoot);
    XErrorTrap trap;
    if (embedded)
        frameWindow =
            CreateChild(gTaskbar->pagerWindow, frameRect, PagerColor.pixel, kFrameEvents, true);
    if (!embedded) {
        frameWindow = CreateChild(gRoot, frameRect, PagerColor.pixel, kFrameEvents, true);
        unsigned long opacity = PagerOpacity;
        // A fully opaque setting stays as it is; any other value is replaced by the fixed opacity
        // when maximised.
        if (maximized && PagerOpacity != 0xFFFFFFFFu) opacity = kMaximizedOpacity;
        SetCompositeHints(frameWindow, XA_NET_WM_WINDOW_TYPE_DOCK, PagerShadow, opacity,
                          PagerFadeShow, PagerFadeHide);
        CreateTitle();
    }
    const Rect area{embedded ? 0 : 3, embedded ? 0 : 16, geometry.width, geometry.height};
    pageAreaWindow = CreateChild(frameWindow, area, PagerColor.pixel, kPageAreaEvents, false);
    // Must follow the creation of the page area, since ChooseBackground returns at once without
    // that window. It also relies on the form, geometry and page size settled above.
    ChooseBackground();
    if (!maximized) {
        const int b = embedded && !currentPageImage ? 1 : 0;
        // The window is kept within its cell. With cells 100 wide it is 99 without a border, or 98
        // plus a one-pixel border on each side, which makes 100.
        const Rect v{0, 0, static_cast<uint32_t>(pageWidth - b - 1 > 0 ? pageWidth - b - 1 : 1),
                     static_cast<uint32_t>(pageHeight - b - 1 > 0 ? pageHeight - b - 1 : 1)};
        visibleAreaWindow =
            CreateChild(pageAreaWindow, v, PagerActiveColor.pixel, kVisibleAreaEvents, false);
        if (b) {
            XSetWindowBorderWidth(gDisplay, visibleAreaWindow, static_cast<unsigned>(b));
            XSetWindowBorder(gDisplay, visibleAreaWindow, gPresetColors[kColorRed].pixel);
        }
        if (currentPageImage) currentPageImage->SetBackground(visibleAreaWindow);
    }
    // The children are mapped here but stay unseen until Map maps the frame above them.
    if (titleWindow) XMapWindow(gDisplay, titleWindow);
    XMapWindow(gDisplay, pageAreaWindow);
    if (visibleAreaWindow) XMapWindow(gDisplay, visibleAreaWindow);
    if (maximized && !OneClickRun) {
        // The close button of the pointed miniature; the theme's image size
        // comes with the button's own drawing.
        closeButton = new FrameButton3(nullptr, frameWindow, Rect{0, 0, 16, 14});
        closeButton->SetKind(FB_CLOSE);
    }
}

void Pager::CalcPosition() {
    // With UseTaskbar off, CalcFreePagerPosition gets an empty work area and position -1. With it
    // on but no taskbar created yet, the whole screen stands in as the work area.
    Rect work{};
    int position = -1;
    if (UseTaskbar && gTaskbar) {
        if (TaskbarAutoHide)
            gTaskbar->GetAutoHideWorkArea(&work);
        else
            gTaskbar->GetWorkArea(&work);
        position = gTaskbar->position;
    } else if (UseTaskbar) {
        work = gScreenRect;
    }
    const int sw = static_cast<int>(gScreenRect.width), sh = static_cast<int>(gScreenRect.height);
    const Point p = CalcFreePagerPosition(geometry, work, position, sw, sh);
    // Inside X's 16-bit positions and sizes, whatever the grid asks.
    frameRect = ClampXRect(p.x, p.y, int64_t{geometry.width} + 6, int64_t{geometry.height} + 19);
}

Pager::~Pager() { Destroy(); }

// Can be called again after it has run, because every handle is cleared once released. Without a
// display it returns before touching anything.
void Pager::Destroy() {
    if (!gDisplay) return;
    if (mapped) Unmap();
    // Unmap may have just started a hiding animation whose last step uses this object and its
    // frame, so it has to finish while both still exist.
    EndWindowMapEffect(frameWindow, true);
    // The button was made on frameWindow, so it goes before the frame is destroyed beneath it.
    delete closeButton;
    closeButton = nullptr;
    XErrorTrap trap;
    if (frameWindow) {
        // The text drawing lets go of each window while its id is still valid. Destroying the
        // frame then takes its subwindows along.
        for (Window w : {titleWindow, pageAreaWindow, visibleAreaWindow, frameWindow})
            if (w) ForgetTextDrawable(w);
        XDestroyWindow(gDisplay, frameWindow);
    }
    frameWindow = titleWindow = pageAreaWindow = visibleAreaWindow = 0;
    ReleaseImage(background);
    ReleaseImage(currentPageImage);
    background = currentPageImage = nullptr;
    for (Pixmap* p : {&titlePixmap, &gradientPixmap}) {
        if (*p) XFreePixmap(gDisplay, *p);
        *p = 0;
    }
    if (gc) XFreeGC(gDisplay, gc);
    gc = nullptr;
}

bool Pager::IsPagerWindow(Window w) const {
    // The test for a nonzero w matters: a maximised pager has no visible area, so its handle is 0
    // and would match a null window.
    return w && (w == frameWindow || w == pageAreaWindow || w == visibleAreaWindow ||
                 (titleWindow && w == titleWindow));
}

void Pager::Map() {
    if (!gDisplay || !frameWindow) return;
    XErrorTrap trap;
    // A hiding still running ends first, with its unmap.
    EndWindowMapEffect(frameWindow, true);
    const bool effect = IsFree() && PagerMapStyle && PagerMapSpeed >= 1;
    // Shrunk before it is mapped, so the full-size frame does not flash up ahead of the animation.
    // The callback given to AnimateWindowMap restores the real position and size.
    if (effect) XResizeWindow(gDisplay, frameWindow, 1, 1);
    if (embedded && gTaskbar && gTaskbar->pagerWindow) XMapWindow(gDisplay, gTaskbar->pagerWindow);
    // Stacked before mapping, so the frame appears at its proper level from the start.
    Raise();
    XMapWindow(gDisplay, frameWindow);
    if (effect) {
        const XRectangle r{static_cast<short>(frameRect.x), static_cast<short>(frameRect.y),
                           static_cast<unsigned short>(frameRect.width),
                           static_cast<unsigned short>(frameRect.height)};
        AnimateWindowMap(frameWindow, r, true, PagerMapStyle, PagerMapSpeed, [this] {
            XErrorTrap t;
            XMoveResizeWindow(gDisplay, frameWindow, frameRect.x, frameRect.y, frameRect.width,
                              frameRect.height);
        });
    }
    UpdateVisibleArea();
    if (PagerMultiDesktop && !maximized) {
        // Files dropped on a page go to that page's desktop folder.
        for (Window w : {frameWindow, pageAreaWindow, visibleAreaWindow})
            if (w) SetXdndAware(w);
        if (embedded && gTaskbar && gTaskbar->pagerWindow) SetXdndAware(gTaskbar->pagerWindow);
    }
    // With OneClickRun the miniatures carry their own close buttons; otherwise the constructor has
    // made a single shared one.
    if (maximized && OneClickRun) {
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
            if (n->item->mapped && n->item->miniature) n->item->miniature->PlaceCloseButton();
    }
    mapped = true;
}

void Pager::Unmap() {
    if (!gDisplay || !frameWindow) return;
    XErrorTrap trap;
    if (EmbeddedPager && gTaskbar && gTaskbar->pagerWindow)
        XUnmapWindow(gDisplay, gTaskbar->pagerWindow);
    if (maximized && OneClickRun) {
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
            if (n->item->miniature) n->item->miniature->HideCloseButton();
    }
    // Cleared before the animation starts, so the pager already counts as hidden while its frame
    // is still shrinking.
    mapped = false;
    // The unmap follows the hiding's last step; the focus goes to what the
    // pointer is over once the pager has gone.
    const bool effect = IsFree() && PagerMapStyle && PagerMapSpeed >= 1;
    // The form and the effect are captured by value, so the last step acts on what held when the
    // hiding began, even if the settings change meanwhile.
    const bool free = IsFree();
    MapEffectEnd unmap = [this, effect, free] {
        XErrorTrap t;
        XUnmapWindow(gDisplay, frameWindow);
        // The animation leaves the frame at another size. It is put back here because Map does not
        // resize the frame when it runs without an effect.
        if (effect)
            XMoveResizeWindow(gDisplay, frameWindow, frameRect.x, frameRect.y, frameRect.width,
                              frameRect.height);
        if (free) gDesktop.FocusUnderPointer(true);
    };
    if (effect) {
        const XRectangle r{static_cast<short>(frameRect.x), static_cast<short>(frameRect.y),
                           static_cast<unsigned short>(frameRect.width),
                           static_cast<unsigned short>(frameRect.height)};
        AnimateWindowMap(frameWindow, r, false, PagerMapStyle, PagerMapSpeed, std::move(unmap));
    } else {
        // A showing still in progress is ended first, so that its last step does not run after the
        // unmap.
        EndWindowMapEffect(frameWindow, true);
        unmap();
    }
}

void Pager::Raise() {
    if (!gDisplay || !frameWindow) return;
    XErrorTrap trap;
    if (OnTopPager) {
        XRaiseWindow(gDisplay, frameWindow);
        return;
    }
    if (embedded) return;
    if (!gDesktop.focusHolder) return;
    // XRestackWindows leaves the first window where it is and puts the second directly beneath it,
    // so the pager ends up just under focusHolder.
    Window order[2] = {gDesktop.focusHolder, frameWindow};
    XRestackWindows(gDisplay, order, 2);
}

void Pager::Lower() {
    if (gDisplay && frameWindow) XLowerWindow(gDisplay, frameWindow);
}

// Applies to the free pager alone. Geometry has not changed, so CalcPosition yields the same size
// and a plain move is enough.
void Pager::Move() {
    if (EmbeddedPager || embedded || maximized || !gDisplay || !frameWindow) return;
    CalcPosition();
    XErrorTrap trap;
    XMoveWindow(gDisplay, frameWindow, frameRect.x, frameRect.y);
}

Pager* CreatePager(bool update) {
    std::vector<Window> saved;
    if (gPager) {
        if (gDisplay && gPager->pageAreaWindow) {
            XErrorTrap trap;
            Window rootRet = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            // Children of the page area other than the visible area are taken as miniature
            // windows. They move to the root because destroying the old frame would destroy them
            // too. XQueryTree lists them from bottom to top, and saved keeps that order.
            if (XQueryTree(gDisplay, gPager->pageAreaWindow, &rootRet, &parent, &kids, &n)) {
                for (unsigned i = 0; i < n; ++i) {
                    if (kids[i] == gPager->visibleAreaWindow) continue;
                    XReparentWindow(gDisplay, kids[i], gRoot, 0, 0);
                    saved.push_back(kids[i]);
                }
                if (kids) XFree(kids);
            }
        }
        gPager->Unmap();
        delete gPager;
        gPager = nullptr;
    }
    if (!UsePager) {
        // The miniatures go with the pager.
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
            delete n->item->miniature;
            n->item->miniature = nullptr;
        }
        if (gDisplay) {
            XErrorTrap trap;
            // Having been parked on the root, these windows did not go with the old frame, and
            // there is no new page area to take them.
            for (Window w : saved) XDestroyWindow(gDisplay, w);
        }
        return nullptr;
    }
    gPager = new Pager(PagerGeometry);
    gPager->Map();
    gPager->RebuildMiniatures(saved.data(), static_cast<int>(saved.size()), update);
    return gPager;
}

// With saved windows, the Miniature objects are kept and just their windows change parent. Without
// any, each eligible managed window gets a new Miniature, and the old one, if there was one, is
// deleted first.
void Pager::RebuildMiniatures(Window* saved, int count, bool update) {
    if (!gDisplay) return;
    if (count > 0) {
        // Each miniature window comes back at its place in the new page area.
        XErrorTrap trap;
        // Each reparented window lands on top of its siblings, so going through the bottom-to-top
        // list restores the former stacking. The visible area is then lowered beneath them all.
        for (int i = 0; i < count; ++i) XReparentWindow(gDisplay, saved[i], pageAreaWindow, 0, 0);
        if (visibleAreaWindow) XLowerWindow(gDisplay, visibleAreaWindow);
    } else {
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
            Lumo* l = n->item;
            if (l == gRootLumo || l->HasFlag(WF_NO_PAGER)) continue;
            delete l->miniature;
            l->miniature = new Miniature(l, l->frameRect);
            if (l->mapped) {
                if (l == gFocusLumo) l->miniature->active = true;
                l->miniature->UpdateThumbnail();
                l->miniature->Map();
            }
        }
    }
    // Reparented windows keep their old position and size: set them anew.
    if (update || count > 0) gDesktop.UpdateMiniatures();
}

// Built anew for each conversion, so a change of the top-left page or the screen size takes effect
// at once. Without gPaging the top-left page is 0, 0.
PagerScale Pager::Scale() const {
    return PagerScale{pageWidth,
                      pageHeight,
                      gPaging ? gPaging->topLeftPage.first : 0,
                      gPaging ? gPaging->topLeftPage.second : 0,
                      static_cast<int32_t>(gScreenRect.width),
                      static_cast<int32_t>(gScreenRect.height)};
}

void Pager::RealToPagerPoint(Point* out, const Point& p) const {
    if (!out) return;
    if (!gPaging) AssertFailed("pager", 790);
    const PagerScale s = Scale();
    *out = DesktopToPagerPoint(s, p);
}

void Pager::RealToPagerRect(Rect* out, const Rect& r) const {
    if (!out) return;
    if (!gPaging) AssertFailed("pager", 807);
    const PagerScale s = Scale();
    *out = DesktopToPagerRect(s, r);
}

void Pager::PagerToRealPoint(Point* out, const Point& p) const {
    if (!out) return;
    if (!gPaging) AssertFailed("pager", 831);
    const PagerScale s = Scale();
    *out = PagerToDesktopPoint(s, p);
}

// A page number outside the grid is clamped to the nearest end. In a grid of 3 x 2 with cells of
// 100 x 75, page 4 is column 1, row 1, at (100, 75), and page 9 becomes page 5, at (200, 75).
Rect Pager::GetPageRect(int page) const {
    const IntPair g = Grid();
    const int last = g.first * g.second - 1;
    if (page > last) page = last;
    if (page < 0) page = 0;
    return Rect{(page % g.first) * pageWidth, (page / g.first) * pageHeight,
                static_cast<uint32_t>(pageWidth), static_cast<uint32_t>(pageHeight)};
}

int Pager::PageFromPoint(Window w, const Point& p) const {
    if (!gPaging) {
        AssertFailed("pager", 898);
        return 0;
    }
    // A point from another window is first translated into the page area. If the translation
    // fails, the coordinates are used as given. The page is then looked up from the matching
    // desktop point.
    Point q = p;
    if (w != pageAreaWindow && gDisplay && pageAreaWindow) {
        Window child = 0;
        int x = 0, y = 0;
        XErrorTrap trap;
        if (XTranslateCoordinates(gDisplay, w, pageAreaWindow, p.x, p.y, &x, &y, &child))
            q = Point{x, y};
    }
    Point d;
    PagerToRealPoint(&d, q);
    return gPaging->PageNumberAt(&d);
}

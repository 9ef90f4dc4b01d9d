// The desktop icon's windows, pictures, title drawing, highlight, tooltip
// and selection. Windows are made at the icon's first placement, so an icon
// is never created off the screen and moved; it is mapped only while its
// box lies on the screen.
#include "shell/desktop_icon.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/shape.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/font_slots.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/text_wrap.h"
#include "widgets/tooltip.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "zorcore/icon_theme.h"
#include "zorcore/paths.h"

// Made once by Initialize. While it is 0, Map shows nothing and IconOfWindow finds no icon.
XContext gIconContext = 0;
// Kept in the order of selection. The list does not own its icons; an icon takes itself out when
// it is destroyed.
List<Icon> gSelectedIcons;
MzImage* gDesktopLinkEmblem = nullptr;
GC gDesktopLinkEmblemGC = nullptr;

namespace {

int CellWidth() { return DesktopIconSize + IconHorizontalSpacing; }

// A built-in 32 x 32 link emblem: a white square with a black arrow.
MzImage* BuiltinLinkEmblem() {
    if (!gDisplay) return nullptr;
    const int s = 32;
    Pixmap p = XCreatePixmap(gDisplay, gRoot, s, s, static_cast<unsigned>(gDepth));
    Pixmap m = XCreatePixmap(gDisplay, gRoot, s, s, 1);
    GC gc = CreateCopyGC(p);
    GC mgc = CreateCopyGC(m);
    XSetForeground(gDisplay, mgc, 0);
    XFillRectangle(gDisplay, m, mgc, 0, 0, s, s);
    XSetForeground(gDisplay, mgc, 1);
    // The picture is filled in full, but the mask lets only its lower left quarter show: 16 x 16
    // pixels from (0, 16). The frame is drawn with 15 x 15 because XDrawRectangle covers one pixel
    // more than the size given.
    XFillRectangle(gDisplay, m, mgc, 0, 16, 16, 16);
    XSetForeground(gDisplay, gc, gWhiteColor.pixel);
    XFillRectangle(gDisplay, p, gc, 0, 0, s, s);
    XSetForeground(gDisplay, gc, gBlackColor.pixel);
    XDrawRectangle(gDisplay, p, gc, 0, 16, 15, 15);
    XDrawLine(gDisplay, p, gc, 3, 28, 11, 20);
    XDrawLine(gDisplay, p, gc, 7, 20, 11, 20);
    XDrawLine(gDisplay, p, gc, 11, 20, 11, 24);
    XFreeGC(gDisplay, mgc);
    // The image takes the pixmap together with its GC, so of the two GCs made here only the mask's
    // is freed.
    auto* image = new MzImage(p, gc, ImageSize{s, s});
    image->SetMask(m);
    return image;
}

// The drag window's colour: the first built-in colour that differs from
// the desktop colour.
unsigned long DragPixel() {
    const XColor* colours[] = {&gPresetColors[kColorBlue], &gBlackColor, &gPresetColors[kColorGray],
                               &gPresetColors[kColorYellow]};
    for (const XColor* c : colours)
        if (c->pixel != DesktopColor.pixel) return c->pixel;
    return DesktopColor.pixel;
}

// All three channels must be greater, so a pure red does not count as brighter than a dark gray.
// DrawTitlePlain decides by this whether the title gets a shadow.
bool Brighter(const XColor& a, const XColor& b) {
    return a.red > b.red && a.green > b.green && a.blue > b.blue;
}

// The over copy of a picture keeps the picture's shape.
void KeepMask(MzImage* over, const MzImage* from) {
    if (!over || over->mask || !from || !from->mask || !gDisplay) return;
    const unsigned w = static_cast<unsigned>(from->width), h = static_cast<unsigned>(from->height);
    // The mask is copied, not shared, so that the picture and its over copy, which are released
    // separately, each have their own.
    Pixmap m = XCreatePixmap(gDisplay, gRoot, w, h, 1);
    GC gc = CreateCopyGC(m);
    XCopyArea(gDisplay, from->mask, m, gc, 0, 0, w, h, 0, 0);
    XFreeGC(gDisplay, gc);
    over->SetMask(m);
}

// The zero left behind also tells the Fill methods that the background has to be built again.
void ClearPixmap(Pixmap* p) {
    if (*p && gDisplay) XFreePixmap(gDisplay, *p);
    *p = 0;
}

}  // namespace

// Calls the icon back when its picture changes (animated images).
class IconImageListener : public BasicCallback {
public:
    explicit IconImageListener(Icon* i) : icon(i) {}
    void Execute() override {
        if (icon) icon->OnImageChanged();
    }
    // Equality goes by the icon, which lets the destructor recognise its own hook on an image with
    // a temporary listener.
    bool IsEqual(const BasicCallback* other) const override {
        auto* o = dynamic_cast<const IconImageListener*>(other);
        return o && o->icon == icon;
    }
    Icon* icon;
};

void Icon::Initialize() {
    if (!gIconContext) gIconContext = XUniqueContext();
    LoadImages();
}

void Icon::FreeImages() {
    ReleaseImage(&gDesktopLinkEmblem);
    if (gDesktopLinkEmblemGC && gDisplay) XFreeGC(gDisplay, gDesktopLinkEmblemGC);
    gDesktopLinkEmblemGC = nullptr;
}

void Icon::LoadImages() {
    FreeImages();
    if (!gDisplay) return;
    // The choices run from best to last resort: the theme's emblem at the computed size, the 16
    // pixel one when that size was 8, the "link" picture at the full icon size, and then the
    // built-in emblem.
    int size = ZorIconTheme::GetIconEmblemSize(DesktopIconSize);
    MzImage* e = LoadIconImage("emblem-symbolic-link", gTimer, size, "Emblems", false);
    if (!e && size == 8) e = LoadIconImage("emblem-symbolic-link", gTimer, 16, "Emblems", false);
    if (!e) e = LoadIconImage("link", gTimer, DesktopIconSize, "Places", false);
    if (!e) e = BuiltinLinkEmblem();
    gDesktopLinkEmblem = e;
    // The GC is made on the mask, so it suits one-bit drawables: it sets bits to 1 inside the
    // emblem's shape and leaves the others alone. Without a mask it stays null. Graphics exposures
    // are off so that copies with it send no extra events.
    if (e && e->mask) {
        XGCValues v;
        v.foreground = 1;
        v.background = 0;
        v.clip_mask = e->mask;
        v.graphics_exposures = False;
        gDesktopLinkEmblemGC = XCreateGC(
            gDisplay, e->mask, GCForeground | GCBackground | GCClipMask | GCGraphicsExposures, &v);
    }
}

// Any of an icon's four windows leads back to it, since CreateWindows saves the icon under each.
// XFindContext answers 0 on success; other windows give null.
Icon* IconOfWindow(Window w) {
    XPointer data = nullptr;
    if (!w || !gIconContext || !gDisplay || XFindContext(gDisplay, w, gIconContext, &data) != 0)
        return nullptr;
    return reinterpret_cast<Icon*>(data);
}

// Computes the layout relative to the icon's own corner and makes no windows. The position goes
// into stored, which counts from the work area's corner; box stays at 0, 0 until PlaceAtStored or
// MoveBy sets it.
void Icon::Init(int x, int y, MzImage* image, const char* titleText, const char* cmd, uint32_t func,
                int32_t k, MenuItem* record) {
    stored = Rect{x, y, 0, 0};
    baseImage = image;
    current = image;
    command = cmd;
    function = func;
    kind = k;
    item = record;
    const int cell = CellWidth();
    if (titleText && *titleText) {
        XRectangle r{};
        int lines = 0;
        title = WrapText(titleText, FONT_ICON, cell, DesktopIconSize + IconVerticalSpacing, 2,
                         &lines, &r, 0, 0);
        // At least 1 is kept because DrawTitle divides the title's height by it.
        titleLines = lines > 0 ? lines : 1;
        const int w = r.width, h = r.height;
        titleRect = Rect{(cell - w) / 2, DesktopIconSize + 6, static_cast<uint32_t>(w + 4),
                         static_cast<uint32_t>(h + 4)};
    }
    const int tw = static_cast<int>(titleRect.width), th = static_cast<int>(titleRect.height);
    // The box must reach the title's right end. With icon size 48 and a cell of 78, text 50 wide
    // gives titleRect.x = 14 and a width of 54, so the box is 68 wide. Without a title it is 48 x
    // 54.
    int width = tw > DesktopIconSize + 5 ? tw : DesktopIconSize;
    width = std::max(width, titleRect.x + tw);
    box = Rect{
        0, 0, static_cast<uint32_t>(std::max(width, 1)),
        static_cast<uint32_t>(std::max(std::max(DesktopIconSize + 6 + th, titleRect.y + th), 1))};
    tooltip = new Tooltip(titleText ? titleText : "");
    struct stat st;
    fileTime = record && record->desktopFile && stat(record->desktopFile, &st) == 0 ? st.st_mtime
                                                                                    : time(nullptr);
    if (image) image->SetFrameChangedHook(new IconImageListener(this));
}

// The windows, made at the first placement at their final place.
static Window MakeChild(const Rect& r, bool inputOnly, long mask, unsigned long pixel) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = mask;
    a.background_pixel = pixel;
    unsigned long valueMask = CWOverrideRedirect | CWEventMask;
    // An InputOnly window has no background and must have depth 0; the server refuses it with a
    // background pixel. Sizes are raised to 1 in the call below because X does not allow a window
    // of size 0.
    if (!inputOnly) valueMask |= CWBackPixel;
    return XCreateWindow(gDisplay, gRoot, r.x, r.y, std::max(r.width, 1u), std::max(r.height, 1u),
                         0, inputOnly ? 0 : CopyFromParent, inputOnly ? InputOnly : InputOutput,
                         CopyFromParent, valueMask, &a);
}

// Works out the root coordinates of picture and title even when there are no windows yet, because
// CreateWindows places them from these rectangles. Callers set box first. With p = (100, 50) and a
// spacing of 30 the picture lands at (115, 52).
void Icon::Move(const Point& p) {
    imageRect =
        Rect{p.x + IconHorizontalSpacing / 2, p.y + 2, static_cast<uint32_t>(DesktopIconSize),
             static_cast<uint32_t>(DesktopIconSize)};
    labelRect = Rect{p.x + titleRect.x, p.y + titleRect.y, titleRect.width, titleRect.height};
    // An icon that has not shown yet has no windows to move.
    if (!gDisplay || !window) return;
    XMoveWindow(gDisplay, imageWindow, imageRect.x, imageRect.y);
    XMoveWindow(gDisplay, titleWindow, labelRect.x, labelRect.y);
    XMoveWindow(gDisplay, window, p.x, p.y);
}

// The windows, made where the icon first shows.
void Icon::CreateWindows() {
    const unsigned long bg = DesktopColor.pixel;
    imageWindow = MakeChild(imageRect, false, 0, bg);
    titleWindow = MakeChild(labelRect, false, ExposureMask | KeyPressMask | KeyReleaseMask, bg);
    window =
        MakeChild(Rect{box.x, box.y, box.width, box.height}, true,
                  KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                      EnterWindowMask | LeaveWindowMask | PointerMotionMask | Button1MotionMask,
                  0);
    // Made with the others but not mapped by Map; its content is painted by Draw while the icon is
    // being dragged.
    dragWindow = MakeChild(Rect{box.x, box.y, box.width, box.height}, false,
                           ExposureMask | KeyPressMask | KeyReleaseMask, DragPixel());
    for (Window w : {imageWindow, titleWindow, window, dragWindow})
        XSaveContext(gDisplay, w, gIconContext, reinterpret_cast<XPointer>(this));
    if (title) {
        // The name as far as a screen could show it.
        const char* name = tooltip && tooltip->text ? tooltip->text : title;
        const int n = static_cast<int>(std::strlen(name));
        XStoreName(gDisplay, window,
                   std::string(name, static_cast<size_t>(TextBytesForWidth(
                                         name, n, DisplayWidth(gDisplay, gScreen))))
                       .c_str());
    }
    // The flag may have been set before there was a window to carry the property, so it is applied
    // here.
    if (xdndAware) SetXdndAware(window);
}

void Icon::Map() {
    if (!gDisplay || !gIconContext) return;
    // Only what can be seen is mapped; an icon off the screen waits.
    const Rect& s = gScreenRect;
    // A box that merely touches an edge does not count: on a screen 1920 wide starting at 0, a box
    // at x = 1920 is out, and so is one 68 wide at x = -68.
    const bool visible =
        box.x < s.x + static_cast<int>(s.width) && box.y < s.y + static_cast<int>(s.height) &&
        box.x + static_cast<int>(box.width) > s.x && box.y + static_cast<int>(box.height) > s.y;
    if (!visible) {
        Unmap();
        return;
    }
    if (mapped) return;
    if (!picturesLoaded) LoadIconPictures(this);
    if (!window) CreateWindows();
    // Each call sends its window to the very bottom, so the order decides the stack: the title
    // ends lowest, the picture above it, and the input window above both, where it gets the
    // pointer events.
    XLowerWindow(gDisplay, window);
    XLowerWindow(gDisplay, imageWindow);
    XLowerWindow(gDisplay, titleWindow);
    XMapWindow(gDisplay, window);
    XMapWindow(gDisplay, imageWindow);
    XMapWindow(gDisplay, titleWindow);
    mapped = 1;
    // No real state is -1, so the next Draw cannot take its short path.
    drawnState = -1;
}

void Icon::Unmap() {
    if (!mapped || !gDisplay) return;
    XUnmapWindow(gDisplay, titleWindow);
    XUnmapWindow(gDisplay, imageWindow);
    XUnmapWindow(gDisplay, window);
    mapped = 0;
}

void Icon::PlaceAtStored() {
    const Point p{gWorkArea.x + stored.x, gWorkArea.y + stored.y};
    // An empty imageRect marks the first placement. Without that test an icon whose place is (0,
    // 0) would seem not to have moved and its rectangles would never be computed.
    const bool moved = p.x != box.x || p.y != box.y || !imageRect.width;
    box.x = p.x;
    box.y = p.y;
    if (moved) {
        Move(p);
        // Both pixmaps hold the wallpaper of the old position, so they are dropped and built again
        // at the next drawing.
        ClearPixmap(&titleBackground);
        ClearPixmap(&imageBackground);
        drawnState = -1;
    }
    Map();
}

// p is the new corner on the screen, not a distance. The stored position shifts by the difference,
// which must be taken before box is overwritten: box (10, 50), stored (10, 20) and p (110, 80)
// give stored (110, 50).
void Icon::MoveBy(const Point& p, bool drawSelected) {
    stored.x += p.x - box.x;
    stored.y += p.y - box.y;
    box.x = p.x;
    box.y = p.y;
    Move(p);
    ClearPixmap(&titleBackground);
    ClearPixmap(&imageBackground);
    Map();
    if (drawSelected) Draw(true, true);
}

Icon::~Icon() {
    if (gDisplay && window) {
        XEvent ev;
        // Takes queued events for the four windows out first, so that they are not handled after
        // the icon is gone. The loop needs no body, as the call itself removes the event.
        for (Window w : {imageWindow, titleWindow, window, dragWindow})
            while (XCheckWindowEvent(gDisplay, w, ~0L, &ev)) {
            }
    }
    gSelectedIcons.Remove(this);
    delete tooltip;
    if (gDisplay && window) {
        XErrorTrap trap;
        for (Window w : {imageWindow, titleWindow, window, dragWindow}) {
            // Without this IconOfWindow could still answer with a pointer to the destroyed icon.
            XDeleteContext(gDisplay, w, gIconContext);
            ForgetTextDrawable(w);
        }
        XDestroyWindow(gDisplay, dragWindow);
        XDestroyWindow(gDisplay, titleWindow);
        XDestroyWindow(gDisplay, window);
        XDestroyWindow(gDisplay, imageWindow);
    }
    if (shapeMask && gDisplay) XFreePixmap(gDisplay, shapeMask);
    if (shapeGC && gDisplay) XFreeGC(gDisplay, shapeGC);
    // current points to one of these four and is not released on its own. A hook is cleared only
    // when it names this icon, so another icon's hook on the same image stays.
    for (MzImage** img : {&baseImage, &overImage, &fullImage, &fullOverImage}) {
        if (*img) {
            IconImageListener probe(this);
            if ((*img)->frameChangedHook && (*img)->frameChangedHook->IsEqual(&probe))
                (*img)->SetFrameChangedHook(nullptr);
        }
        ReleaseImage(img);
    }
    current = nullptr;
    std::free(title);
    ClearPixmap(&titleBackground);
    ClearPixmap(&imageBackground);
}

void Icon::SetFullImage(MzImage* image) { fullImage = image; }

// Takes over both images and releases the former ones. current has to change with them, as it may
// point to an image just released. The full image gets its hook later, when SetImage shows it.
void Icon::SetPictures(MzImage* base, MzImage* full) {
    picturesLoaded = true;
    ReleaseImage(&baseImage);
    ReleaseImage(&fullImage);
    baseImage = base;
    fullImage = full;
    current = base;
    if (base) base->SetFrameChangedHook(new IconImageListener(this));
}

void Icon::SetImage(bool full) {
    MzImage* want = full && fullImage ? fullImage : baseImage;
    if (!want || want == current) return;
    current = want;
    want->SetFrameChangedHook(new IconImageListener(this));
    OnImageChanged();
}

// The picture is painted into the image background, so a new frame or picture makes that pixmap
// stale. An unmapped icon just drops it and is painted when it is next drawn.
void Icon::OnImageChanged() {
    ClearPixmap(&imageBackground);
    if (mapped) Draw(IsSelected(), true);
}

void Icon::UpdateShape() {}

// Cuts the drag window to the picture's mask and the title's rectangle, at the offsets that Draw
// uses for that window. The pixmap can be freed at once because the server keeps its own copy of
// the shape.
void Icon::UpdateDragShape() {
    if (!gHasShape || !gDisplay || !dragWindow) return;
    Pixmap p = XCreatePixmap(gDisplay, gRoot, box.width, box.height, 1);
    GC gc = CreateCopyGC(p);
    XSetForeground(gDisplay, gc, 0);
    XFillRectangle(gDisplay, p, gc, 0, 0, box.width, box.height);
    XSetForeground(gDisplay, gc, 1);
    const int ix = IconHorizontalSpacing / 2;
    if (current && current->mask)
        XCopyArea(gDisplay, current->mask, p, gc, 0, 0, static_cast<unsigned>(DesktopIconSize),
                  static_cast<unsigned>(DesktopIconSize), ix, 2);
    else
        XFillRectangle(gDisplay, p, gc, ix, 2, static_cast<unsigned>(DesktopIconSize),
                       static_cast<unsigned>(DesktopIconSize));
    XFillRectangle(gDisplay, p, gc, titleRect.x, titleRect.y, titleRect.width, titleRect.height);
    XShapeCombineMask(gDisplay, dragWindow, ShapeBounding, 0, 0, p, ShapeSet);
    XFreeGC(gDisplay, gc);
    XFreePixmap(gDisplay, p);
}

// A piece of the desktop background under a window of the icon.
static Pixmap BackgroundPiece(const Rect& r) {
    Pixmap p = XCreatePixmap(gDisplay, gRoot, std::max(r.width, 1u), std::max(r.height, 1u),
                             static_cast<unsigned>(gDepth));
    MzImage* bg = gDesktop.wallpaper;
    // The desktop colour goes in first and remains wherever the wallpaper does not reach, or
    // everywhere when there is none. The caller owns the pixmap.
    XSetForeground(gDisplay, gGC, DesktopColor.pixel);
    XFillRectangle(gDisplay, p, gGC, 0, 0, std::max(r.width, 1u), std::max(r.height, 1u));
    if (bg && bg->pixmap && r.x >= 0 && r.y >= 0 && r.x < bg->width && r.y < bg->height)
        XCopyArea(gDisplay, bg->pixmap, p, gGC, r.x, r.y, r.width, r.height, 0, 0);
    return p;
}

void Icon::FillImageBackground(bool rebuild) {
    if (!rebuild && imageBackground) return;
    ClearPixmap(&imageBackground);
    imageBackground = BackgroundPiece(imageRect);
    // The picture becomes part of the window's background, so the server repaints it by itself
    // after an exposure; that is why the image window selects no events. The clear makes the new
    // background visible.
    if (current) current->Display(imageBackground, ImagePoint{0, 0});
    XSetWindowBackgroundPixmap(gDisplay, imageWindow, imageBackground);
    XClearWindow(gDisplay, imageWindow);
}

void Icon::FillTitleBackground(bool rebuild) {
    if (!rebuild && titleBackground) {
        // Unlike the picture, the title is not in the pixmap. Clearing removes the old text, and
        // the caller must draw the title again.
        XClearWindow(gDisplay, titleWindow);
        return;
    }
    ClearPixmap(&titleBackground);
    titleBackground = BackgroundPiece(labelRect);
    XSetWindowBackgroundPixmap(gDisplay, titleWindow, titleBackground);
    XClearWindow(gDisplay, titleWindow);
}

void Icon::DrawTitle(Drawable d, const Rect& r, const XColor& color) {
    if (!title || titleLines < 1) return;
    const int maxWidth = CellWidth();
    XRectangle ext{};
    // One ascent measured from a fixed sample gives all lines the same baseline offset, whatever
    // letters they hold.
    GetTextExtents(FONT_ICON, "Ay", 2, &ext);
    const int ascent = -ext.y;
    const int step = static_cast<int>(titleRect.height) / titleLines;
    int y = r.y;
    const char* line = title;
    for (int i = 0; i < titleLines && line; ++i) {
        const char* nl = std::strchr(line, '\n');
        std::string text = nl ? std::string(line, nl) : std::string(line);
        char* cut = ShortenText(FONT_ICON, text.c_str(), maxWidth);
        const char* shown = cut ? cut : text.c_str();
        const int len = static_cast<int>(std::strlen(shown));
        const int w = GetTextWidth(FONT_ICON, shown);
        const int x = r.x + (static_cast<int>(r.width) - w) / 2;
        DrawString(d, FONT_ICON, &color, gGC, x, y + ascent, shown, len);
        // A line is marked as cut when it was shortened, and the last line
        // when the title went on beyond it.
        const bool more = i == titleLines - 1 && nl && nl[1];
        if ((cut && std::strlen(cut) < text.size()) || more) {
            // Two small marks after a cut line.
            XSetForeground(gDisplay, gGC, color.pixel);
            XFillRectangle(gDisplay, d, gGC, x + w + 2, y + ascent - 3, 1, 2);
            XFillRectangle(gDisplay, d, gGC, x + w + 5, y + ascent - 3, 1, 2);
        }
        std::free(cut);
        y += step;
        line = nl ? nl + 1 : nullptr;
    }
}

void Icon::Draw(bool selected, bool rebuild) {
    if (!gDisplay || !window || !mapped) return;
    const bool lit = selected || dropHighlight;
    // Bit 1 means lit, 2 the full picture, 4 an over copy: a selected icon with the over copy of
    // its base picture has 1 + 4 = 5.
    const int8_t state =
        static_cast<int8_t>((lit ? 1 : 0) | (current == fullImage ? 2 : 0) |
                            (current == overImage || current == fullOverImage ? 4 : 0));
    // An exposure of an unchanged icon needs no new drawing work.
    if (!rebuild && state == drawnState && titleBackground && imageBackground && !lit) {
        XClearWindow(gDisplay, titleWindow);
        DrawTitlePlain();
        return;
    }
    if (dragging && current) current->Display(dragWindow, ImagePoint{IconHorizontalSpacing / 2, 2});
    FillImageBackground(rebuild || !imageBackground);
    const Rect r{0, 2, titleRect.width, titleRect.height};
    if (!lit) {
        FillTitleBackground(rebuild);
        DrawTitlePlain();
    } else {
        XSetForeground(gDisplay, gGC, DesktopActiveColor.pixel);
        XFillRectangle(gDisplay, titleWindow, gGC, 0, 0, titleRect.width, titleRect.height);
        DrawTitle(titleWindow, r, IconStringActiveColor);
        XSetForeground(gDisplay, gDashGC, gPresetColors[kColorYellow].pixel);
        // One less than the size, since XDrawRectangle would otherwise put its right and bottom
        // edges outside the window.
        XDrawRectangle(gDisplay, titleWindow, gDashGC, 0, 0, titleRect.width - 1,
                       titleRect.height - 1);
    }
    if (dragging)
        DrawTitle(dragWindow, Rect{titleRect.x, titleRect.y + 2, titleRect.width, titleRect.height},
                  IconStringActiveColor);
    drawnState = state;
}

void Icon::DrawTitlePlain() {
    const Rect r{0, 2, titleRect.width, titleRect.height};
    // The shadow lies one pixel right of and below the text, and must be drawn first so that the
    // text covers it.
    if (Brighter(IconStringColor, gPresetColors[kColorDarkGray]))
        DrawTitle(titleWindow, Rect{1, 3, titleRect.width, titleRect.height},
                  gPresetColors[kColorDarkGray]);
    DrawTitle(titleWindow, r, IconStringColor);
}

void Icon::Redraw(bool highlight) {
    if ((dropHighlight != 0) == highlight) return;
    dropHighlight = highlight ? 1 : 0;
    Draw(highlight, true);
}

void Icon::SetHighlight(bool on) {
    // A factor of exactly 1.0 turns the effect off. Otherwise an over copy is made the first time
    // it is needed and kept for later; if none can be had, the plain picture stays.
    if (IconOverEffect == 1.0) return;
    if (on) {
        if (current == fullImage && fullImage) {
            if (!fullOverImage) {
                fullOverImage = fullImage->GetOverImage(IconOverEffect);
                KeepMask(fullOverImage, fullImage);
            }
            if (fullOverImage) current = fullOverImage;
        } else if (baseImage) {
            if (!overImage) {
                overImage = baseImage->GetOverImage(IconOverEffect);
                KeepMask(overImage, baseImage);
            }
            if (overImage) current = overImage;
        }
    } else {
        current = current == fullOverImage && fullImage ? fullImage : baseImage;
    }
    ClearPixmap(&imageBackground);
    Draw(IsSelected(), true);
}

void Icon::ShowTooltip() {
    if (tooltip) tooltip->Schedule(Tooltip::kDefaultDelay);
    SetHighlight(true);
}

void Icon::HideTooltip() {
    if (tooltip) tooltip->Cancel();
    SetHighlight(false);
}

void Icon::RestartTooltip() {
    if (tooltip && !tooltip->shown) tooltip->Restart();
}

bool Icon::IsSelected() const { return gSelectedIcons.Contains(this); }

void Icon::RemoveFromSelection() { gSelectedIcons.Remove(this); }

void Icon::Select() {
    if (gFocusLumo && gFocusLumo != gRootLumo) gFocusMgr.ResetFocus(gFocusLumo);
    // The test keeps an icon from entering the list twice; drawing follows even for one already
    // selected.
    if (!IsSelected()) {
        gSelectedIcons.InsertTail(this);
        UpdateShape();
    }
    Draw(true, true);
}

// With removeFromList false the icon is drawn plain but stays in the selection; with true, an icon
// that is not selected is left untouched.
void Icon::Unselect(bool removeFromList) {
    if (removeFromList) {
        if (!IsSelected()) return;
        gSelectedIcons.Remove(this);
    }
    UpdateShape();
    Draw(false, true);
}

void Icon::UnselectAll() {
    List<Icon> was;
    // The selection is emptied before anything is drawn, so IsSelected is already false for these
    // icons by then. The item is read before its node is unlinked.
    while (gSelectedIcons.head) {
        was.InsertTail(gSelectedIcons.head->item);
        gSelectedIcons.Unlink(gSelectedIcons.head);
    }
    for (ListNode<Icon>* n = was.head; n; n = n->next)
        if (n->item) n->item->Draw(false, true);
}

bool FindIconByWindowAndRedraw(Window w, bool highlight) {
    Icon* icon = gDesktop.FindIconByWindow(w);
    if (!icon) return false;
    icon->Redraw(highlight);
    return true;
}

/*
 * Draws one managed window's miniature as a child of the pager's page area and keeps its X window,
 * close button, tooltip and render picture together. The constructor turns a desktop rectangle
 * into page-area coordinates, creates the window and saves the object under it, so that
 * MiniatureOf can lead from an event's window back to the object. UpdateThumbnail then paints
 * either the live picture or an icon. OnEnter and OnLeave start and stop the tooltip and the
 * delayed preview through gTimer, whose callbacks point at the object and must be cancelled before
 * it goes.
 */
#include "shell/miniature.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <vector>

#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "widgets/frame_button.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/tooltip.h"
#include "wm/lumo.h"

// The key under which each miniature window stores its object; zero until Initialize has run, and
// lookups give null until then.
XContext gMiniatureContext = 0;

namespace {

constexpr long kMiniatureEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                                  LeaveWindowMask | PointerMotionMask | Button1MotionMask |
                                  Button2MotionMask | ExposureMask;
constexpr int kCloseWidth = 16, kCloseHeight = 14;

// The own close button stands only on the maximised pager (or without one).
bool CloseButtonShown() { return !gPager || gPager->IsMaximized(); }

}  // namespace

// May be called again at no cost: the key is made once, and the constructor calls this too in case
// start-up did not.
void Miniature::Initialize() {
    if (!gMiniatureContext) gMiniatureContext = XUniqueContext();
}

// XFindContext returns nonzero when nothing is saved for the window, so a foreign window gives
// null. The destructor deletes the entry, which keeps a stale pointer from being found here.
Miniature* MiniatureOf(Window w) {
    if (!gDisplay || !w || !gMiniatureContext) return nullptr;
    XPointer data = nullptr;
    if (XFindContext(gDisplay, w, gMiniatureContext, &data) != 0) return nullptr;
    return reinterpret_cast<Miniature*>(data);
}

// With a pager the desktop rectangle is scaled by RealToPagerRect; without one it is taken as it
// is, at least 1 by 1, because X refuses a window of zero width or height. Without a display the
// object exists with window 0, which the other methods test for.
Miniature::Miniature(Lumo* l, const Rect& r) : owner(l) {
    if (gPager) {
        gPager->RealToPagerRect(&rect, r);
    } else {
        rect = r;
        if (rect.width < 1) rect.width = 1;
        if (rect.height < 1) rect.height = 1;
    }
    tooltip = new Tooltip(nullptr);
    if (!gDisplay) return;
    Window parent = gPager && gPager->pageAreaWindow ? gPager->pageAreaWindow : 0;
    if (!parent) {
        AssertFailed("mini", 42);
        parent = gRoot;
    }
    Initialize();
    XSetWindowAttributes a{};
    a.background_pixel = MiniatureColor.pixel;
    background_ = a.background_pixel;
    a.border_pixel = gPresetColors[kColorDarkGray].pixel;
    a.event_mask = kMiniatureEvents;
    XErrorTrap trap;
    // Only the window gets the clamped values; rect keeps the wanted place, from which later moves
    // are counted.
    const Rect c = ClampXRect(rect.x, rect.y, rect.width, rect.height);
    window =
        XCreateWindow(gDisplay, parent, c.x, c.y, c.width, c.height, 1, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask, &a);
    XSaveContext(gDisplay, window, gMiniatureContext, reinterpret_cast<XPointer>(this));
    CreatePicture();
    if (OneClickRun && owner && owner != gRootLumo && owner->HasFlag(WF_BUTTON3)) {
        // The button is a sibling of the miniature, not its child, so it has to be moved, mapped
        // and raised separately. It starts in the top right corner: with rect.x 100 and width 60
        // its x is 100 + 60 - 16 = 144.
        closeButton = new FrameButton3(owner, parent,
                                       Rect{rect.x + static_cast<int>(rect.width) - kCloseWidth,
                                            rect.y, kCloseWidth, kCloseHeight});
        closeButton->SetKind(FB_CLOSE);
    }
}

// The owner must still be alive here, since HidePreview works on it. The timers are cancelled
// after HidePreview and before the members go, so that no callback reaches a deleted object.
Miniature::~Miniature() {
    delete closeButton;
    closeButton = nullptr;
    HidePreview();
    if (gTimer) gTimer->CancelBoundTo(this);
    FreePicture();
    delete tooltip;
    tooltip = nullptr;
    if (gDisplay && window) {
        XErrorTrap trap;
        // The entry goes before the window: the server may give the id to another window later,
        // and a lookup must not find this object then.
        XDeleteContext(gDisplay, window, gMiniatureContext);
        XDestroyWindow(gDisplay, window);
    }
    window = 0;
}

// Does nothing when a picture exists or the owner has no framePicture yet; UpdateThumbnail calls
// it again on later draws until it succeeds.
void Miniature::CreatePicture() {
    if (!gDisplay || !window || picture || ThumbSize == 0 || !owner || !owner->framePicture) return;
    // The picture is made in the miniature window's own format: a picture
    // in another visual's format than its window's is refused.
    XRenderPictFormat* format = XRenderFindVisualFormat(gDisplay, DefaultVisual(gDisplay, gScreen));
    if (!format) return;
    XRenderPictureAttributes pa{};
    // Without IncludeInferiors, drawing would be clipped by child windows of the miniature.
    pa.subwindow_mode = IncludeInferiors;
    XErrorTrap trap;
    picture = XRenderCreatePicture(gDisplay, window, format, CPSubwindowMode, &pa);
    // Back to 0 after an X error, so that the refused id is never drawn to and the next update can
    // try anew.
    if (trap.Failed()) picture = 0;
}

void Miniature::FreePicture() {
    if (gDisplay && picture) {
        XErrorTrap trap;
        XRenderFreePicture(gDisplay, picture);
    }
    picture = 0;
}

// Paints the live picture when thumbnails are on, a picture exists and the pager is maximised; in
// other cases the background colour with an icon centred on it.
void Miniature::UpdateThumbnail(bool exposed) {
    if (!gDisplay || !window) return;
    XErrorTrap trap;
    // The owner's thumbnail may have come after the miniature.
    if (!picture) CreatePicture();
    if (ThumbSize != 0 && owner && picture && gPager && gPager->IsMaximized()) {
        XSetWindowBorderWidth(gDisplay, window, 0);
        // The size must be that of the window which is really redirected, the frame or the client,
        // or the scale would not fit the picture.
        const Rect& source =
            owner->redirectedWindow == owner->frame ? owner->frameRect : owner->clientRect;
        // With a second area below or to the right of the primary one, width and height get
        // separate scales; otherwise CalcThumbnailScale works from the width alone.
        const bool twoAreas = (gAreaBelowPrimary.width && gAreaBelowPrimary.height) ||
                              (gAreaRightOfPrimary.width && gAreaRightOfPrimary.height);
        if (!twoAreas) {
            owner->CalcThumbnailScale(nullptr, static_cast<int32_t>(rect.width), source);
        } else if (source.width && source.height) {
            const double sx = static_cast<double>(rect.width) / source.width;
            const double sy = static_cast<double>(rect.height) / source.height;
            XTransform& t = owner->thumbTransform;
            t = XTransform{};
            // A render transform leads from the target back to the source, hence the reciprocal,
            // in 16.16 fixed point. A source 1000 wide in a miniature 100 wide gives sx 0.1 and
            // 655360, which is 10.0: each target pixel steps ten source pixels.
            t.matrix[0][0] = static_cast<XFixed>(65536 / sx);
            t.matrix[1][1] = static_cast<XFixed>(65536 / sy);
            t.matrix[2][2] = 65536;
        }
        owner->RenderThumbnail(picture, true);
        return;
    }
    // The icon is copied opaque over the background: an exposure of a
    // window that keeps its colour needs the icon only.
    const unsigned long pixel = active ? MiniatureActiveColor.pixel : MiniatureColor.pixel;
    const bool changed = pixel != background_;
    // Setting the background repaints nothing by itself; the clear below makes a new colour
    // visible.
    if (changed) XSetWindowBackground(gDisplay, window, pixel);
    background_ = pixel;
    if (changed || !exposed) XClearWindow(gDisplay, window);
    if (!owner) return;
    MzImage* icon = owner->largeImage;
    // The large icon gives way to the small one when it exceeds the miniature in either direction.
    if (!icon || icon->width > static_cast<int>(rect.width) ||
        icon->height > static_cast<int>(rect.height))
        icon = owner->smallImage;
    if (!icon) return;
    // Centred by half the spare room: an icon 48 wide in a miniature 100 wide starts at (100 - 48)
    // / 2 = 26.
    if (icon->width < static_cast<int>(rect.width) && icon->height < static_cast<int>(rect.height))
        icon->Display(window, ImagePoint{(static_cast<int>(rect.width) - icon->width) / 2,
                                         (static_cast<int>(rect.height) - icon->height) / 2});
}

void Miniature::Map() {
    if (!gDisplay || !window) return;
    XErrorTrap trap;
    XMapWindow(gDisplay, window);
    mapped = true;
    if (OneClickRun) PlaceCloseButton();
}

void Miniature::Unmap() {
    if (!gDisplay || !window) return;
    XErrorTrap trap;
    XUnmapWindow(gDisplay, window);
    mapped = false;
    if (OneClickRun) HideCloseButton();
}

// The button is raised second, as the miniature would otherwise cover it.
void Miniature::Raise() {
    if (!gDisplay || !window) return;
    XErrorTrap trap;
    XRaiseWindow(gDisplay, window);
    if (closeButton && closeButton->window) XRaiseWindow(gDisplay, closeButton->window);
}

// Changes the place and keeps the size; the drag calls it for each step. The pager's own close
// button is hidden, since it would stay behind at the old place.
void Miniature::Move(const Point& p) {
    rect.x = p.x;
    rect.y = p.y;
    if (gDisplay && window) {
        XErrorTrap trap;
        XMoveWindow(gDisplay, window, rect.x, rect.y);
    }
    if (closeButton) {
        Rect r = closeButton->rect;
        r.x = rect.x + static_cast<int>(rect.width) - static_cast<int>(r.width);
        r.y = rect.y;
        closeButton->MoveResize(r);
    }
    if (gPager) gPager->HideCloseButton();
}

// Takes page-area coordinates, unlike the constructor, which takes desktop ones.
void Miniature::MoveResize(const Rect& r) {
    const Rect before = rect;
    rect = r;
    if (rect.width < 1) rect.width = 1;
    if (rect.height < 1) rect.height = 1;
    // With a close button the work goes on even for an equal rectangle, so that the button is put
    // back in its corner too.
    if (rect == before && !closeButton) return;  // where it is already
    if (gDisplay && window) {
        XErrorTrap trap;
        const Rect c = ClampXRect(rect.x, rect.y, rect.width, rect.height);
        XMoveResizeWindow(gDisplay, window, c.x, c.y, c.width, c.height);
    }
    if (closeButton) {
        Rect c = closeButton->rect;
        c.x = rect.x + static_cast<int>(rect.width) - static_cast<int>(c.width);
        c.y = rect.y;
        closeButton->MoveResize(c);
    }
}

// Moves the button before mapping it, so that it does not flash up at its old place.
void Miniature::PlaceCloseButton() {
    if (!closeButton || !CloseButtonShown()) return;
    Rect c = closeButton->rect;
    c.x = rect.x + static_cast<int>(rect.width) - static_cast<int>(c.width);
    c.y = rect.y;
    closeButton->MoveResize(c);
    closeButton->Map();
}

void Miniature::HideCloseButton() {
    if (closeButton && CloseButtonShown()) closeButton->Unmap();
}

void Miniature::OnEnter() {
    if (!owner) return;
    if (tooltip) {
        tooltip->SetText(owner->name ? owner->name : "");
        tooltip->Schedule(Tooltip::kDefaultDelay);
    }
    // The preview is for the small pager only. A negative delay counts as 0, because the cast to
    // unsigned would turn it into an enormous one.
    if (gPager && !gPager->IsMaximized() && owner->previewWindow && gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(TooltipDelayTime > 0 ? TooltipDelayTime : 0),
                           new Callback<Miniature>(this, &Miniature::ShowPreview));
    if (gPager) gPager->ShowCloseButton(owner);
}

void Miniature::OnLeave(const XCrossingEvent* ev) {
    if (tooltip) tooltip->Cancel();
    if (owner && owner->previewWindow) HidePreview();
    // NotifyNonlinear means that the pointer went to a window neither above nor below this one in
    // the tree, such as a sibling; the pager's close button then stays.
    if (ev && ev->detail != NotifyNonlinear && gPager) gPager->HideCloseButton();
}

void Miniature::RestartTooltip() {
    if (tooltip && !tooltip->shown) tooltip->Restart();
}

void Miniature::ShowPreview() {
    // Tested again, because this runs from a timer and the pager or the owner may have changed
    // during the delay.
    if (!gPager || gPager->IsMaximized() || !owner || !owner->previewWindow || !gDisplay) return;
    int32_t size[2] = {1, 1};
    owner->ResizeThumbnail(size, ThumbSize);
    const int tw = size[0], th = size[1];
    int x = gPager->frameRect.x, y = gPager->frameRect.y;
    int fw = static_cast<int>(gPager->frameRect.width),
        fh = static_cast<int>(gPager->frameRect.height);
    // An embedded pager has its place inside the taskbar, so its position on the screen is the
    // taskbar's plus its offset there.
    if (EmbeddedPager && gTaskbar && gTaskbar->pagerWindow) {
        const Rect& t = gTaskbar->CurrentRect();
        x = t.x + gTaskbar->pagerX;
        y = t.y + gTaskbar->pagerY;
        fw = gTaskbar->pagerWidth;
        fh = gTaskbar->pagerHeight;
    }
    const int cx = DesktopWidth() / 2, cy = DesktopHeight() / 2;
    int px = x, py = y;
    if (x != cx && y != cy) {
        // The preview goes to the side facing the middle of the desktop, 5 pixels off. On a
        // desktop 1920 wide, a pager at x 1700 and a preview 200 wide give 1700 - 5 - 200 = 1495.
        px = x < cx ? x + fw + 5 : x - 5 - tw;
        py = y < cy ? y + fh + 5 : y - 5 - th;
    }
    owner->ShowPreviewAt(px, py);
    if (gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(TooltipDisplayTime > 0 ? TooltipDisplayTime : 0),
                           new Callback<Miniature>(this, &Miniature::HidePreview));
}

// Ends the preview and also one still waiting for its delay; it serves as the timer's callback as
// well as being called directly.
void Miniature::HidePreview() {
    if (owner && owner->previewWindow && gDisplay) {
        XErrorTrap trap;
        XUnmapWindow(gDisplay, owner->previewWindow);
    }
    if (gTimer) {
        gTimer->ResetTimeout(new Callback<Miniature>(this, &Miniature::ShowPreview));
        gTimer->ResetTimeout(new Callback<Miniature>(this, &Miniature::HidePreview));
    }
    if (owner) owner->previewShown = false;
}

// XRestackWindows leaves the first window where it is and puts the others below it in order, and
// it needs siblings, as miniatures and buttons are. For A with button a, then B, the list is a, A,
// B. Null entries are skipped.
void RestackMiniatures(Miniature** array, int count) {
    if (!array || count < 1 || !gDisplay) return;
    std::vector<Window> order;
    for (int i = 0; i < count; ++i) {
        Miniature* m = array[i];
        if (!m) continue;
        if (OneClickRun && m->closeButton && m->closeButton->window)
            order.push_back(m->closeButton->window);
        if (m->window) order.push_back(m->window);
    }
    if (order.empty()) return;
    XErrorTrap trap;
    XRestackWindows(gDisplay, order.data(), static_cast<int>(order.size()));
    if (gPager) gPager->ShowCloseButton(nullptr);
}

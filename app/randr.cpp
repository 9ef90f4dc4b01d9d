// The RANDR screen change: recompute the screen and desktop geometry, move
// the windows into the new screen and refresh what depends on its size.
#include "app/randr.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>

#include <cstdio>
#include <ctime>

#include "app/event.h"
#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/randr_relayout.h"
#include "core/screens.h"
#include "functions/update_value.h"
#include "services/screen_saver.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/wallpaper.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"

// Turns one ConfigureNotify or RANDR event into at most one relayout of the desktop.
// HandleScreenChange saves the old geometry, refreshes the monitor rectangles and picks a handler
// by event type; gRandrEventKind then keeps the screen-change and CRTC-change paths from both
// acting. Either handler must get XRRUpdateConfiguration to succeed before Relayout, which reads
// the new size from Xlib through DisplayWidth and DisplayHeight. A new rotation seen by
// OnScreenChange only sets gRandrRotationChanged, and the relayout is left to a later event.
int gRandrEventKind = -1;
bool gRandrRotationChanged = false;

namespace {

// What the procedure remembers before the library's idea of the screen
// changes.
struct ScreenBefore {
    int page = 0;
    Rect screen;
    uint32_t primaryWidth = 0;
    uint32_t primaryHeight = 0;
    // Unlike the saved sizes above, this is the box around the monitors as queried while the event
    // is handled, so comparing it with screen shows whether the layout has really changed.
    Rect bound;
    int screenNumber = 0;
};

long Now() { return static_cast<long>(time(nullptr)); }

// A monitor (or all of them) switched off reports a tiny size; the old
// geometry stays.
bool MonitorsOff(int width, int height, const ScreenBefore& b) {
    // A tiny size alone is not enough. With screen and bound both 1920x1080, a 0x0 report is
    // dropped; if bound has shrunk from a 3840x1080 screen to 1920x1080, the same report goes on,
    // because a monitor has left the layout.
    return (width <= 99 || height <= 99) && (b.screen == b.bound || b.bound.width <= 99);
}

void SetDesktopGeometryProperty(uint32_t w, uint32_t h) {
    if (XA_NET_DESKTOP_GEOMETRY == None) return;
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits; an
    // array of uint32_t would be misread there.
    long data[2] = {static_cast<long>(w), static_cast<long>(h)};
    XChangeProperty(gDisplay, gRoot, XA_NET_DESKTOP_GEOMETRY, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

// Every managed window keeps its page and moves into the new screen; a
// window with a strut stays and gets its struts back.
void MoveWindowsIntoScreen(const ScreenBefore& b, uint32_t newW, uint32_t newH) {
    ListIterator<Lumo> it(gDesktop.windows);
    while (Lumo* l = it.Next()) {
        if (l->HasStrut()) {
            l->ResetStruts();
            continue;
        }
        // gScreenRect already holds the new size here, since Relayout sets it before the pages are
        // rebuilt; the old size for the other windows has to come from b.
        if (l->state & WS_FULLSCREEN)
            l->frameRect = gScreenRect;
        else
            l->frameRect = RelayoutFrameRect(l->frameRect, b.screen.width, b.screen.height, newW,
                                             newH, CenterWindowPos);
    }
}

void RebuildPages(const ScreenBefore& b, uint32_t newW, uint32_t newH) {
    if (!gPaging) return;
    // Frames are converted first, while they still refer to the old screen size; the paging object
    // is replaced after that.
    MoveWindowsIntoScreen(b, newW, newH);
    delete gPaging;
    gPaging = new Paging(TopLeftPage, PagingSize);
    if (UsePager) CreatePager(false);
    if (gPaging->PageNumberAt(nullptr) != b.page) {
        // A zero PagingSpeed applies just to this return to the remembered page; the user's value
        // is put back right after.
        int speed = PagingSpeed;
        PagingSpeed = 0;
        gPaging->GotoPage(b.page);
        PagingSpeed = speed;
    }
    gDesktop.KeepWindowsOnScreen(false);
    gDesktop.UpdateMiniatures();
}

void Relayout(const ScreenBefore& b) {
    const int screen = b.screenNumber;
    const uint32_t newW = static_cast<uint32_t>(DisplayWidth(gDisplay, screen));
    const uint32_t newH = static_cast<uint32_t>(DisplayHeight(gDisplay, screen));
    fprintf(stderr, "dar-od: randr: old size %d %d  time=%ld\n", b.screen.width, b.screen.height,
            Now());
    if (newW == b.screen.width && newH == b.screen.height) {
        // A turn that keeps the size, such as 0 to 180 degrees, ends here: the flag is used up and
        // nothing is laid out again.
        if (gRandrRotationChanged) {
            gRandrRotationChanged = false;
            return;
        }
        if (!gPrimaryScreenRect.width || !gPrimaryScreenRect.height ||
            gPrimaryScreenRect.width == b.primaryWidth ||
            gPrimaryScreenRect.height == b.primaryHeight)
            return;
    }
    fprintf(stderr, "dar-od: randr: new size %d %d, time=%ld\n", newW, newH, Now());
    gScreenRect = Rect{0, 0, newW, newH};
    SetDesktopGeometryProperty(newW, newH);

    // Both areas are emptied first because the rotation case below skips their computation and
    // must not keep the old ones.
    gAreaBelowPrimary = Rect{};
    gAreaRightOfPrimary = Rect{};
    uint32_t w = newW, h = newH;
    // Without a rotation the desktop takes the primary monitor's size: on a 3200x1080 screen with
    // a 1920x1080 primary, w and h become 1920 and 1080. After a rotation, or with an empty
    // primary, they stay 3200 and 1080.
    if (!gRandrRotationChanged) {
        if (gPrimaryScreenRect.width && gPrimaryScreenRect.height) {
            w = gPrimaryScreenRect.width;
            h = gPrimaryScreenRect.height;
        }
        ScreenAreas a = ComputeScreenAreas(newW, newH, w, h, gAdjacentScreenRect);
        gAreaRightOfPrimary = a.rightOfPrimary;
        gAreaBelowPrimary = a.belowPrimary;
    }
    ZorDesktopWidth = static_cast<int>(w);
    ZorDesktopHeight = static_cast<int>(h);
    if (gRootLumo) gRootLumo->frameRect = Rect{0, 0, w, h};

    RebuildPages(b, newW, newH);
    WallPaperScreenSizeChanged();
    if (UseTaskbar)
        UpdateValue("DecorTheme", DecorTheme ? DecorTheme : "");
    else
        UpdateWorkArea(true);
    if (gScreenSaver && gScreenSaver->GetLocker()) gScreenSaver->RecreateLocker();
    gPrevRandrRotation = gRandrRotation;
    // Cleared last, as the choice of desktop size above depends on it; the next relayout considers
    // the primary monitor again.
    gRandrRotationChanged = false;
}

void OnScreenChange(XEvent* ev, const ScreenBefore& b) {
    // The first event to arrive settles the kind, and a ConfigureNotify counts as a screen change
    // too. Once CRTC changes have been chosen, everything that comes this way is ignored.
    if (gRandrEventKind == -1) gRandrEventKind = 1;
    if (gRandrEventKind == 0) return;
    if (ev->type != ConfigureNotify) {
        auto* sc = reinterpret_cast<XRRScreenChangeNotifyEvent*>(ev);
        fprintf(stderr, "dar-od: randr: XRRScreenChangeNotifyEvent: new %d %d %d time=%ld\n",
                sc->rotation, sc->width, sc->height, Now());
        if (MonitorsOff(sc->width, sc->height, b)) {
            LogMessage(
                "randr: XRRScreenChangeNotifyEvent: Monitor or all monitors switched off "
                "event width=%d,height=%d bound rect width=%d\n",
                sc->width, sc->height, b.bound.width);
            return;
        }
    }
    if (XRRUpdateConfiguration(ev) != 1) {
        LogMessage("Failed to update Xlib internals with the latest screen configuration");
        return;
    }
    Rotation rotation = 1;
    // The current rotation comes back through the pointer; the returned set of supported rotations
    // is not needed.
    XRRRotations(gDisplay, b.screenNumber, &rotation);
    if (rotation != gRandrRotation) {
        fprintf(stderr, "dar-od: randr: rotation=%d->%d, new size=%d %d\n", gRandrRotation,
                rotation, DisplayWidth(gDisplay, b.screenNumber),
                DisplayHeight(gDisplay, b.screenNumber));
        // The new rotation is stored along with the flag, so the next event finds no difference
        // here and reaches Relayout.
        gRandrRotationChanged = true;
        gRandrRotation = rotation;
        return;
    }
    Relayout(b);
}

void OnCrtcChange(XEvent* ev, const ScreenBefore& b) {
    auto* ne = reinterpret_cast<XRRNotifyEvent*>(ev);
    fprintf(stderr, "dar-od: randr: RRNotify subtype=%d rr1=%d\n", ne->subtype, gRandrEventKind);
    if (ne->subtype != RRNotify_CrtcChange) {
        LogMessage("Unsupported RRNotify event subtype %d", ne->subtype);
        return;
    }
    // Decided only after the subtype check, so an unsupported notification does not settle the
    // kind.
    if (gRandrEventKind == -1) gRandrEventKind = 0;
    if (gRandrEventKind == 1) return;
    auto* cc = reinterpret_cast<XRRCrtcChangeNotifyEvent*>(ev);
    fprintf(stderr,
            "dar-od: randr: XRRCrtcChangeNotifyEvent: win=%lu new rotation=%d %d %d time=%ld "
            "mode=%lu\n",
            cc->window, cc->rotation, cc->width, cc->height, Now(), cc->mode);
    if (MonitorsOff(static_cast<int>(cc->width), static_cast<int>(cc->height), b)) {
        LogMessage(
            "randr: RRNotify_CrtcChange: Monitor or all monitors switched off event "
            "width=%d,height=%d bound rect width=%d\n",
            cc->width, cc->height, b.bound.width);
        return;
    }
    XWindowAttributes attr;
    if (!XGetWindowAttributes(gDisplay, cc->window, &attr)) return;

    // A CRTC notification describes one monitor, and XRRUpdateConfiguration does not take a screen
    // size from it. A screen-change event is therefore built by hand; the library recognises it by
    // type and finds the screen by root.
    XRRScreenChangeNotifyEvent sc = {};
    sc.type = gEvent.randrEventBase + RRScreenChangeNotify;
    sc.serial = cc->serial;
    sc.send_event = cc->send_event;
    sc.display = gDisplay;
    sc.window = cc->window;
    sc.root = attr.root;
    sc.width = cc->width ? static_cast<int>(cc->width) : static_cast<int>(b.bound.width);
    sc.height = cc->height ? static_cast<int>(cc->height) : static_cast<int>(b.bound.height);
    // The physical size and subpixel order are passed as Xlib has them now, so the update leaves
    // them as they are.
    sc.mwidth = DisplayWidthMM(gDisplay, b.screenNumber);
    sc.mheight = DisplayHeightMM(gDisplay, b.screenNumber);
    sc.subpixel_order =
        static_cast<SubpixelOrder>(XRenderQuerySubpixelOrder(gDisplay, b.screenNumber));
    sc.rotation = cc->rotation;
    if (b.bound.width && b.bound.height) {
        // The library swaps width and height for a 90 or 270 degree rotation, so they are swapped
        // beforehand. A 1080x1920 box goes in as 1920x1080 and is stored as 1080x1920.
        bool sideways = cc->rotation & (RR_Rotate_90 | RR_Rotate_270);
        sc.width = static_cast<int>(sideways ? b.bound.height : b.bound.width);
        sc.height = static_cast<int>(sideways ? b.bound.width : b.bound.height);
    }
    fprintf(stderr, "new Xlib configuration %d %d\n", sc.width, sc.height);
    if (XRRUpdateConfiguration(reinterpret_cast<XEvent*>(&sc)) != 1) {
        LogMessage("Failed to update Xlib internals with the latest screen configuration");
        return;
    }
    Relayout(b);
}

}  // namespace

void WmEvent::HandleScreenChange(XEvent* ev) {
    if (XRRScreenConfiguration* c = XRRGetScreenInfo(gDisplay, gRoot)) XRRFreeScreenConfigInfo(c);

    ScreenBefore b;
    // Everything up to primaryHeight must be read before the Xinerama queries below overwrite
    // gPrimaryScreenRect.
    b.page = gPaging ? gPaging->PageNumberAt(nullptr) : 0;
    b.screen = gScreenRect;
    b.primaryWidth = gPrimaryScreenRect.width;
    b.primaryHeight = gPrimaryScreenRect.height;
    Window root = ev->type == ConfigureNotify ? ev->xconfigure.window : ev->xany.window;
    int screen = XRRRootToScreen(gDisplay, root);
    // XRRRootToScreen gives -1 for a window that is no root window; the default screen is used
    // then.
    b.screenNumber = screen >= 0 ? screen : gScreen;
    gAdjacentScreenRect = Rect{};
    b.bound = GetXineramaBoundingRect();
    gPrimaryScreenRect = GetFirstXineramaRect(&gAdjacentScreenRect);

    if (ev->type == ConfigureNotify || ev->type == randrEventBase + RRScreenChangeNotify)
        OnScreenChange(ev, b);
    else if (ev->type == randrEventBase + RRNotify)
        OnCrtcChange(ev, b);
    else
        LogMessage("Unsupported RANDR event");
}

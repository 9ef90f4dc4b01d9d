#include "widgets/screen_dim.h"

#include <Imlib2.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cmath>

#include "config/variables.h"
#include "core/cursors.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "widgets/composite_hints.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "wm/atoms.h"

// Last: for XESetCloseDisplay; its min and max macros are not wanted.
#include <X11/Xlibint.h>
#undef min
#undef max

Window gDimWindow = 0;

namespace {

constexpr unsigned long kMaxEffectPixels = 2772000;
// Black at 40 %: the darkening of the blurred copy.
constexpr XRenderColor kShade{0, 0, 0, 0x6666};

void PutCardinal(Window w, Atom property, long value) {
    XChangeProperty(gDisplay, w, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

Window CreateDimWindow(Window parent, const XRectangle& r) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0;
    a.backing_store = NotUseful;
    a.save_under = False;
    a.event_mask = ButtonPressMask | ButtonReleaseMask;
    XErrorTrap trap;
    return XCreateWindow(
        gDisplay, parent, r.x, r.y, r.width, r.height, 0, CopyFromParent, InputOutput,
        CopyFromParent,
        CWOverrideRedirect | CWBackPixel | CWBackingStore | CWSaveUnder | CWEventMask, &a);
}

XRenderPictFormat* RenderFormat() {
    int event = 0, error = 0;
    if (!XRenderQueryExtension(gDisplay, &event, &error)) return nullptr;
    return XRenderFindVisualFormat(gDisplay, gVisual);
}

XTransform Scale(double factor) {
    XTransform t{};
    t.matrix[0][0] = XDoubleToFixed(factor);
    t.matrix[1][1] = XDoubleToFixed(factor);
    t.matrix[2][2] = XDoubleToFixed(1);
    return t;
}

// What the server needs for the darker, blurred copy of one area: made at
// the first dimming and kept (unmapped) for the next, so that a dimming
// only draws. Made anew when the area or the window changes.
struct RenderedDim {
    Display* display = nullptr;
    Window parent = 0;
    XRectangle area{};
    Window window = 0;
    Pixmap half = 0, copy = 0;
    Picture screen = 0, halfPicture = 0, copyPicture = 0, windowPicture = 0;
    // Shown darkened, the blur still to come.
    bool blurPending = false;
    // Whether the server keeps the window's whole picture while others
    // cover it (its parent's subwindows are redirected): asked at the
    // first dimming, 0 unknown, 1 yes, -1 no.
    int keepsPicture = 0;
    // A request on the kept ones failed (another client destroyed the
    // window): they are made anew at the next dimming.
    bool broken = false;
};
RenderedDim gRendered;

void FreeRenderedDim() {
    RenderedDim& k = gRendered;
    if (k.display && k.display == gDisplay) {
        XErrorTrap trap;
        for (Picture p : {k.screen, k.halfPicture, k.copyPicture, k.windowPicture})
            if (p) XRenderFreePicture(gDisplay, p);
        if (k.window) XDestroyWindow(gDisplay, k.window);
        for (Pixmap p : {k.half, k.copy})
            if (p) XFreePixmap(gDisplay, p);
    }
    k = RenderedDim{};
}

// The connection that has the close hook below.
Display* gHookedDisplay = nullptr;

// The connection closes: what it kept goes with it.
int ForgetRenderedDim(Display* d, XExtCodes*) {
    if (gRendered.display == d) gRendered = RenderedDim{};
    if (gHookedDisplay == d) gHookedDisplay = nullptr;
    return 0;
}

bool PrepareRenderedDim(Window w, const XRectangle& r, XRenderPictFormat* format) {
    RenderedDim& k = gRendered;
    if (!k.broken && k.display == gDisplay && k.parent == w && k.area.x == r.x && k.area.y == r.y &&
        k.area.width == r.width && k.area.height == r.height && k.window)
        return true;
    FreeRenderedDim();
    // Once per connection: forget the kept ids when it closes.
    if (gHookedDisplay != gDisplay) {
        if (XExtCodes* codes = XAddExtension(gDisplay))
            XESetCloseDisplay(gDisplay, codes->extension, ForgetRenderedDim);
        gHookedDisplay = gDisplay;
    }
    XErrorTrap trap;
    k.display = gDisplay;
    k.parent = w;
    k.area = r;
    const unsigned depth = static_cast<unsigned>(gDepth);
    k.half = XCreatePixmap(gDisplay, w, r.width / 2u, r.height / 2u, depth);
    k.copy = XCreatePixmap(gDisplay, w, r.width, r.height, depth);
    XRenderPictureAttributes pa{};
    pa.subwindow_mode = IncludeInferiors;
    k.screen = XRenderCreatePicture(gDisplay, w, format, CPSubwindowMode, &pa);
    k.halfPicture = XRenderCreatePicture(gDisplay, k.half, format, 0, nullptr);
    k.copyPicture = XRenderCreatePicture(gDisplay, k.copy, format, 0, nullptr);
    XTransform down = Scale(2), up = Scale(0.5);
    XRenderSetPictureTransform(gDisplay, k.screen, &down);
    XRenderSetPictureFilter(gDisplay, k.screen, FilterBilinear, nullptr, 0);
    XRenderSetPictureTransform(gDisplay, k.halfPicture, &up);
    XRenderSetPictureFilter(gDisplay, k.halfPicture, FilterBilinear, nullptr, 0);
    k.window = CreateDimWindow(w, r);
    if (k.window) {
        // A destination for the darkening, a source scaled down for the blur.
        k.windowPicture = XRenderCreatePicture(gDisplay, k.window, format, 0, nullptr);
        XRenderSetPictureTransform(gDisplay, k.windowPicture, &down);
        XRenderSetPictureFilter(gDisplay, k.windowPicture, FilterBilinear, nullptr, 0);
    }
    if (trap.Failed() || !k.window) {
        FreeRenderedDim();
        return false;
    }
    return true;
}

// The darker copy as it is blurred: the half-size snapshot darkened (unless
// it was taken of the darkened window) and scaled up into the kept copy,
// which becomes the dim window's background.
void BlurRenderedDim(bool darkened) {
    RenderedDim& k = gRendered;
    k.blurPending = false;
    XErrorTrap trap;
    const unsigned halfW = k.area.width / 2u, halfH = k.area.height / 2u;
    // Darkened at half size: a quarter of the pixels, and the same picture,
    // as the bilinear scaling up mixes the darkened pixels alike.
    if (!darkened)
        XRenderFillRectangle(gDisplay, PictOpOver, k.halfPicture, &kShade, 0, 0, halfW, halfH);
    XRenderComposite(gDisplay, PictOpSrc, k.halfPicture, None, k.copyPicture, 0, 0, 0, 0, 0, 0,
                     k.area.width, k.area.height);
    XSetWindowBackgroundPixmap(gDisplay, k.window, k.copy);
}

// Runs inside the X error handler: only marks the kept ones.
void KeptDimFailed(unsigned char) { gRendered.broken = true; }

// The screen of the area at half size, through the bilinear filter.
void TakeSnapshot(const XRectangle& r) {
    const RenderedDim& k = gRendered;
    XErrorTrap trap;
    XRenderComposite(gDisplay, PictOpSrc, k.screen, None, k.halfPicture, r.x / 2, r.y / 2, 0, 0, 0,
                     0, r.width / 2u, r.height / 2u);
}

// The darker, blurred copy of the area made by the server, without reading
// the screen back: scaled down by two, darkened by 40 % and scaled up
// again, both through a bilinear filter (the blur). The dim window is
// mapped raised. With blurLater it first shows the screen it covers
// darkened in place (one pass), and the blur follows at FinishScreenDim.
bool DimWithRender(Window w, const XRectangle& r, bool blurLater) {
    XRenderPictFormat* format = RenderFormat();
    if (!format || r.width < 2 || r.height < 2) return false;
    FreeScreenCapture();
    if (!PrepareRenderedDim(w, r, format)) return false;
    RenderedDim& k = gRendered;
    gDimWindow = k.window;
    // A compositing manager shows the windows from copies of its own: what
    // a window without a background shows at first is not known there.
    if (!blurLater || gCompositorPid > 0) {
        TakeSnapshot(r);
        BlurRenderedDim(false);
        XErrorTrap trap;
        trap.ReportLater(KeptDimFailed);
        XMapRaised(gDisplay, k.window);
        return true;
    }
    // Where the server does not keep the window's picture, the screen is
    // taken before the switcher covers a part of it.
    if (k.keepsPicture <= 0) TakeSnapshot(r);
    {
        // Without a background the window keeps the screen under it when
        // mapped.
        XErrorTrap trap;
        trap.ReportLater(KeptDimFailed);
        XSetWindowBackgroundPixmap(gDisplay, k.window, None);
        XMapRaised(gDisplay, k.window);
    }
    if (!k.keepsPicture) {
        // Once per window: the server names a picture of a redirected one.
        XErrorTrap probe;
        const Pixmap p = XCompositeNameWindowPixmap(gDisplay, k.window);
        k.keepsPicture = probe.Failed() ? -1 : 1;
        if (k.keepsPicture > 0 && p) XFreePixmap(gDisplay, p);
    }
    XErrorTrap trap;
    XRenderFillRectangle(gDisplay, PictOpOver, k.windowPicture, &kShade, 0, 0, r.width, r.height);
    k.blurPending = true;
    return true;
}

// The darker, blurred copy of the area as the dim window's background, read
// back and made by Imlib2 where the server cannot.
bool DimWithCapture(Window w, const XRectangle& r) {
    FreeScreenCapture();
    SetRootCursor(kBusyCursor);
    imlib_context_set_display(gDisplay);
    imlib_context_set_visual(gVisual);
    imlib_context_set_colormap(gColormap);
    imlib_context_set_drawable(w);
    Imlib_Image image = imlib_create_image_from_drawable(0, r.x, r.y, r.width, r.height, 1);
    SetRootCursor(kArrowCursor);
    if (!image) {
        LogMessage("Imlib2: Can't get image from window=%x", static_cast<unsigned>(w));
        return false;
    }
    gScreenCaptureImage = image;
    gDimWindow = CreateDimWindow(w, r);
    imlib_context_set_image(image);
    Imlib_Color_Modifier modifier = imlib_create_color_modifier();
    imlib_context_set_color_modifier(modifier);
    imlib_modify_color_modifier_brightness(-0.4);
    imlib_apply_color_modifier();
    imlib_free_color_modifier();
    imlib_context_set_color_modifier(nullptr);
    imlib_image_blur(2);
    imlib_context_set_drawable(gDimWindow);
    imlib_render_pixmaps_for_whole_image(&gScreenCapturePixmap, &gScreenCaptureMask);
    if (gScreenCapturePixmap) {
        XErrorTrap trap;
        XSetWindowBackgroundPixmap(gDisplay, gDimWindow, gScreenCapturePixmap);
    }
    return true;
}

void DimWithCompositor(Window w, const XRectangle& r) {
    gDimWindow = CreateDimWindow(w, r);
    if (!gDimWindow) return;
    XErrorTrap trap;
    PutCardinal(gDimWindow, XA_KDE_WM_WINDOW_DIM, static_cast<long>(StoppedDim));
    SetCompositeHints(gDimWindow, 0, 0, StoppedOpacity, 1, 1);
    PutCardinal(gDimWindow, XA_ZOR_WM_FADE_SHOW_STEP,
                static_cast<long>(std::trunc(1000.0 * StoppedFadeShowStep)));
}

// The area greyed in place by the server: every pixel takes the saturation
// of grey (none) and keeps its luminosity.
bool GreyWithRender(Window w, const XRectangle& r) {
    XRenderPictFormat* format = RenderFormat();
    int major = 0, minor = 0;
    if (!format || !XRenderQueryVersion(gDisplay, &major, &minor) || (major == 0 && minor < 11))
        return false;
    XErrorTrap trap;
    XRenderPictureAttributes pa{};
    pa.subwindow_mode = IncludeInferiors;
    Picture screen = XRenderCreatePicture(gDisplay, w, format, CPSubwindowMode, &pa);
    const XRenderColor grey{0x8000, 0x8000, 0x8000, 0xffff};
    XRenderFillRectangle(gDisplay, PictOpHSLSaturation, screen, &grey, r.x, r.y, r.width, r.height);
    XRenderFreePicture(gDisplay, screen);
    return true;
}

// A grey copy of the area put back in place; false when it cannot be read.
bool GreyInPlace(Window w, const XRectangle& r) {
    SetRootCursor(kBusyCursor);
    XImage* image = nullptr;
    {
        XErrorTrap trap;
        image = XGetImage(gDisplay, w, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
    }
    SetRootCursor(kArrowCursor);
    if (!image) return false;
    GrayXImage(image, r.width, r.height, gDepth);
    XSetSubwindowMode(gDisplay, gGC, IncludeInferiors);
    XPutImage(gDisplay, w, gGC, image, 0, 0, r.x, r.y, r.width, r.height);
    XSetSubwindowMode(gDisplay, gGC, ClipByChildren);
    XDestroyImage(image);
    return true;
}

void Stipple(Window w, const XRectangle& r) {
    Pixmap stipple = 0;
    GC gc = CreateStippleGC(gRoot, &stipple);
    if (!gc) return;
    XSetSubwindowMode(gDisplay, gc, IncludeInferiors);
    XSetForeground(gDisplay, gc, gBlackColor.pixel);
    XFillRectangle(gDisplay, w, gc, r.x, r.y, r.width, r.height);
    XFreeGC(gDisplay, gc);
    if (stipple) XFreePixmap(gDisplay, stipple);
    XFlush(gDisplay);
}

// Takes the dim window away: the kept one is unmapped, any other destroyed.
void UndimWindow() {
    gRendered.blurPending = false;
    if (!gDimWindow) return;
    if (gDisplay) {
        XErrorTrap trap;
        if (gDimWindow == gRendered.window && gRendered.display == gDisplay)
            XUnmapWindow(gDisplay, gDimWindow);
        else
            XDestroyWindow(gDisplay, gDimWindow);
    }
    gDimWindow = 0;
}

}  // namespace

bool DimScreen(Window w, int mode, const XRectangle* area, bool blurLater) {
    const short m = static_cast<short>(mode);
    if (m < 1 || m > 3 || !gDisplay || !w) return false;
    if (RefuseWhileLocked("screen dimming")) return false;
    XRectangle r{0, 0, static_cast<unsigned short>(DesktopWidth()),
                 static_cast<unsigned short>(DesktopHeight())};
    if (area) r = *area;
    const bool effects = gDepth > 16 && !gLightPlatform &&
                         static_cast<unsigned long>(r.width) * r.height <= kMaxEffectPixels &&
                         !gRemoteSession;
    // The screen is brought up to date first.
    XSync(gDisplay, False);
    XEvent ev;
    while (XCheckTypedEvent(gDisplay, Expose, &ev)) gEvent.DispatchEvent(&ev);

    if (effects && (m == 2 || m == 3)) {
        UndimWindow();
        if (m == 3 && DimWithRender(w, r, blurLater)) {
            XFlush(gDisplay);
            return true;
        }
        bool done = m == 3 && DimWithCapture(w, r);
        bool ok = true;
        if (!done && gCompositorPid > 0) {
            DimWithCompositor(w, r);
            done = true;
        } else if (!done) {
            ok = GreyWithRender(w, r) || GreyInPlace(w, r);
        }
        if (gDimWindow) {
            XErrorTrap trap;
            XMapRaised(gDisplay, gDimWindow);
        }
        XFlush(gDisplay);
        if (ok) return true;
    }
    Stipple(w, r);
    return true;
}

bool FinishScreenDim() {
    RenderedDim& k = gRendered;
    if (!k.blurPending || !gDisplay || k.display != gDisplay || gDimWindow != k.window) {
        k.blurPending = false;
        return false;
    }
    const bool fromWindow = k.keepsPicture > 0;
    if (fromWindow) {
        // The darkened window itself, whole under the switcher too.
        XErrorTrap trap;
        XRenderComposite(gDisplay, PictOpSrc, k.windowPicture, None, k.halfPicture, 0, 0, 0, 0, 0,
                         0, k.area.width / 2u, k.area.height / 2u);
    }
    BlurRenderedDim(fromWindow);
    XErrorTrap trap;
    XClearWindow(gDisplay, k.window);
    return true;
}

void UndimScreen() {
    FreeScreenCapture();
    if (gDimWindow)
        UndimWindow();
    else
        RefreshScreen();
}

// The composite thumbnail of a managed window: the frame's contents are
// redirected and turned into a picture, scaled by a transform into the
// window's preview window (and the pager's and switcher's pictures); a
// Damage object tells when to repaint.
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrender.h>

#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"
#include "wm/panels.h"

// A nonzero redirectedWindow means everything is already built, so a second call returns here
// until DestroyThumbnail has cleared it. ThumbSize 0 switches thumbnails off, which also keeps the
// divisions below from dividing by zero.
void Lumo::CreateThumbnail() {
    if (!gDisplay || !gCompositeEnabled || ThumbSize == 0 || !frame || this == gRootLumo ||
        redirectedWindow)
        return;
    XRenderPictFormat* format =
        renderFormat ? renderFormat : XRenderFindVisualFormat(gDisplay, gVisual);
    if (!format) return;
    long bypass = 0;
    // Only the value 1 asks for no compositing; 0, 2 or a missing property goes on to the
    // redirect.
    if (client && GetCardinalProperty(client, XA_NET_WM_BYPASS_COMPOSITOR, &bypass) && bypass == 1)
        return;
    XErrorTrap trap;
    redirectedWindow = frame;
    XCompositeRedirectSubwindows(gDisplay, frame, CompositeRedirectAutomatic);
    XRenderPictureAttributes pa{};
    // Without this the frame's picture would be clipped by its child windows and leave out what
    // they show. The preview's picture takes the same setting.
    pa.subwindow_mode = IncludeInferiors;
    framePicture = XRenderCreatePicture(gDisplay, frame, format, CPSubwindowMode, &pa);
    if (framePicture) XRenderSetPictureFilter(gDisplay, framePicture, FilterBest, nullptr, 0);
    // NonEmpty reports once when the damage region stops being empty, then stays silent until the
    // region is subtracted.
    damage = XDamageCreate(gDisplay, frame, XDamageReportNonEmpty);
    std::memset(&thumbTransform, 0, sizeof thumbTransform);
    for (int i = 0; i < 3; ++i) thumbTransform.matrix[i][i] = XDoubleToFixed(1);
    // From 20 up, ThumbSize is the side of the box in pixels; below that it divides the desktop
    // and the larger quotient wins. ThumbSize 10 on 1920 x 1080 gives 192 and 108, so the box is
    // 192.
    if (ThumbSize >= 20) {
        thumbBox = ThumbSize;
    } else {
        const int a = ZorDesktopWidth / ThumbSize, b = ZorDesktopHeight / ThumbSize;
        thumbBox = a > b ? a : b;
    }
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    wa.background_pixel = BlackPixel(gDisplay, gScreen);
    wa.border_pixel = BlackPixel(gDisplay, gScreen);
    wa.event_mask = ExposureMask;
    unsigned long mask = CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask;
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    // A depth that differs from the root's needs a colormap and border pixel of its own, or the
    // server refuses the window with BadMatch.
    if (argbVisual && argbColormap) {
        depth = 32;
        visual = argbVisual;
        wa.colormap = argbColormap;
        wa.background_pixel = wa.border_pixel = 0;
        mask |= CWColormap;
    }
    // X allows no window of size zero, so it starts at 1 x 1 and ResizeThumbnail gives it the real
    // size.
    previewWindow =
        XCreateWindow(gDisplay, gRoot, 0, 0, 1, 1, 0, depth, InputOutput, visual, mask, &wa);
    if (previewWindow && gThumbnailContext)
        XSaveContext(gDisplay, previewWindow, gThumbnailContext, reinterpret_cast<XPointer>(this));
    if (previewWindow)
        previewPicture =
            XRenderCreatePicture(gDisplay, previewWindow, format, CPSubwindowMode, &pa);
    previewShown = false;
}

void Lumo::ShowPreviewAt(int x, int y) {
    if (!gDisplay || !previewWindow) return;
    XErrorTrap trap;
    XMoveWindow(gDisplay, previewWindow, x, y);
    XMapRaised(gDisplay, previewWindow);
    previewShown = true;
    RenderThumbnail(previewPicture, true);
}

// Each handle is zeroed once it is released, so a repeated call finds nothing left to free and
// CreateThumbnail can build everything anew.
void Lumo::DestroyThumbnail() {
    if (!gDisplay) return;
    XErrorTrap trap;
    if (damage) XDamageDestroy(gDisplay, damage);
    damage = 0;
    // Also after a run-time switch-off (ThumbSize 0): what was redirected
    // is given back.
    if (redirectedWindow)
        XCompositeUnredirectSubwindows(gDisplay, redirectedWindow, CompositeRedirectAutomatic);
    redirectedWindow = 0;
    if (previewPicture) XRenderFreePicture(gDisplay, previewPicture);
    previewPicture = 0;
    if (previewWindow) {
        if (gThumbnailContext) XDeleteContext(gDisplay, previewWindow, gThumbnailContext);
        XDestroyWindow(gDisplay, previewWindow);
    }
    previewWindow = 0;
    previewShown = false;
    if (framePicture) XRenderFreePicture(gDisplay, framePicture);
    framePicture = 0;
    if (minimizedPicture) XRenderFreePicture(gDisplay, minimizedPicture);
    minimizedPicture = 0;
    if (minimizedSnapshot) XFreePixmap(gDisplay, minimizedSnapshot);
    minimizedSnapshot = 0;
}

// Fits r into a square of side s: the longer side becomes s, the other shrinks by the same factor,
// and a window smaller than s both ways keeps its size. XRender transforms map destination to
// source, so the matrix holds the inverse factor. For 800 x 600 and s = 200, f is 0.25, out is 200
// x 150 and scale is 4.0, stored as 0x40000.
void Lumo::CalcThumbnailScale(int32_t* out, int32_t s, const Rect& r) {
    const int64_t w = r.width, h = r.height;
    int64_t ow = w, oh = h;
    XFixed scale = 0x10000;
    if (!(w < s && h < s) && w > 0 && h > 0 && s > 0) {
        float f;
        if (h < w) {
            f = static_cast<float>(s) / static_cast<float>(w);
            ow = s;
            oh = static_cast<int64_t>(static_cast<float>(h) * f);
        } else {
            f = static_cast<float>(s) / static_cast<float>(h);
            if (h <= w) {
                ow = oh = s;
            } else {
                ow = static_cast<int64_t>(static_cast<float>(w) * f);
                oh = s;
            }
        }
        scale = static_cast<XFixed>((1.0 / static_cast<double>(f)) * 65536.0);
    }
    std::memset(&thumbTransform, 0, sizeof thumbTransform);
    thumbTransform.matrix[0][0] = scale;
    thumbTransform.matrix[1][1] = scale;
    thumbTransform.matrix[2][2] = 0x10000;
    if (out) {
        out[0] = static_cast<int32_t>(ow);
        out[1] = static_cast<int32_t>(oh);
    }
}

void Lumo::ResizeThumbnail(int32_t* out, int32_t box) {
    int32_t size[2] = {1, 1};
    CalcThumbnailScale(size, box, redirectedWindow == frame ? frameRect : clientRect);
    if (out) {
        out[0] = size[0];
        out[1] = size[1];
    }
    // A very flat window can round down to 0: 2000 x 5 in a box of 100 gives 100 x 0. X rejects
    // such a size, so the window gets 1 while out keeps the 0.
    if (previewWindow && gDisplay)
        XResizeWindow(gDisplay, previewWindow, size[0] > 0 ? static_cast<unsigned>(size[0]) : 1,
                      size[1] > 0 ? static_cast<unsigned>(size[1]) : 1);
}

void Lumo::RenderThumbnail(Picture destination, bool force) {
    if (!gDisplay || !framePicture || !destination) return;
    if (!force) {
        if (destination == previewPicture && !previewShown) return;
        if (UsePager && CurrentPager() && miniature && destination != previewPicture &&
            destination != switcherPicture && !CurrentPager()->IsMaximized())
            return;
    }
    const Picture source = (state & WS_MINIMIZED) ? minimizedPicture : framePicture;
    if (!source) return;
    const Rect& r = redirectedWindow == client ? clientRect : frameRect;
    XErrorTrap trap;
    XRenderSetPictureTransform(gDisplay, source, &thumbTransform);
    // The size is that of the unscaled window; the server clips the drawing at the destination's
    // edges.
    XRenderComposite(gDisplay, hasAlpha ? PictOpOver : PictOpSrc, source, None, destination, 0, 0,
                     0, 0, 0, 0, r.width, r.height);
}
